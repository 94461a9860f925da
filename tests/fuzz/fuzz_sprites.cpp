// Fuzz harness for the sprite sheet loader. Byte 0 picks the toy, byte 1 the frame size (128,
// 256 or full) and whether the countdown gift colours apply; the rest is the sheet file, written
// under every sheet name the toy reads. A turntable that builds has the same number of square
// frames of one size in every colour variant.

#include "FuzzCheck.h"
#include "render/Turntable.h"
#include "services/Resources.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstddef>
#include <cstdint>

using namespace jubrix;
using fuzz::check;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2)
        return 0;
    static const QTemporaryDir dir;
    static const bool rooted = [] {
        QDir(dir.path()).mkpath(QStringLiteral("Turntables"));
        Resources::setRoot(dir.path());
        return true;
    }();
    (void)rooted;
    const auto& toys = allMaxxingToys();
    const MaxxingToy toy = toys[data[0] % toys.size()];
    const int framePixels = (data[1] & 3) == 0 ? 128 : (data[1] & 3) == 1 ? 256 : 0;
    const bool countdownGift = (data[1] & 4) != 0;
    const QByteArray sheet(reinterpret_cast<const char*>(data + 2), qsizetype(size - 2));
    for (const QString& name : Turntable::sheetNames(toy)) {
        QFile file(dir.filePath(QStringLiteral("Turntables/") + name + QStringLiteral(".webp")));
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        file.write(sheet);
    }
    const auto turntable = Turntable::build(toy, framePixels, countdownGift);
    if (!turntable)
        return 0;
    const int columns = sheetColumns(toy);
    const std::size_t expected = std::size_t(columns * (columns / 2));
    check(!turntable->variants.empty(), "a turntable without variants");
    const QSize cell = turntable->variants[0][0].bitmap().size();
    for (const auto& variant : turntable->variants) {
        check(variant.size() == expected, "wrong number of frames");
        for (const Image& frame : variant)
            check(frame.bitmap().size() == cell && cell.width() == cell.height() && !cell.isEmpty(),
                  "frames of different or non-square sizes");
    }
    if (framePixels > 0)
        check(cell.width() <= framePixels, "frames larger than asked for",
              QString::number(cell.width()));
    return 0;
}
