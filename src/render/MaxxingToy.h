#pragma once
// The toy kinds of the toy-pile scenes. The raw value of each is its sprite sheet's base name.

#include "render/Surface.h"

#include <QString>
#include <QStringView>
#include <array>
#include <optional>

namespace jubrix {

enum class MaxxingToy {
    button,
    heart,
    balloon,
    gift,
    plush,
    coin,
    skull,
    ice,
    pill,
    follow,
    cash,
    tree
};

inline constexpr int maxxingToyCount = 12;

// Every toy in declaration order.
const std::array<MaxxingToy, maxxingToyCount>& allMaxxingToys();

// The sprite sheet's base name ("like-button", "jelly-heart", ...).
QString rawValue(MaxxingToy toy);
std::optional<MaxxingToy> maxxingToyFromRawValue(QStringView raw);

// The toy's accent colour (sRGB, opaque).
Color color(MaxxingToy toy);
// Columns of the toy's sprite sheets: 8 (32 frames) or 4 (8 frames).
int sheetColumns(MaxxingToy toy);
// Share of a piece's nominal size that the silhouette fills across and down.
double widthFactor(MaxxingToy toy);
double heightFactor(MaxxingToy toy);

} // namespace jubrix
