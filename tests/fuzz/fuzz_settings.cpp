// Fuzz harness for the settings readers. Byte 0 picks how the rest is read:
// - even: the text of the INI file the settings store keeps (another tool may have written it);
// - odd: typed values, one per known key: a type byte, then that type's bytes (see `typedValue`).
// Whatever is stored, every reader must give a value its users can take as it stands (sizes in
// (0, 5], numbers 1...9999, reveal delays inside the scene, the lamp on the screen), the same
// value each time, and text written through the INI store must read back unchanged.

#include "FuzzCheck.h"
#include "app/Desktop.h"
#include "app/GallerySettings.h"
#include "content/Captions.h"
#include "content/GalleryKeys.h"
#include "decorations/DockSnowPermission.h"
#include "platform/QtServices.h"

#include <QDateTime>
#include <QFile>
#include <QHash>
#include <QTemporaryDir>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

using namespace jubrix;
using fuzz::check;

namespace {

// Stores values in a hash, so the odd-byte branch can hand the readers QVariants of any type
// (lists, byte arrays, dates) as they stand, which an INI file could not hold. A later setValue on
// the same key overwrites the earlier value, and reading a missing key gives an invalid QVariant.
class MemoryStore final : public SettingsStore {
public:
    QVariant value(const QString& key) const override { return values.value(key); }
    void setValue(const QString& key, const QVariant& v) override { values.insert(key, v); }
    void remove(const QString& key) override { values.remove(key); }
    bool contains(const QString& key) const override { return values.contains(key); }
    void clear() override { values.clear(); }
    QHash<QString, QVariant> values;
};

// Lists every key the readers under test look up. The odd-byte branch reads exactly one typed
// value per key, in this order, so a stored seed's bytes map to keys by position, and reordering
// or extending this list changes what existing seeds mean.
const QStringList& keys() {
    static const QStringList all{
        GalleryKeys::winnerRevealSeconds,
        GalleryKeys::winnerNameFontScale,
        GalleryKeys::winnerFontScale,
        GalleryKeys::winnerCaptionSecond,
        GalleryKeys::winnerCaptionFirst,
        GalleryKeys::promotionFontScale,
        GalleryKeys::promotionCaptionSecond,
        GalleryKeys::promotionCaptionFirst,
        GalleryKeys::followerFontScale,
        GalleryKeys::followerCaptionSecond,
        GalleryKeys::followerCaptionFirst,
        GalleryKeys::birthdayRecipient,
        GalleryKeys::birthdayNameScale,
        GalleryKeys::anniversaryRecipient,
        GalleryKeys::anniversaryNameScale,
        GalleryKeys::milestoneRevenueTextScale,
        GalleryKeys::milestoneRevenueFormat,
        GalleryKeys::milestoneRevenue,
        GalleryKeys::milestoneCurrency,
        GalleryKeys::birthdayBlastNumber,
        GalleryKeys::anniversaryNumber,
        SettingsKeys::allDisplays,
        SettingsKeys::soundMuted,
        SettingsKeys::lampPosition,
        SettingsKeys::requestedDockAccessibility,
    };
    return all;
}

// Reads a type byte modulo 13, then that type's own bytes. For example, a type byte of 24 gives 24
// % 13 = 11, a list, and a following count byte of 7 gives 7 % 4 = 3 elements. `depth` caps list
// nesting at two levels.
QVariant typedValue(fuzz::Reader& in, int depth = 0) {
    switch (in.byte() % 13) {
    case 0:
        // The caller skips an invalid value, so this case leaves the key absent rather than
        // present and empty.
        return {};
    case 1:
        return bool(in.byte() & 1);
    case 2:
        return in.raw<int>();
    case 3:
        return in.raw<qint64>();
    case 4:
        // The unsigned widths give readers values above the int range to convert.
        return in.raw<quint32>();
    case 5:
        return in.raw<quint64>();
    case 6:
        return in.raw<double>(); // NaN and infinities included
    case 7:
        return in.raw<float>();
    case 8:
        return in.text();
    case 9:
        // The same characters under QByteArray rather than QString, so readers meet text of
        // another type.
        return in.text().toUtf8();
    case 10: {
        QStringList list;
        for (int n = in.byte() % 4; n > 0; --n)
            list.append(in.text());
        return list;
    }
    case 11: {
        QVariantList list;
        // At depth 2 the count byte is still consumed but no element is read, so the list comes
        // back empty.
        for (int n = in.byte() % 4; n > 0 && depth < 2; --n)
            list.append(typedValue(in, depth + 1));
        return list;
    }
    default:
        // Only type byte 12 reaches here: a UTC date from signed 32-bit seconds, before or after
        // 1970.
        return QDateTime::fromSecsSinceEpoch(in.raw<qint32>(), Qt::UTC);
    }
}

// NaN fails both comparisons, so a NaN scale counts as out of range.
bool scaleInRange(double s) {
    return s > 0 && s <= 5;
}

void checkReaders(const SettingsStore& store) {
    const GallerySettings g = GallerySettings::read(store);
    // GallerySettings::read must depend only on the store, so two reads of an unchanged store
    // compare equal.
    check(g == GallerySettings::read(store), "reading twice gave different settings");
    for (double s : {g.revenueScale, g.winnerScale, g.promotionScale, g.followerScale,
                     g.anniversaryScale, g.birthdayScale})
        check(scaleInRange(s), "stored size out of range", QString::number(s));
    // An absent winner name size passes; a present one must lie in (0, 5].
    check(!g.winnerNameScale || scaleInRange(*g.winnerNameScale), "winner name size out of range");
    for (SceneID scene : {SceneID::anniversary, SceneID::numberedBirthday})
        if (const auto n = g.enteredNumber(scene))
            check(*n >= 1 && *n <= 9999, "entered number out of range", QString::number(*n));
    // Revenue is parsed under both decimal separators, and each parse that succeeds must keep the
    // stored currency.
    for (const QString& separator : {QStringLiteral("."), QStringLiteral(",")})
        if (const auto amount = g.enteredRevenue(separator))
            check(!amount->digits.isEmpty() && amount->currency == g.currency,
                  "entered revenue without digits or of another currency");
    // The bound is max(length - 1, 0). Lengths 0 and 1 both allow only a delay of 0; length 30
    // allows 0 to 29.
    for (int length : {0, 1, 9, 30}) {
        const std::int64_t delay = revealDelay(store, length);
        check(delay >= 0 && delay <= std::max(length - 1, 0), "reveal delay outside the scene",
              QString::number(delay));
    }
    for (SceneID scene : Scenes::allCases()) {
        // A scene length of 12 makes the reveal bound 0 to 11 checked below.
        const MilestoneCaption caption = captionFor(scene, store, 12);
        check(scaleInRange(caption.scale), "caption size out of range",
              QString::number(caption.scale));
        check(!caption.winnerNameScale || scaleInRange(*caption.winnerNameScale),
              "caption name size out of range");
        check(caption.winnerRevealSeconds >= 0 && caption.winnerRevealSeconds <= 11,
              "caption reveal outside the scene");
    }
    // The stored lamp position is in screen fractions, so both coordinates must lie in [0, 1].
    const QPointF lamp = Desktop::storedLampPosition(store);
    check(lamp.x() >= 0 && lamp.x() <= 1 && lamp.y() >= 0 && lamp.y() <= 1,
          "lamp placed off the screen");
    // The results of these readers are discarded: they need only run on any stored type without
    // crashing or tripping a sanitizer. Only doubleValue's result is checked.
    for (const QString& key : keys()) {
        store.boolValue(key);
        store.integerValue(key);
        store.stringValue(key);
        store.doubleList(key);
        if (const auto d = store.doubleValue(key))
            check(std::isfinite(*d), "a double reader gave a non-finite value");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1)
        return 0;
    // Created once per process and shared by all inputs. Each INI run overwrites or removes
    // settings.ini, so no input sees the previous one's file.
    static const QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("settings.ini"));
    // Odd first byte: typed values go straight into a memory store, with no file involved.
    if (data[0] % 2 == 1) {
        MemoryStore store;
        fuzz::Reader in{data + 1, data + size};
        for (const QString& key : keys()) {
            const QVariant v = typedValue(in);
            if (v.isValid())
                store.setValue(key, v);
        }
        checkReaders(store);
        return 0;
    }
    {
        QFile file(path);
        // An input whose file cannot be opened is skipped, not counted as a failure.
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        // The QFile closes at the end of this block, so the bytes are on disk before the settings
        // store opens the path.
        file.write(reinterpret_cast<const char*>(data + 1), qint64(size - 1));
    }
    // Holds the text every key gave through stringValue; these are what must survive the write and
    // read back.
    QHash<QString, QString> texts;
    {
        // Scoped so this reading store is gone before the file is removed and rewritten.
        const QtSettingsStore store(path);
        checkReaders(store);
        for (const QString& key : keys())
            if (const auto s = store.stringValue(key))
                texts.insert(key, *s);
    }
    // Whatever text was read is written back to a fresh file and must read back the same.
    QFile::remove(path);
    {
        // The writing store closes at the end of its block, before a separate store reads the file
        // back.
        QtSettingsStore store(path);
        for (auto it = texts.cbegin(); it != texts.cend(); ++it)
            store.setValue(it.key(), it.value());
    }
    const QtSettingsStore again(path);
    // stringValue returns an optional, so a key that reads back as missing also fails the
    // comparison.
    for (auto it = texts.cbegin(); it != texts.cend(); ++it)
        check(again.stringValue(it.key()) == it.value(), "text changed on its way through the file",
              it.key() + QStringLiteral(": \"") + it.value() + u'"');
    QFile::remove(path);
    return 0;
}
