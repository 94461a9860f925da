/*
 * Checks how RevenueAmount::parse turns typed revenue text into display digits and a suffix for a
 * chosen currency and format. expectAccepted runs one table row and compares digits, suffix and
 * currency, while the rejection table expects no value at all. Further tests cover the locale
 * decimal separator, the scale field, the shared sample amount, displayText, and the raw values of
 * currencies and formats.
 */
#include "content/ContentValues.h"

#include <QLocale>
#include <gtest/gtest.h>

using namespace jubrix;

namespace {

constexpr auto full = RevenueFormat::full;
constexpr auto intl = RevenueFormat::international;
constexpr auto indian = RevenueFormat::indian;
constexpr auto usd = RevenueCurrency::usd;
constexpr auto inr = RevenueCurrency::inr;
constexpr auto jpy = RevenueCurrency::jpy;
constexpr auto krw = RevenueCurrency::krw;

// One accepted input: the text, its currency and format, and the digits and suffix expected back.
struct Accepted {
    const char16_t* text;
    RevenueCurrency currency;
    RevenueFormat format;
    const char16_t* digits;
    const char16_t* suffix;
};

// Defaults to "." as the decimal separator; the locale test passes "," instead.
void expectAccepted(const Accepted& c, QStringView separator = u".") {
    SCOPED_TRACE(QString::fromUtf16(c.text).toStdString() + " " +
                 rawValue(c.currency).toStdString() + " " + rawValue(c.format).toStdString());
    const auto amount = RevenueAmount::parse(c.text, c.currency, c.format, separator);
    ASSERT_TRUE(amount.has_value());
    EXPECT_EQ(amount->digits, QString::fromUtf16(c.digits));
    EXPECT_EQ(amount->suffix, QString::fromUtf16(c.suffix));
    EXPECT_EQ(amount->currency, c.currency);
}

} // namespace

// Full groups thousands, except INR, which groups the last three digits and then pairs: 12345678
// gives 1,23,45,678. K/M/B picks the largest unit the value reaches and rounds to two decimals,
// dropping trailing zeros. 1234567 is 1.234567M, shown as 1.23M; 1005 is 1.005K, rounding up to
// 1.01K. 999999 rounds to 1000K and moves up to 1M. Lakh/Crore uses 1e5 and 1e7 for INR only, so
// USD gets 150K. 99999999 becomes 10 Crore, with no unit above.
TEST(RevenueAmount, WorkedTable) {
    const Accepted cases[] = {
        {u"100000", usd, full, u"100,000", u""},
        {u"100000", inr, full, u"1,00,000", u""},
        {u"12345678", inr, full, u"1,23,45,678", u""},
        {u"1234567.5", usd, full, u"1,234,567.50", u""},
        {u"1.5M", usd, full, u"1,500,000", u""},
        {u"1.5M", usd, intl, u"1.5", u"M"},
        {u"1234567", usd, intl, u"1.23", u"M"},
        {u"999999", usd, intl, u"1", u"M"},
        {u"1005", usd, intl, u"1.01", u"K"},
        {u"1004", usd, intl, u"1", u"K"},
        {u"999.99", usd, intl, u"999.99", u""},
        {u"150000", inr, indian, u"1.5", u" Lakh"},
        {u"150000", usd, indian, u"150", u"K"},
        {u"2.5 lakh", inr, indian, u"2.5", u" Lakh"},
        {u"99999999", inr, indian, u"10", u" Crore"},
        {u"999999999999", usd, intl, u"1000", u"B"},
        {u"1.5K", jpy, full, u"1,500", u""},
        {u"100000", jpy, intl, u"100", u"K"},
    };
    for (const Accepted& c : cases)
        expectAccepted(c);
}

// A fraction shows only when the value has one, padded to the currency's places: 0.5 gives 0.50,
// and 999 stays 999. The unit is applied before checking precision, so 1.23456K is 1234.56.
// Leading zeros are ignored. Units expand fully in the full format, as 2.5 Lakh becomes 2,50,000.
TEST(RevenueAmount, AcceptedEdgeCases) {
    const Accepted cases[] = {
        {u"0.01", usd, full, u"0.01", u""},
        {u"0.5", usd, intl, u"0.50", u""},
        {u"1.5K", jpy, intl, u"1.5", u"K"},
        {u"1.5K", krw, full, u"1,500", u""},
        {u"1.25K", usd, intl, u"1.25", u"K"},
        {u"1.23456K", usd, full, u"1,234.56", u""},
        {u"1.05K", usd, intl, u"1.05", u"K"},
        {u"2.5 Lakh", inr, full, u"2,50,000", u""},
        {u"2.5Lakh", inr, indian, u"2.5", u" Lakh"},
        {u"2 LAKH", inr, indian, u"2", u" Lakh"},
        {u"1 Crore", inr, indian, u"1", u" Crore"},
        {u"1 crore", inr, full, u"1,00,00,000", u""},
        {u"10k", usd, intl, u"10", u"K"},
        {u"1.5m", usd, intl, u"1.5", u"M"},
        {u"3b", usd, intl, u"3", u"B"},
        // Rounding that reaches the next rung moves up, at most once.
        {u"999995", usd, intl, u"1", u"M"},
        {u"999994", usd, intl, u"999.99", u"K"},
        {u"999999999", usd, intl, u"1", u"B"},
        {u"99999", inr, indian, u"1", u" Lakh"},
        {u"9999999", inr, indian, u"1", u" Crore"},
        // The top rung never promotes.
        {u"999999999999", inr, indian, u"100000", u" Crore"},
        {u"1999.99", usd, intl, u"2", u"K"},
        {u"000100", usd, full, u"100", u""},
        {u"000100", usd, intl, u"100", u""},
        {u"0001.5K", usd, intl, u"1.5", u"K"},
        {u"999", usd, intl, u"999", u""},
        {u"1000", usd, intl, u"1", u"K"},
        {u"999999999999", usd, full, u"999,999,999,999", u""},
        {u"999999999.999K", usd, full, u"999,999,999,999", u""},
        {u"999999999.99999K", usd, full, u"999,999,999,999.99", u""},
        {u"123456789012", inr, full, u"1,23,45,67,89,012", u""},
        {u"1000", inr, full, u"1,000", u""},
        {u"123", inr, full, u"123", u""},
        {u"1234", jpy, full, u"1,234", u""},
    };
    for (const Accepted& c : cases)
        expectAccepted(c);
}

// Whitespace is trimmed at both ends, and spaces or tabs may separate number and unit. The suffix
// always comes back in one spelling, whatever the input spacing or case.
TEST(RevenueAmount, WhiteSpaceAroundTextAndBeforeUnitIsIgnored) {
    const Accepted cases[] = {
        {u"  7.25 m  ", usd, intl, u"7.25", u"M"},
        {u"\n\t 10K \n", usd, intl, u"10", u"K"},
        {u"10 \t K", usd, intl, u"10", u"K"},
        {u"\r\n100000\r\n", usd, full, u"100,000", u""},
        {u"2.5   Lakh", inr, indian, u"2.5", u" Lakh"},
    };
    for (const Accepted& c : cases)
        expectAccepted(c);
}

// Rejected: blank text, any zero amount, malformed decimals, signs, grouping marks and doubled or
// bare units. Also rejected are more fraction digits than the currency allows after applying the
// unit (1.234567K is 1234.567), and amounts of 1e12 or more in any spelling. Lakh and Crore are
// refused for every currency but INR, whatever the format. Exponents, non-ASCII digits and
// currency symbols are refused too.
TEST(RevenueAmount, Rejections) {
    struct Rejected {
        const char16_t* text;
        RevenueCurrency currency;
        RevenueFormat format;
    };
    const Rejected cases[] = {
        {u"", usd, full},
        {u"  \n ", usd, full},
        {u"0", usd, full},
        {u"0.00", usd, full},
        {u"0K", usd, intl},
        {u"000", usd, intl},
        {u"12.", usd, full},
        {u".5", usd, full},
        {u"1..5", usd, full},
        {u"1.2.3", usd, full},
        {u"-5", usd, full},
        {u"+5", usd, full},
        {u"1 000", usd, full},
        {u"1,000", usd, full},
        {u"10KM", usd, intl},
        {u"K", usd, intl},
        {u" M ", usd, intl},
        {u"1234.567", usd, full},
        {u"1.5", jpy, full},
        {u"1.5", krw, intl},
        {u"1.234", usd, intl},
        {u"1.234567K", usd, intl},
        {u"1000000000000", usd, full},
        {u"999999999999K", usd, full},
        {u"1000000000B", usd, intl},
        {u"999999999999B", usd, intl},
        {u"99999999999999999999999", usd, full},
        {u"2.5 Lakh", usd, full},
        {u"2.5 Lakh", usd, intl},
        {u"2.5 Lakh", usd, indian},
        {u"1 Crore", RevenueCurrency::eur, indian},
        // Only spaces and tabs may stand between the number and its unit.
        {u"1.5\nM", usd, intl},
        {u"1.5 X", usd, full},
        {u"1e5", usd, full},
        {u"\u0661\u0662", usd, full}, // Arabic-Indic digits
        {u"\uFF11\uFF10", usd, full}, // full-width digits
        {u"1.5$", usd, full},
        {u"$100", usd, full},
        {u"10 KK", usd, intl},
    };
    for (const Rejected& c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.text).toStdString());
        EXPECT_EQ(RevenueAmount::parse(c.text, c.currency, c.format, u"."), std::nullopt);
    }
}

// For every currency but INR, the Indian format must parse identically to K/M/B, for plain,
// unit-suffixed and large inputs alike.
TEST(RevenueAmount, IndianFormatActsAsInternationalForOtherCurrencies) {
    const char16_t* texts[] = {u"150000", u"99999", u"9999999",    u"1.5M",
                               u"999999", u"12",    u"1234567.89", u"3B"};
    for (RevenueCurrency currency : RevenueCurrencies::allCases()) {
        if (currency == inr)
            continue;
        for (const char16_t* text : texts) {
            SCOPED_TRACE(QString::fromUtf16(text).toStdString() + " " +
                         rawValue(currency).toStdString());
            EXPECT_EQ(RevenueAmount::parse(text, currency, indian, u"."),
                      RevenueAmount::parse(text, currency, intl, u"."));
        }
    }
}

// With a comma separator, both comma and dot are read as the decimal point.
TEST(RevenueAmount, LocaleDecimalComma) {
    const QLocale german(QLocale::German, QLocale::Germany);
    const QString separator = decimalSeparator(german);
    EXPECT_EQ(separator, u",");
    EXPECT_EQ(decimalSeparator(QLocale::c()), u".");

    const Accepted both[] = {
        {u"1,5M", usd, intl, u"1.5", u"M"},
        {u"1.5M", usd, intl, u"1.5", u"M"},
        {u"1234,5", usd, full, u"1,234.50", u""},
        {u"2,5 Lakh", inr, indian, u"2.5", u" Lakh"},
    };
    for (const Accepted& c : both)
        expectAccepted(c, separator);
    // A comma is a decimal separator here, so a grouped thousand has too many fraction digits,
    // and a comma and a dot together are two separators.
    EXPECT_EQ(RevenueAmount::parse(u"1,000", usd, full, separator), std::nullopt);
    // "1,000" fails because the comma gives three fraction digits where USD allows two.
    EXPECT_EQ(RevenueAmount::parse(u"1.000,5", usd, full, separator), std::nullopt);
    // An empty separator means ".".
    expectAccepted({u"1.5K", usd, intl, u"1.5", u"K"}, u"");
    // An empty separator accepts only the dot.
    EXPECT_EQ(RevenueAmount::parse(u"1,5K", usd, intl, u""), std::nullopt);
}

// The optional fifth argument of parse is stored as scale. Equality compares currency, digits,
// suffix and scale; the aggregate order here is currency, digits, suffix, scale.
TEST(RevenueAmount, ScaleIsCarriedAndTakesPartInEquality) {
    const auto big = RevenueAmount::parse(u"10K", usd, intl, u".", 2.5);
    ASSERT_TRUE(big.has_value());
    EXPECT_EQ(big->scale, 2.5);

    RevenueAmount a{usd, QStringLiteral("1.5"), QStringLiteral("M"), 1.0};
    RevenueAmount b = a;
    EXPECT_EQ(a, b);
    b.scale = 1.5;
    EXPECT_NE(a, b);
    b = a;
    b.currency = RevenueCurrency::aud;
    EXPECT_NE(a, b);
    b = a;
    b.suffix = QStringLiteral("K");
    EXPECT_NE(a, b);
}

// sample() must equal a fresh parse of 100000 USD in full at scale 1.0 and hand back the same
// object on each call.
TEST(RevenueAmount, SampleIsTheParsedFullAmountAndIsShared) {
    const RevenueAmount& sample = RevenueAmount::sample();
    EXPECT_EQ(sample, RevenueAmount::parse(u"100000", usd, full, u".", 1.0));
    EXPECT_EQ(&sample, &RevenueAmount::sample());
    EXPECT_EQ(sample.displayText(), u"$100,000");
}

// displayText joins the currency's symbol, the digits and the suffix with nothing between them;
// CAD at 1234 in K/M/B shows as CA$1.23K.
TEST(RevenueAmount, DisplayTextJoinsSymbolDigitsAndSuffix) {
    struct Case {
        const char16_t* text;
        RevenueCurrency currency;
        RevenueFormat format;
        const char16_t* shown;
    };
    const Case cases[] = {
        {u"100000", usd, full, u"$100,000"},
        {u"100000", inr, full, u"\u20B91,00,000"},
        {u"1.5M", usd, intl, u"$1.5M"},
        {u"2.5 Lakh", inr, indian, u"\u20B92.5 Lakh"},
        {u"1234", RevenueCurrency::cad, intl, u"CA$1.23K"},
        {u"5", RevenueCurrency::chf, full, u"Fr.5"},
        {u"5", RevenueCurrency::cny, full, u"CN\u00A55"},
    };
    for (const Case& c : cases) {
        const auto amount = RevenueAmount::parse(c.text, c.currency, c.format, u".");
        ASSERT_TRUE(amount.has_value()) << QString::fromUtf16(c.text).toStdString();
        EXPECT_EQ(amount->displayText(), QString::fromUtf16(c.shown));
    }
}

// The fifteen codes are listed in picker order. fromRawValue matches exactly, rejecting lower
// case, padding, empty text and unknown codes. JPY and KRW have no decimal places; every other
// currency has two.
TEST(RevenueCurrency, RawValuesInPickerOrderAndExactLookup) {
    const QStringList codes = {QStringLiteral("USD"), QStringLiteral("EUR"), QStringLiteral("GBP"),
                               QStringLiteral("INR"), QStringLiteral("JPY"), QStringLiteral("CNY"),
                               QStringLiteral("AUD"), QStringLiteral("CAD"), QStringLiteral("CHF"),
                               QStringLiteral("HKD"), QStringLiteral("SGD"), QStringLiteral("KRW"),
                               QStringLiteral("NZD"), QStringLiteral("BRL"), QStringLiteral("MXN")};
    const auto& all = RevenueCurrencies::allCases();
    ASSERT_EQ(int(all.size()), codes.size());
    for (int i = 0; i < codes.size(); ++i) {
        EXPECT_EQ(rawValue(all[i]), codes[i]);
        EXPECT_EQ(RevenueCurrencies::fromRawValue(codes[i]), all[i]);
        EXPECT_EQ(decimalPlaces(all[i]), codes[i] == u"JPY" || codes[i] == u"KRW" ? 0 : 2);
    }
    EXPECT_EQ(RevenueCurrencies::fromRawValue(u"USD"), usd);
    EXPECT_EQ(RevenueCurrencies::fromRawValue(u"usd"), std::nullopt);
    EXPECT_EQ(RevenueCurrencies::fromRawValue(u" USD"), std::nullopt);
    EXPECT_EQ(RevenueCurrencies::fromRawValue(u""), std::nullopt);
    EXPECT_EQ(RevenueCurrencies::fromRawValue(u"XYZ"), std::nullopt);
}

// Format raw values are the display labels, and lookup is exact and case-sensitive.
TEST(RevenueFormat, RawValuesRoundTrip) {
    const QStringList labels = {QStringLiteral("Full amount"), QStringLiteral("K / M / B"),
                                QStringLiteral("Lakh / Crore")};
    const auto& all = RevenueFormats::allCases();
    ASSERT_EQ(int(all.size()), labels.size());
    for (int i = 0; i < labels.size(); ++i) {
        EXPECT_EQ(rawValue(all[i]), labels[i]);
        EXPECT_EQ(RevenueFormats::fromRawValue(labels[i]), all[i]);
    }
    EXPECT_EQ(RevenueFormats::fromRawValue(u"k / m / b"), std::nullopt);
    EXPECT_EQ(RevenueFormats::fromRawValue(u"full"), std::nullopt);
}
