#pragma once
// The user's own content that travels with a run: an amount of money ready to draw and the
// words a scene shows.

#include <QString>
#include <QStringList>
#include <QStringView>
#include <array>
#include <cstdint>
#include <optional>

class QLocale;

namespace jubrix {

enum class RevenueCurrency {
    usd,
    eur,
    gbp,
    inr,
    jpy,
    cny,
    aud,
    cad,
    chf,
    hkd,
    sgd,
    krw,
    nzd,
    brl,
    mxn
};

inline constexpr int revenueCurrencyCount = 15;

namespace RevenueCurrencies {
// Declaration order, which is also the order the currency picker lists.
const std::array<RevenueCurrency, revenueCurrencyCount>& allCases();
// Upper-case ISO 4217 code only; "usd" yields nothing.
std::optional<RevenueCurrency> fromRawValue(QStringView raw);
} // namespace RevenueCurrencies

QString rawValue(RevenueCurrency currency);
// Always drawn before the digits; some are several characters long ("CN¥", "Fr.").
QString symbol(RevenueCurrency currency);
// Minor-unit decimal places: 0 for JPY and KRW, 2 otherwise.
int decimalPlaces(RevenueCurrency currency);

enum class RevenueFormat { full, international, indian };

namespace RevenueFormats {
const std::array<RevenueFormat, 3>& allCases();
std::optional<RevenueFormat> fromRawValue(QStringView raw);
} // namespace RevenueFormats

// "Full amount", "K / M / B", "Lakh / Crore": the picker label and the stored value.
QString rawValue(RevenueFormat format);

// The locale's decimal separator as the amount parser wants it.
QString decimalSeparator(const QLocale& locale);

// An amount ready to draw: symbol + digits + suffix, sized by scale.
struct RevenueAmount {
    RevenueCurrency currency = RevenueCurrency::usd;
    QString digits;
    QString suffix;
    double scale = 1.0;

    bool operator==(const RevenueAmount&) const = default;

    // What a scene shows: "$1.5M", "₹2.5 Lakh".
    QString displayText() const;

    // USD 100,000 at scale 1, the amount shown when nothing valid was entered.
    static const RevenueAmount& sample();

    // Parses typed text ("10K", "1.5M", "2.5 Lakh"); no value when the text is rejected.
    // `decimalSeparator` is the locale's decimal separator (empty means "."); "." is accepted
    // as well whatever the locale. `scale` is passed through unchanged.
    static std::optional<RevenueAmount> parse(QStringView text, RevenueCurrency currency,
                                              RevenueFormat format, QStringView decimalSeparator,
                                              double scale = 1.0);
};

struct MilestoneCaption {
    QString first;
    QString second;
    QString name;
    double scale = 1.0;
    std::int64_t winnerRevealSeconds = 2;
    std::optional<double> winnerNameScale;

    bool operator==(const MilestoneCaption&) const = default;

    // Display lines: each of first and second cut to 32 user-visible characters, then trimmed,
    // empty ones dropped.
    QStringList lines() const;
};

// The first `count` user-visible characters (grapheme clusters) of `text`, untrimmed.
QString firstCharacters(QStringView text, int count);
// How many user-visible characters (grapheme clusters) `text` has.
int characterCount(QStringView text);
// Cuts to the first `count` user-visible characters (grapheme clusters), then trims.
QString captionLine(QStringView text, int count = 32);

} // namespace jubrix
