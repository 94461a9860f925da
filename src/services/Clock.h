#pragma once
// Wall-clock time (for dates the user picks and run start instants) and a monotonic clock (for
// every sleep and elapsed-time measurement).

#include <QDateTime>

namespace jubrix {

class Clock {
public:
    virtual ~Clock() = default;
    virtual QDateTime now() const = 0;
    // Seconds on a clock that never jumps; only differences are meaningful.
    virtual double monotonicSeconds() const = 0;
};

} // namespace jubrix
