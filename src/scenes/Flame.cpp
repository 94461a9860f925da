/*
 * Cuts a horizontal strip image into fixed-width frames once and plays them back at 24 frames a
 * second, and draws a small vector flame whose tip and glow wobble with sums of sines of t.
 * flameFrames caches the cut frames in a function-local static, frameIndex maps a time to one of
 * them, and lottieFlame draws that frame scaled to the requested height.
 */
#include "scenes/Flame.h"

#include "services/Resources.h"

#include <QImageReader>
#include <algorithm>
#include <cmath>

namespace jubrix {

namespace {

// Each frame is this many pixels wide and as tall as the whole strip.
constexpr int framePixels = 160;

std::vector<Image> cutFrames() {
    std::vector<Image> frames;
    const QString path = Resources::path(QStringLiteral("flame-frames"), QStringLiteral("png"));
    if (path.isEmpty())
        return frames;
    QImageReader reader(path);
    const QImage strip = reader.read();
    if (strip.isNull())
        return frames;
    const QImage argb = strip.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // Integer division drops any partial frame at the right end, so a strip narrower than 160
    // pixels yields no frames at all.
    const int count = argb.width() / framePixels;
    frames.reserve(std::size_t(std::max(count, 0)));
    for (int k = 0; k < count; ++k) {
        QImage frame = argb.copy(framePixels * k, 0, framePixels, argb.height());
        if (!frame.isNull())
            frames.emplace_back(std::move(frame), 1);
    }
    return frames;
}

} // namespace

const std::vector<Image>& Flame::flameFrames() {
    // Built once, thread-safely; an empty strip stays empty rather than being looked for again.
    static const std::vector<Image> frames = cutFrames();
    return frames;
}

int Flame::frameIndex(double seconds, int count) {
    if (count <= 0)
        return 0;
    const double s = std::isfinite(seconds) ? std::max(seconds, 0.0) : 0.0;
    // Advances at 24 frames a second and wraps: with 30 frames at 2.5 s, floor(60) = 60 and 60 mod
    // 30 = 0. Negative, NaN or infinite times show frame 0.
    return int(std::fmod(std::floor(s * 24), double(count)));
}

void Flame::lottieFlame(Surface context, double height, double offset) const {
    const auto& frames = flameFrames();
    // Written as !(height > 0) so that a NaN height is rejected along with zero and negatives.
    if (frames.empty() || !(height > 0))
        return;
    const Image& frame = frames[std::size_t(frameIndex(t + offset, int(frames.size())))];
    context.draw(frame.interpolation(Image::Interpolation::high),
                 QRectF(-0.4 * height, -height, 0.8 * height, height));
}

void Flame::fire(Surface context, double phase) const {
    // e lies within ±1.6 and drives both the halo and the tip, so the tip moves between about y =
    // −20.2 and −29.8.
    const double e = std::sin(3 * t + phase) + 0.6 * std::sin(6.7 * t + phase);
    const double g = std::sin(1.8 * t + phase);
    context.halo(e, -13, 43 + 6 * g, honey.opacity(0.54));

    const double tipY = -(25 + 3 * e);
    Path flame;
    flame.moveTo(0, 0);
    flame.addCurve({3 * e, tipY}, {-15, -5}, {-3, -18});
    flame.addCurve({0, 0}, {2, -13}, {15, -4});
    flame.closeSubpath();
    context.fill(flame, Shading::linearGradient({pearl, honey, Color::rgb255(240, 109, 35)}, {0, 0},
                                                {0, tipY}));
    context.fill(Path::ellipse(QRectF(-2.1, -8, 4.2, 8)), pearl);
}

} // namespace jubrix
