// Fuzz harness for the "winner-strikes" reader: the input is the file's text. Every stroke it
// accepts must be drawable: finite numbers, a colour in range, and drawing it at any age must
// neither crash nor trip a sanitizer.

#include "FuzzCheck.h"
#include "render/FrameCanvas.h"
#include "scenes/WinnerStrikes.h"

#include <QImage>
#include <cmath>
#include <cstddef>
#include <cstdint>

using namespace jubrix;
using fuzz::check;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::guiApplication();
    const QByteArray json(reinterpret_cast<const char*>(data), qsizetype(size));
    const std::vector<WinnerStrike> strikes = WinnerStrike::decode(json);
    for (const WinnerStrike& s : strikes) {
        check(std::isfinite(s.width) && s.width >= 0, "stroke width out of range",
              QString::number(s.width));
        check(std::isfinite(s.delay), "stroke delay not finite", QString::number(s.delay));
        const QRectF box = s.path.boundingRect();
        check(std::isfinite(box.x()) && std::isfinite(box.y()) && std::isfinite(box.width()) &&
                  std::isfinite(box.height()),
              "stroke vertices not finite");
        check(!s.path.isEmpty(), "accepted a stroke without vertices");
    }
    if (strikes.empty())
        return 0;
    static FrameCanvas canvas;
    static const SurfaceEnvironment environment;
    QImage target(48, 32, QImage::Format_ARGB32_Premultiplied);
    // Ages at which the first strokes are half drawn, wherever their delays put them.
    std::vector<double> ages{0.9};
    for (std::size_t i = 0; i < strikes.size() && i < 3; ++i)
        ages.push_back(strikes[i].delay + 0.8);
    for (double age : ages) {
        Surface surface = canvas.begin(target, &environment);
        surface.translateBy(24, 16);
        surface.scaleBy(0.05, 0.05);
        WinnerStrike::draw(surface, age, strikes);
        canvas.end();
    }
    return 0;
}
