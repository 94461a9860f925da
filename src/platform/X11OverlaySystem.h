#pragma once
// The overlay windows' view of an X server: the composite-manager selection, the window
// manager's stacking list and a root-window grab of the Escape key, all on Qt's own X connection.

#include "services/OverlaySystem.h"

#include <QAbstractNativeEventFilter>
#include <memory>

namespace jubrix {

class X11OverlaySystem final : public OverlaySystem, private QAbstractNativeEventFilter {
public:
    // None unless the application runs on the xcb platform.
    static std::unique_ptr<X11OverlaySystem> create();
    ~X11OverlaySystem() override;

    bool compositorActive() const override;
    SubscriptionHandle watchCompositor(std::function<void()> changed) override;
    SubscriptionHandle watchStacking(std::function<void()> changed) override;
    SubscriptionHandle grabEscape(std::function<void()> pressed) override;

private:
    struct State;
    explicit X11OverlaySystem(std::shared_ptr<State> state);
    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

    std::shared_ptr<State> state;
};

} // namespace jubrix
