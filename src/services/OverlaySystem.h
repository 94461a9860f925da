#pragma once
// What the overlay windows need from the windowing system beyond Qt: whether a compositor makes
// transparent windows possible, when other windows change their stacking, and the Escape key
// while no window of ours has focus. Without an X connection nothing is reported and no
// compositor is ever active.

#include "services/Subscription.h"

#include <functional>

namespace jubrix {

class OverlaySystem {
public:
    virtual ~OverlaySystem() = default;
    // A compositor owns the screen's composite-manager selection: transparent windows blend.
    virtual bool compositorActive() const = 0;
    // `changed` runs after a compositor starts or quits.
    virtual SubscriptionHandle watchCompositor(std::function<void()> changed) = 0;
    // `changed` runs after the window manager restacks its windows.
    virtual SubscriptionHandle watchStacking(std::function<void()> changed) = 0;
    // Escape, with any modifiers the window manager leaves free, runs `pressed` until the handle
    // goes. None when plain Escape could not be grabbed (another client holds it).
    virtual SubscriptionHandle grabEscape(std::function<void()> pressed) = 0;
};

} // namespace jubrix
