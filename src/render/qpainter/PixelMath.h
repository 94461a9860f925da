#pragma once
// Channel arithmetic on premultiplied ARGB32 pixels, two channels per 32-bit multiply, for the
// backend's direct pixel writers.

#include <QtGlobal>

namespace jubrix::pixel {

// Every channel of `x` times `a` / 255, rounded.
inline quint32 byteMul(quint32 x, quint32 a) {
    quint32 t = (x & 0xff00ff) * a;
    t = (t + ((t >> 8) & 0xff00ff) + 0x800080) >> 8;
    t &= 0xff00ff;
    x = ((x >> 8) & 0xff00ff) * a;
    x = (x + ((x >> 8) & 0xff00ff) + 0x800080);
    x &= 0xff00ff00;
    return x | t;
}

// Every channel (x * a + y * b) / 256, with a + b = 256.
inline quint32 mix(quint32 x, quint32 a, quint32 y, quint32 b) {
    quint32 t = (x & 0xff00ff) * a + (y & 0xff00ff) * b;
    t = (t >> 8) & 0xff00ff;
    x = (((x >> 8) & 0xff00ff) * a + ((y >> 8) & 0xff00ff) * b) & 0xff00ff00;
    return x | t;
}

// `s` over `d`.
inline quint32 sourceOver(quint32 s, quint32 d) {
    const quint32 sa = s >> 24;
    return sa == 255 ? s : s + byteMul(d, 255 - sa);
}

} // namespace jubrix::pixel
