#pragma once
// The gallery's stored scene settings, read from the settings store with their defaults. A value
// of the wrong type, an unknown currency or format, or a number that does not parse reads as its
// default, so a damaged settings file never stops the application.

#include "catalog/Scenes.h"
#include "content/ContentValues.h"
#include "services/SettingsStore.h"

#include <optional>

namespace jubrix {

struct GallerySettings {
    QString birthdayNumber = QStringLiteral("100");
    QString anniversaryNumber = QStringLiteral("50");
    QString revenueText = QStringLiteral("100000");
    RevenueCurrency currency = RevenueCurrency::usd;
    RevenueFormat revenueFormat = RevenueFormat::full;
    double revenueScale = 1.0;
    QString followerFirst, followerSecond;
    QString promotionFirst, promotionSecond;
    QString winnerFirst, winnerSecond;
    qint64 winnerRevealSeconds = 2;
    QString anniversaryRecipient, birthdayRecipient;
    std::optional<double> winnerNameScale;
    double winnerScale = 1.0;
    double promotionScale = 1.0;
    double followerScale = 1.0;
    double anniversaryScale = 1.0;
    double birthdayScale = 1.0;

    bool operator==(const GallerySettings&) const = default;

    static GallerySettings read(const SettingsStore& settings);

    // The number the number scenes show: 1 to 4 ASCII digits, above zero; none otherwise and for
    // every other scene.
    std::optional<int> enteredNumber(SceneID scene) const;
    std::optional<RevenueAmount> enteredRevenue(QStringView decimalSeparator) const;
};

} // namespace jubrix
