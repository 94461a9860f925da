#pragma once
// The toy kinds of the toy-pile scenes. The raw value of each is its sprite sheet's base name.

#include <QString>
#include <array>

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

} // namespace jubrix
