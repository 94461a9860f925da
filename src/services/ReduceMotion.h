#pragma once
// The desktop's reduce-motion preference, read live.

#include "services/Subscription.h"

#include <functional>

namespace jubrix {

class ReduceMotionSource {
public:
    virtual ~ReduceMotionSource() = default;
    virtual bool reduceMotion() const = 0;
    // `changed` runs after the preference changes.
    virtual SubscriptionHandle watch(std::function<void()> changed) = 0;
};

} // namespace jubrix
