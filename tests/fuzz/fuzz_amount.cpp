// Fuzz harness for the amount parser. Input layout: byte 0 picks the currency, byte 1 the
// format, byte 2 the locale's decimal separator; the rest is the typed text (UTF-8). Seeds use
// readable header bytes: 'a'.. for USD.. in picker order, '0'/'1'/'2' for full, K / M / B and
// Lakh / Crore, '0' '.', '1' ',', '2' none, '3' the Arabic decimal separator.
//
// Every accepted amount must keep the output rules; any breach aborts.

#include "content/ContentValues.h"

#include <QRegularExpression>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

using namespace jubrix;

namespace {

[[noreturn]] void breach(const char* rule, QStringView text, const RevenueAmount& amount) {
    std::fprintf(stderr, "amount rule broken: %s\n  text: \"%s\" %s\n  got: \"%s\" \"%s\"\n", rule,
                 text.toUtf8().constData(), rawValue(amount.currency).toUtf8().constData(),
                 amount.digits.toUtf8().constData(), amount.suffix.toUtf8().constData());
    std::abort();
}

bool fullMatch(const QRegularExpression& re, const QString& s) {
    return re.match(s).hasMatch();
}

// Full form: the whole part grouped with commas (Indian grouping for INR), at most 12 digits,
// no leading zero unless the whole part is 0, then optionally "." and exactly two digits.
const QRegularExpression& fullForm(bool indianGrouping) {
    static const QRegularExpression western(
        QStringLiteral("^(0|[1-9][0-9]{0,2}(,[0-9]{3}){0,3})(\\.[0-9]{2})?$"));
    static const QRegularExpression indian(
        QStringLiteral("^(0|[1-9][0-9]{0,2}|[1-9][0-9]?(,[0-9]{2}){0,4},[0-9]{3})(\\.[0-9]{2})?$"));
    return indianGrouping ? indian : western;
}

// Unit form: an ungrouped whole part of at least 1, then nothing, ".d" with d not 0, or ".dd"
// whose last digit is not 0.
const QRegularExpression& unitForm() {
    static const QRegularExpression re(QStringLiteral("^[1-9][0-9]*(\\.[0-9]?[1-9])?$"));
    return re;
}

// How large the whole part of a unit amount may get before the next rung takes over.
int wholeLimit(const QString& suffix, bool indianLadder) {
    if (suffix == u"B")
        return 1000;
    if (suffix == u" Crore")
        return 100000;
    if (suffix == u" Lakh")
        return 99;
    if (suffix == u"K" && indianLadder)
        return 99;
    return 999;
}

void checkAccepted(QStringView text, RevenueCurrency currency, RevenueFormat format,
                   const QString& separator, double scale, const RevenueAmount& amount) {
    // Only digits, separators, blanks and one unit word may have been typed.
    QString rest = text.trimmed().toString();
    if (!separator.isEmpty())
        rest.remove(separator);
    rest.remove(QRegularExpression(QStringLiteral("[0-9. \t]")));
    rest = rest.toCaseFolded();
    if (!rest.isEmpty() && rest != u"k" && rest != u"m" && rest != u"b" && rest != u"lakh" &&
        rest != u"crore")
        breach("accepted text with foreign characters", text, amount);

    if (amount.currency != currency)
        breach("currency changed", text, amount);
    if (!(amount.scale == scale))
        breach("scale changed", text, amount);
    if (amount.displayText() != symbol(currency) + amount.digits + amount.suffix)
        breach("display text is not symbol + digits + suffix", text, amount);

    const bool indianLadder = format == RevenueFormat::indian && currency == RevenueCurrency::inr;
    if (amount.suffix.isEmpty()) {
        if (!fullMatch(fullForm(currency == RevenueCurrency::inr), amount.digits))
            breach("full digits out of form", text, amount);
        QString plain = amount.digits;
        plain.remove(u',');
        plain.remove(u'.');
        if (plain.count(u'0') == plain.size())
            breach("zero amount", text, amount);
        if (format != RevenueFormat::full &&
            plain.size() - (amount.digits.contains(u'.') ? 2 : 0) > 3)
            breach("unit format left 1,000 or more unscaled", text, amount);
        if (decimalPlaces(currency) == 0 && amount.digits.contains(u'.'))
            breach("minor units for a currency without them", text, amount);
    } else {
        const bool known = amount.suffix == u"K" || amount.suffix == u"M" ||
                           amount.suffix == u"B" || amount.suffix == u" Lakh" ||
                           amount.suffix == u" Crore";
        if (!known)
            breach("unknown suffix", text, amount);
        if (format == RevenueFormat::full)
            breach("suffix in full format", text, amount);
        const bool indianUnit = amount.suffix == u" Lakh" || amount.suffix == u" Crore";
        if (indianUnit != (indianLadder && amount.suffix != u"K"))
            breach("unit from the wrong ladder", text, amount);
        if (indianLadder && (amount.suffix == u"M" || amount.suffix == u"B"))
            breach("unit from the wrong ladder", text, amount);
        if (!fullMatch(unitForm(), amount.digits))
            breach("unit digits out of form", text, amount);
        const QString whole = amount.digits.section(u'.', 0, 0);
        if (whole.size() > 6 || whole.toInt() > wholeLimit(amount.suffix, indianLadder))
            breach("rounding should have moved to the next unit", text, amount);
    }

    // The shown form parses back to itself, except where the top unit rounded up past the
    // largest amount that may be typed (1000 B, 100000 Crore).
    QString shown = amount.digits + amount.suffix;
    shown.remove(u',');
    const auto again = RevenueAmount::parse(shown, currency, format, u".", scale);
    const bool roundedPastCeiling = amount.digits == u"1000" && amount.suffix == u"B";
    const bool roundedPastCeilingCrore = amount.digits == u"100000" && amount.suffix == u" Crore";
    if (roundedPastCeiling || roundedPastCeilingCrore) {
        if (again)
            breach("an amount past the ceiling parsed", text, amount);
    } else if (!again || *again != amount) {
        breach("shown amount does not parse back to itself", text, amount);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 3)
        return 0;
    const auto& currencies = RevenueCurrencies::allCases();
    const auto& formats = RevenueFormats::allCases();
    static const QString separators[] = {QStringLiteral("."), QStringLiteral(","), QString(),
                                         QStringLiteral("\u066B")};
    const RevenueCurrency currency = currencies[std::uint8_t(data[0] - 'a') % currencies.size()];
    const RevenueFormat format = formats[std::uint8_t(data[1] - '0') % formats.size()];
    const QString& separator = separators[std::uint8_t(data[2] - '0') % std::size(separators)];
    const QString text =
        QString::fromUtf8(reinterpret_cast<const char*>(data + 3), qsizetype(size - 3));
    const double scale = 0.6 + (data[0] % 8) * 0.5;

    const auto amount = RevenueAmount::parse(text, currency, format, separator, scale);
    if (amount)
        checkAccepted(text, currency, format, separator, scale, *amount);
    return 0;
}
