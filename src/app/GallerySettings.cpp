/*
 * Reads the gallery's stored values over a default GallerySettings and turns the entered texts
 * into values. read() replaces a field only when the store yields a usable value, so an absent key
 * keeps its default. enteredNumber and enteredRevenue parse the stored texts only when asked, so a
 * bad text is kept and reported as none.
 */
#include "app/GallerySettings.h"

#include "content/Captions.h"
#include "content/GalleryKeys.h"

namespace jubrix {

using namespace Qt::StringLiterals;

GallerySettings GallerySettings::read(const SettingsStore& s) {
    GallerySettings g;
    // Any string the store yields is taken, the empty string included.
    auto text = [&](const QString& key, QString& field) {
        if (auto v = s.stringValue(key))
            field = *v;
    };
    auto scale = [&](const QString& key, double& field) {
        // Sizes no slider could have written read as the default, as captions do.
        if (auto v = storedScale(s, key))
            field = *v;
    };
    text(GalleryKeys::birthdayBlastNumber, g.birthdayNumber);
    text(GalleryKeys::anniversaryNumber, g.anniversaryNumber);
    text(GalleryKeys::milestoneRevenue, g.revenueText);
    // An unknown currency or format code keeps the default instead of failing.
    if (auto v = s.stringValue(GalleryKeys::milestoneCurrency))
        g.currency = RevenueCurrencies::fromRawValue(*v).value_or(g.currency);
    if (auto v = s.stringValue(GalleryKeys::milestoneRevenueFormat))
        g.revenueFormat = RevenueFormats::fromRawValue(*v).value_or(g.revenueFormat);
    scale(GalleryKeys::milestoneRevenueTextScale, g.revenueScale);
    text(GalleryKeys::followerCaptionFirst, g.followerFirst);
    text(GalleryKeys::followerCaptionSecond, g.followerSecond);
    text(GalleryKeys::promotionCaptionFirst, g.promotionFirst);
    text(GalleryKeys::promotionCaptionSecond, g.promotionSecond);
    text(GalleryKeys::winnerCaptionFirst, g.winnerFirst);
    text(GalleryKeys::winnerCaptionSecond, g.winnerSecond);
    if (auto v = s.integerValue(GalleryKeys::winnerRevealSeconds))
        g.winnerRevealSeconds = *v;
    text(GalleryKeys::anniversaryRecipient, g.anniversaryRecipient);
    text(GalleryKeys::birthdayRecipient, g.birthdayRecipient);
    // Unlike the other scales this one stays none when nothing valid is stored, rather than
    // becoming 1.0.
    g.winnerNameScale = storedScale(s, GalleryKeys::winnerNameFontScale);
    scale(GalleryKeys::winnerFontScale, g.winnerScale);
    scale(GalleryKeys::promotionFontScale, g.promotionScale);
    scale(GalleryKeys::followerFontScale, g.followerScale);
    scale(GalleryKeys::anniversaryNameScale, g.anniversaryScale);
    scale(GalleryKeys::birthdayNameScale, g.birthdayScale);
    return g;
}

// "0042" gives 42, while "12a" and " 12" give none. "0000" gives none because it is not above
// zero. Four digits keep the value at 9999 or below, so it cannot overflow.
std::optional<int> GallerySettings::enteredNumber(SceneID scene) const {
    const QString* text = scene == SceneID::anniversary        ? &anniversaryNumber
                          : scene == SceneID::numberedBirthday ? &birthdayNumber
                                                               : nullptr;
    if (!text || text->isEmpty() || text->size() > 4)
        return std::nullopt;
    int value = 0;
    for (QChar c : *text) {
        if (c < u'0' || c > u'9')
            return std::nullopt; // not trimmed: a space makes it invalid
        value = value * 10 + (c.unicode() - u'0');
    }
    if (value <= 0)
        return std::nullopt;
    return value;
}

// The stored text scale goes along with the text, currency and format; the caller chooses the
// decimal separator.
std::optional<RevenueAmount> GallerySettings::enteredRevenue(QStringView decimalSeparator) const {
    return RevenueAmount::parse(revenueText, currency, revenueFormat, decimalSeparator,
                                revenueScale);
}

} // namespace jubrix
