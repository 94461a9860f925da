// The four hanging-lantern scenes: six lanterns on cords from the top edge, glowing, and a gust
// that crosses the screen every 9.5 seconds and sets each one swinging as it passes.

#include "scenes/LanternFestival.h"

#include "render/Assets.h"
#include "scenes/SceneFamilies.h"

#include <QString>
#include <array>
#include <cmath>
#include <numbers>

namespace jubrix {

namespace {

// One gust per 9.5 seconds. The streak's position and every lantern's swing phase both divide t by
// this, so a lantern's kick comes as the streak reaches it.
constexpr double gustPeriod = 9.5;

// Each entry pairs an image name with the height of its light as a fraction of the image. The six
// slots cycle through a style's list, so these three repeat as 1, 5, 4, 1, 5, 4.
constexpr LanternIllustration silk[] = {
    {"festival-lantern-1", 0.28}, {"festival-lantern-5", 0.26}, {"festival-lantern-4", 0.25}};
constexpr LanternIllustration palace[] = {{"festival-lantern-3", 0.41}, {"palace-octagon", 0.38}};
constexpr LanternIllustration pleated[] = {{"festival-lantern-2", 0.28}, {"pleated-spindle", 0.35}};
constexpr LanternIllustration ivory[] = {
    {"ivory-pearl-globe", 0.58},   {"ivory-apricot-column", 0.56}, {"ivory-pearl-square", 0.57},
    {"ivory-apricot-globe", 0.58}, {"ivory-pearl-column", 0.56},   {"ivory-striped-oval", 0.55}};

struct StyleLook {
    Color light;
    double glowStretch; // vertical stretch of the large glow
};

// Ivory paper gets a paler light and a glow stretched 1.28 times taller. Every other style gets a
// warm orange glow squashed slightly, to 0.96.
StyleLook look(HangingLantern style) {
    if (style == HangingLantern::ivoryPaper)
        return {Color::rgb255(255, 199, 121), 1.28};
    return {Color::rgb255(255, 114, 57), 0.96};
}

int styleIndex(HangingLantern style) {
    const int i = int(style);
    // An enum value outside 0..3 falls back to 0, so the index into the four-row asset table stays
    // in bounds.
    return i >= 0 && i < 4 ? i : 0;
}

// Image table entries per style, resolved once.
const std::array<std::array<const ArtworkAsset*, 6>, 4>& lanternAssets() {
    // Resolved on the first call only, for all four styles. Slots past a style's list length stay
    // null, but festivalLanterns only reads slots below the list size.
    static const auto assets = [] {
        std::array<std::array<const ArtworkAsset*, 6>, 4> a{};
        for (int s = 0; s < 4; ++s) {
            const auto list = lanterns(HangingLantern(s));
            for (std::size_t i = 0; i < list.size() && i < 6; ++i)
                a[std::size_t(s)][i] = FestivalAssets::find(QString::fromLatin1(list[i].asset));
        }
        return a;
    }();
    return assets;
}

double r(long long n) {
    return unitHash(n);
}

} // namespace

std::span<const LanternIllustration> lanterns(HangingLantern style) {
    switch (style) {
    case HangingLantern::palace:
        return palace;
    case HangingLantern::pleated:
        return pleated;
    case HangingLantern::ivoryPaper:
        return ivory;
    case HangingLantern::silkGlobe:
        break;
    }
    // silkGlobe, and any value not listed, fall back to the silk table.
    return silk;
}

double LanternFestival::swingAngle(double x, double cord) const {
    // The phase L is 0 modulo 2π when t/gustPeriod matches (x + 105)/(w + 220). That is exactly
    // when the streak, at (w + 220)·fract(t/gustPeriod) − 105, sits over x, so the kick travels
    // left to right with it. The cord term delays longer cords slightly: a 36-point cord lags by
    // about 1.5% of a period.
    const double L = 2 * std::numbers::pi * (t / gustPeriod - (x + 105) / (w + 220) - cord / 2470);
    // Raising (cos + 1)/2 to the fifth power makes a narrow pulse: 1 at L = 0, about 0.03 a
    // quarter turn away. So a lantern rests for most of the period.
    const double kick = std::pow((std::cos(L) + 1) / 2, 5);
    // Peaks 1.32 radians after the kick, about 2 seconds at this period, and pulls the other way
    // with 0.4 of the kick's strength.
    const double rebound = std::pow((std::cos(L - 1.32) + 1) / 2, 5);
    return -0.17 * kick + 0.068 * rebound - 0.021 * std::sin(0.42 * t + L);
}

void LanternFestival::festivalLanterns(Surface context, HangingLantern style) const {
    // The gust: two faint streaks crossing left to right.
    {
        Surface gust = context;
        // Uses the same horizontal formula as swingAngle's phase, so the streak starts 105 points
        // off the left edge and leaves at w + 115. It bobs ±6 around a height of 68.
        gust.translateBy((w + 220) * fract(t / gustPeriod) - 105, 68 + 6 * std::sin(0.47 * t));
        // Built once and shared by every frame.
        static const Path streak = [] {
            Path p;
            p.moveTo(-83, 3);
            p.addCurve({0, 0}, {-48, -7}, {-26, 7});
            return p;
        }();
        for (int j = 0; j < 2; ++j) {
            Surface s = gust;
            // The second streak trails 26 points behind and 3.8 lower. It is drawn at half the
            // peak opacity and with a thinner line.
            s.translateBy(-26 * j, 3.8 * j);
            const double peak = j == 0 ? 0.24 : 0.12;
            // The gradient runs clear to peak to clear along the streak's 83-point length, so both
            // ends fade out.
            s.stroke(streak,
                     Shading::linearGradient(
                         {Color::clear(), Color::white().opacity(peak), Color::clear()},
                         QPointF(-83, 0), QPointF(0, 0)),
                     StrokeStyle(j == 0 ? 0.85 : 0.5));
        }
    }

    const auto list = lanterns(style);
    const auto& assets = lanternAssets()[std::size_t(styleIndex(style))];
    const StyleLook lk = look(style);
    const Color cordColor = Color::rgb255(235, 188, 117).opacity(0.86);
    const Color warm = Color::rgb255(255, 218, 147);
    for (int i = 0; i < 6; ++i) {
        // With a three-image list, lantern 4 gets image 1.
        const std::size_t which = std::size_t(i) % list.size();
        const ArtworkAsset* asset = assets[which];
        // Centres sit at 0.53 of each sixth of the width, slightly right of each slot's middle.
        const double x = (i + 0.53) * w / 6;
        // The cord length swings between 8 and 36 with the index and depends on nothing else, so
        // each lantern keeps its cord from frame to frame.
        const double I = 22 + 14 * std::sin(1.4 * i);
        // The width is seeded only by the index, so it stays the same for a lantern across frames.
        const double J = 1.2 * (23 + 6 * r(948 + 113LL * i));
        // The same phase as swingAngle with this cord, reused here to shift the light sideways in
        // step with the swing.
        const double L = 2 * std::numbers::pi * (t / gustPeriod - (x + 105) / (w + 220) - I / 2470);

        Surface s = context;
        s.translateBy(x, 0);
        // Rotating about the cord's top swings cord, image and glows together.
        s.rotate(swingAngle(x, I));
        Path cord;
        cord.moveTo(0, 0);
        // The cord ends 0.35 below I, so it tucks under the image's top edge at I.
        cord.addCurve({0, I + 0.35}, {0, 0.35 * I}, {0, 0.8 * I});
        s.stroke(cord, cordColor, StrokeStyle(0.8));

        // A lantern whose image is missing, or cannot be decoded, leaves its cord alone on the
        // line: no glow with nothing to give it off.
        if (!asset || !(asset->size.width() > 0))
            continue;
        // Height from width at the image's own aspect ratio.
        const double U = J * asset->size.height() / asset->size.width();
        Surface image = s;
        image.translateBy(0, I + U / 2);
        const auto picture = asset->image(image, QSizeF(J, U));
        if (!picture)
            continue;
        // A flicker between 0.88 and 1.0, out of step between lanterns through the + i term.
        const double F = 0.94 + 0.06 * std::sin(1.35 * t + i);
        // The light drifts sideways by up to 3.5% of the width with the gust phase.
        const double lx = std::sin(L) * 0.035 * J;
        // Measured from the pivot: the cord, then the style's fraction of the image. For example,
        // an ivory globe at 0.58 with U = 40 gives I + 23.2.
        const double ly = I + list[which].lightCenter * U;
        {
            Surface glow = s;
            // Scaling y by the stretch turns the halo into an ellipse. ly is divided back so its
            // centre still lands at the light.
            glow.scaleBy(1, lk.glowStretch);
            glow.halo(lx, ly / lk.glowStretch, 1.32 * J, lk.light.opacity(0.39 * F));
        }
        // Drawn after the large glow, so that glow sits behind the lantern, and before the small
        // warm halo, which brightens the lantern's face.
        image.draw(*picture, QRectF(-J / 2, -U / 2, J, U));
        s.halo(lx, ly, 0.44 * J, warm.opacity(0.29 * F));
    }
}

namespace {

// Four scenes that differ only in style; each builds a LanternFestival from the frame's art.
constexpr SceneRow rows[] = {
    {SceneID::silkGlobes,
     [](Surface c, const SceneFrame& f) {
         LanternFestival{f.art}.festivalLanterns(c, HangingLantern::silkGlobe);
     }},
    {SceneID::palaceLanterns,
     [](Surface c, const SceneFrame& f) {
         LanternFestival{f.art}.festivalLanterns(c, HangingLantern::palace);
     }},
    {SceneID::pleatedLanterns,
     [](Surface c, const SceneFrame& f) {
         LanternFestival{f.art}.festivalLanterns(c, HangingLantern::pleated);
     }},
    {SceneID::ivoryLanterns,
     [](Surface c, const SceneFrame& f) {
         LanternFestival{f.art}.festivalLanterns(c, HangingLantern::ivoryPaper);
     }},
};

} // namespace

std::span<const SceneRow> SceneFamilies::lanternFestival() {
    return rows;
}

} // namespace jubrix
