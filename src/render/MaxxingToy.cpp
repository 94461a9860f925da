/*
 * Maps each toy kind to its fixed row of a constant table holding the sprite sheet name, accent
 * colour, sheet columns and silhouette factors. Every accessor reads that row by the toy's enum
 * value.
 */
#include "render/MaxxingToy.h"

namespace jubrix {

namespace {

struct ToyInfo {
    const char* raw;
    int r, g, b;
    int columns;
    double widthFactor, heightFactor;
};

// Rows are indexed by the enum's value, so they must stay in the enum's declaration order; a new
// toy needs a row here at its matching position.
constexpr std::array<ToyInfo, maxxingToyCount> toys = {{
    {"like-button", 129, 158, 255, 8, 0.80, 0.78},
    {"jelly-heart", 255, 146, 172, 8, 0.79, 0.72},
    {"gold-balloon", 255, 218, 133, 8, 0.55, 0.65},
    {"ribbon-gift", 255, 193, 207, 8, 0.74, 0.80},
    {"pastel-plushies", 255, 220, 171, 4, 0.61, 0.75},
    {"lincoln-penny", 255, 207, 100, 4, 0.69, 0.80},
    {"ivory-skull", 242, 224, 193, 4, 0.64, 0.78},
    {"frost-cube", 157, 232, 255, 4, 0.79, 0.81},
    {"red-capsule", 162, 187, 232, 4, 0.39, 0.79},
    {"follow-tile", 95, 174, 255, 4, 0.84, 0.37},
    {"cash-bundle", 195, 242, 163, 4, 0.66, 0.52},
    {"spruce-tree", 195, 242, 163, 4, 0.57, 0.74},
}};

const ToyInfo& info(MaxxingToy toy) {
    return toys[std::size_t(toy)];
}

} // namespace

const std::array<MaxxingToy, maxxingToyCount>& allMaxxingToys() {
    // Built once on first call; the casts rely on the enum's values running from 0 to
    // maxxingToyCount-1 with no gaps.
    static const std::array<MaxxingToy, maxxingToyCount> all = [] {
        std::array<MaxxingToy, maxxingToyCount> a{};
        for (int i = 0; i < maxxingToyCount; ++i)
            a[std::size_t(i)] = MaxxingToy(i);
        return a;
    }();
    return all;
}

QString rawValue(MaxxingToy toy) {
    return QString::fromLatin1(info(toy).raw);
}

std::optional<MaxxingToy> maxxingToyFromRawValue(QStringView raw) {
    // Exact, case-sensitive match tried against every toy in order; an unmatched name gives
    // nullopt.
    for (MaxxingToy toy : allMaxxingToys())
        if (raw == QLatin1String(info(toy).raw))
            return toy;
    return std::nullopt;
}

Color color(MaxxingToy toy) {
    const ToyInfo& t = info(toy);
    return Color::rgb255(t.r, t.g, t.b);
}

int sheetColumns(MaxxingToy toy) {
    return info(toy).columns;
}
double widthFactor(MaxxingToy toy) {
    return info(toy).widthFactor;
}
double heightFactor(MaxxingToy toy) {
    return info(toy).heightFactor;
}

} // namespace jubrix
