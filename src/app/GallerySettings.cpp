#include "app/GallerySettings.h"

#include "content/Captions.h"

namespace jubrix {

using namespace Qt::StringLiterals;

GallerySettings GallerySettings::read(const SettingsStore& s) {
    GallerySettings g;
    auto text = [&](const QString& key, QString& field) {
        if (auto v = s.stringValue(key))
            field = *v;
    };
    auto scale = [&](const QString& key, double& field) {
        // Sizes no slider could have written read as the default, as captions do.
        if (auto v = storedScale(s, key))
            field = *v;
    };
    text(u"birthdayBlastNumber"_s, g.birthdayNumber);
    text(u"anniversaryNumber"_s, g.anniversaryNumber);
    text(u"milestoneRevenue"_s, g.revenueText);
    if (auto v = s.stringValue(u"milestoneCurrency"_s))
        g.currency = RevenueCurrencies::fromRawValue(*v).value_or(g.currency);
    if (auto v = s.stringValue(u"milestoneRevenueFormat"_s))
        g.revenueFormat = RevenueFormats::fromRawValue(*v).value_or(g.revenueFormat);
    scale(u"milestoneRevenueTextScale"_s, g.revenueScale);
    text(u"followerCaptionFirst"_s, g.followerFirst);
    text(u"followerCaptionSecond"_s, g.followerSecond);
    text(u"promotionCaptionFirst"_s, g.promotionFirst);
    text(u"promotionCaptionSecond"_s, g.promotionSecond);
    text(u"winnerCaptionFirst"_s, g.winnerFirst);
    text(u"winnerCaptionSecond"_s, g.winnerSecond);
    if (auto v = s.integerValue(u"winnerRevealSeconds"_s))
        g.winnerRevealSeconds = *v;
    text(u"anniversaryRecipient"_s, g.anniversaryRecipient);
    text(u"birthdayRecipient"_s, g.birthdayRecipient);
    g.winnerNameScale = storedScale(s, u"winnerNameFontScale"_s);
    scale(u"winnerFontScale"_s, g.winnerScale);
    scale(u"promotionFontScale"_s, g.promotionScale);
    scale(u"followerFontScale"_s, g.followerScale);
    scale(u"anniversaryNameScale"_s, g.anniversaryScale);
    scale(u"birthdayNameScale"_s, g.birthdayScale);
    return g;
}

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

std::optional<RevenueAmount> GallerySettings::enteredRevenue(QStringView decimalSeparator) const {
    return RevenueAmount::parse(revenueText, currency, revenueFormat, decimalSeparator,
                                revenueScale);
}

} // namespace jubrix
