// Fuzz harness for the clip loader: the input is a clip's JSON as the loader hands it to rlottie.
// Byte 0 of a parsed clip's render picks the headroom; a clip that loads must render in any view
// without crashing, its frame placed inside the view at the size the placement gives.

#include "FuzzCheck.h"
#include "render/LottiePlayer.h"

#include <rlottie.h>

#include <cstddef>
#include <cstdint>

using namespace jubrix;
using fuzz::check;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::guiApplication();
    // rlottie keeps every parsed model by key; thousands of distinct inputs must not pile up.
    static const bool uncached = [] {
        rlottie::configureModelCacheSize(0);
        return true;
    }();
    (void)uncached;
    const QByteArray json(reinterpret_cast<const char*>(data), qsizetype(size));
    auto clip = ClipAnimation::fromJson(json, QStringLiteral("fuzz"));
    if (!clip)
        return 0;
    check(clip->frameRate() > 0 && clip->totalFrames() > 0 && !clip->naturalSize().isEmpty(),
          "a clip loaded without frames or size");
    const double headroom = size > 0 ? data[0] / 255.0 : 0;
    for (const ClipState& state :
         {ClipState{0, headroom, QSize(40, 30)}, ClipState{1.7, 0.1, QSize(24, 48)},
          ClipState{1e9, 0, QSize(32, 32)}}) {
        const int frame = clip->frameAt(state.elapsed);
        check(frame >= 0 && frame < clip->totalFrames(), "frame index outside the clip",
              QString::number(frame));
        const ClipFrame out = clip->render(state, state.elapsed > 1);
        if (out.image.isNull())
            continue;
        check(QRect(QPoint(), state.pixels).contains(out.rect), "frame placed outside the view");
        check(out.image.size() == out.rect.size(), "frame not at its placed size");
    }
    return 0;
}
