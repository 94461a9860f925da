#pragma once
// The desktop's reduce-motion preference: the settings portal's "reduced-motion", else GNOME's
// "enable-animations" (through the portal), else KDE's AnimationDurationFactor of 0. Read
// without blocking and followed live.

#include "services/ReduceMotion.h"

#include <QDBusVariant>
#include <QObject>
#include <QString>
#include <memory>
#include <optional>

namespace jubrix {

// The answer from what each source said (none: the source has no such setting).
bool reduceMotionFrom(std::optional<bool> portalReduced, std::optional<bool> gnomeAnimations,
                      std::optional<double> kdeAnimationFactor);

class DesktopReduceMotion final : public QObject, public ReduceMotionSource {
    Q_OBJECT

public:
    static std::unique_ptr<DesktopReduceMotion> create();
    ~DesktopReduceMotion() override;

    bool reduceMotion() const override;
    SubscriptionHandle watch(std::function<void()> changed) override;

private Q_SLOTS:
    void portalSettingChanged(const QString& group, const QString& key, const QDBusVariant& value);
    void kdeConfigChanged();

private:
    DesktopReduceMotion();
    void readPortal(const QString& group, const QString& key);
    void readKde();
    void take(const QString& group, const QString& key, const QVariant& value);
    void changedIfNeeded(bool before);

    std::optional<bool> portalReduced, gnomeAnimations;
    std::optional<double> kdeFactor;
    struct Watchers;
    std::shared_ptr<Watchers> watchers;
};

} // namespace jubrix
