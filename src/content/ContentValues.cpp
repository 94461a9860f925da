#include "content/ContentValues.h"

#include <QLocale>
#include <QTextBoundaryFinder>

namespace jubrix {

namespace {

struct CurrencyInfo {
    const char16_t* raw;
    const char16_t* symbol;
};

constexpr std::array<CurrencyInfo, revenueCurrencyCount> currencyTable{{
    {u"USD", u"$"},
    {u"EUR", u"\u20AC"},
    {u"GBP", u"\u00A3"},
    {u"INR", u"\u20B9"},
    {u"JPY", u"\u00A5"},
    {u"CNY", u"CN\u00A5"},
    {u"AUD", u"A$"},
    {u"CAD", u"CA$"},
    {u"CHF", u"Fr."},
    {u"HKD", u"HK$"},
    {u"SGD", u"S$"},
    {u"KRW", u"\u20A9"},
    {u"NZD", u"NZ$"},
    {u"BRL", u"R$"},
    {u"MXN", u"MX$"},
}};

constexpr std::array<const char16_t*, 3> formatTable{u"Full amount", u"K / M / B", u"Lakh / Crore"};

// Magnitude suffixes, in the order the typed unit is detected.
struct Unit {
    const char16_t* raw;
    int power;
    bool indian;
};

constexpr Unit thousand{u"K", 3, false};
constexpr Unit million{u"M", 6, false};
constexpr Unit billion{u"B", 9, false};
constexpr Unit lakh{u"Lakh", 5, true};
constexpr Unit crore{u"Crore", 7, true};

constexpr std::array<Unit, 5> typedUnits{thousand, million, billion, lakh, crore};
constexpr std::array<Unit, 3> internationalLadder{thousand, million, billion};
constexpr std::array<Unit, 3> indianLadder{thousand, lakh, crore};

constexpr std::int64_t largestWhole = 999'999'999'999;

constexpr std::int64_t pow10(int e) {
    std::int64_t p = 1;
    for (int i = 0; i < e; ++i)
        p *= 10;
    return p;
}

bool isAsciiDigits(QStringView s) {
    if (s.isEmpty())
        return false;
    for (QChar c : s)
        if (c < u'0' || c > u'9')
            return false;
    return true;
}

bool isSpaceOrTab(QChar c) {
    return c == u' ' || c == u'\t';
}

QStringView trimSpacesAndTabs(QStringView s) {
    while (!s.isEmpty() && isSpaceOrTab(s.front()))
        s = s.mid(1);
    while (!s.isEmpty() && isSpaceOrTab(s.back()))
        s.chop(1);
    return s;
}

// Digits only, checked; stops as soon as the value passes the ceiling so that any length of
// leading digits is safe from overflow.
std::optional<std::int64_t> parseWhole(QStringView digits) {
    std::int64_t value = 0;
    for (QChar c : digits) {
        value = value * 10 + (c.unicode() - u'0');
        if (value > largestWhole)
            return std::nullopt;
    }
    return value;
}

// Groups of three from the right; for INR only the rightmost group has three digits and every
// further group two. Always joined with "," whatever the locale.
QString grouped(std::int64_t whole, bool indianGrouping) {
    const QString plain = QString::number(whole);
    QStringList groups;
    qsizetype end = plain.size();
    int width = 3;
    while (end > 0) {
        const qsizetype start = std::max<qsizetype>(0, end - width);
        groups.prepend(plain.mid(start, end - start));
        end = start;
        if (indianGrouping)
            width = 2;
    }
    return groups.join(u',');
}

QString unitDigits(std::int64_t hundredths) {
    const std::int64_t whole = hundredths / 100;
    const std::int64_t cents = hundredths % 100;
    QString out = QString::number(whole);
    if (cents == 0)
        return out;
    if (cents % 10 == 0)
        return out + u'.' + QString::number(cents / 10);
    return out + u'.' + QStringLiteral("%1").arg(cents, 2, 10, QChar(u'0'));
}

QString unitSuffix(const Unit& unit) {
    const QString raw = QString::fromUtf16(unit.raw);
    return unit.indian ? u' ' + raw : raw;
}

} // namespace

// ---- currencies and formats ----

const std::array<RevenueCurrency, revenueCurrencyCount>& RevenueCurrencies::allCases() {
    static const std::array<RevenueCurrency, revenueCurrencyCount> all = [] {
        std::array<RevenueCurrency, revenueCurrencyCount> a{};
        for (int i = 0; i < revenueCurrencyCount; ++i)
            a[i] = static_cast<RevenueCurrency>(i);
        return a;
    }();
    return all;
}

std::optional<RevenueCurrency> RevenueCurrencies::fromRawValue(QStringView raw) {
    for (int i = 0; i < revenueCurrencyCount; ++i)
        if (raw == QStringView(currencyTable[i].raw))
            return static_cast<RevenueCurrency>(i);
    return std::nullopt;
}

QString rawValue(RevenueCurrency currency) {
    return QString::fromUtf16(currencyTable[static_cast<int>(currency)].raw);
}

QString symbol(RevenueCurrency currency) {
    return QString::fromUtf16(currencyTable[static_cast<int>(currency)].symbol);
}

int decimalPlaces(RevenueCurrency currency) {
    return currency == RevenueCurrency::jpy || currency == RevenueCurrency::krw ? 0 : 2;
}

const std::array<RevenueFormat, 3>& RevenueFormats::allCases() {
    static const std::array<RevenueFormat, 3> all{RevenueFormat::full, RevenueFormat::international,
                                                  RevenueFormat::indian};
    return all;
}

std::optional<RevenueFormat> RevenueFormats::fromRawValue(QStringView raw) {
    for (int i = 0; i < int(formatTable.size()); ++i)
        if (raw == QStringView(formatTable[i]))
            return static_cast<RevenueFormat>(i);
    return std::nullopt;
}

QString rawValue(RevenueFormat format) {
    return QString::fromUtf16(formatTable[static_cast<int>(format)]);
}

QString decimalSeparator(const QLocale& locale) {
    return locale.decimalPoint();
}

// ---- amounts ----

QString RevenueAmount::displayText() const {
    return symbol(currency) + digits + suffix;
}

const RevenueAmount& RevenueAmount::sample() {
    static const RevenueAmount value{RevenueCurrency::usd, QStringLiteral("100,000"), QString(),
                                     1.0};
    return value;
}

std::optional<RevenueAmount> RevenueAmount::parse(QStringView typed, RevenueCurrency currency,
                                                  RevenueFormat format,
                                                  QStringView decimalSeparator, double scale) {
    // Normalise the locale's separator to "."; a "." typed under a comma locale stays valid.
    QString text = typed.trimmed().toString();
    const QStringView separator = decimalSeparator.isEmpty() ? QStringView(u".") : decimalSeparator;
    if (separator != u".")
        text.replace(separator.toString(), QStringLiteral("."));

    // The typed unit, matched case-insensitively at the end.
    QStringView number = text;
    int power = 0;
    for (const Unit& unit : typedUnits) {
        const QStringView raw(unit.raw);
        if (!text.endsWith(raw, Qt::CaseInsensitive))
            continue;
        if (unit.indian && currency != RevenueCurrency::inr)
            return std::nullopt;
        number = trimSpacesAndTabs(number.chopped(raw.size()));
        power = unit.power;
        break;
    }

    const qsizetype dot = number.indexOf(u'.');
    const QStringView integerPiece = dot < 0 ? number : number.left(dot);
    const QStringView fractionPiece = dot < 0 ? QStringView() : number.mid(dot + 1);
    if (fractionPiece.contains(u'.'))
        return std::nullopt;
    if (integerPiece.size() < 1 || integerPiece.size() > 12)
        return std::nullopt;
    const int places = decimalPlaces(currency);
    if (fractionPiece.size() > places + power)
        return std::nullopt;
    if (!isAsciiDigits(integerPiece) || (dot >= 0 && !isAsciiDigits(fractionPiece)))
        return std::nullopt;

    // Expand the unit: the first `power` fraction digits join the whole part, the rest are the
    // minor-unit remainder.
    const qsizetype absorbed = std::min<qsizetype>(fractionPiece.size(), power);
    const QString wholeText = integerPiece.toString() + fractionPiece.left(absorbed).toString() +
                              QString(power - absorbed, u'0');
    const QStringView remainder = fractionPiece.mid(absorbed);
    const std::optional<std::int64_t> whole = parseWhole(wholeText);
    if (!whole)
        return std::nullopt;
    std::int64_t cents = 0;
    if (!remainder.isEmpty())
        cents = (remainder.toString() + QString(2 - remainder.size(), u'0')).toLongLong();
    const std::int64_t total = *whole * 100 + cents;
    if (total < 1)
        return std::nullopt;

    RevenueFormat effective = format;
    if (effective == RevenueFormat::indian && currency != RevenueCurrency::inr)
        effective = RevenueFormat::international;

    if (effective != RevenueFormat::full) {
        const auto& ladder =
            effective == RevenueFormat::indian ? indianLadder : internationalLadder;
        for (int i = int(ladder.size()) - 1; i >= 0; --i) {
            if (pow10(ladder[i].power) > *whole)
                continue;
            int chosen = i;
            // Rounding may reach the next rung: move up once, never further.
            if (i + 1 < int(ladder.size())) {
                const std::int64_t step = pow10(ladder[i].power);
                const std::int64_t rounded = (total + step / 2) / step * step;
                if (rounded >= pow10(ladder[i + 1].power + 2))
                    chosen = i + 1;
            }
            const std::int64_t step = pow10(ladder[chosen].power);
            const std::int64_t hundredths = (total + step / 2) / step;
            return RevenueAmount{currency, unitDigits(hundredths), unitSuffix(ladder[chosen]),
                                 scale};
        }
    }

    QString digits = grouped(*whole, currency == RevenueCurrency::inr);
    if (!remainder.isEmpty())
        digits += u'.' + remainder.toString() + QString(2 - remainder.size(), u'0');
    return RevenueAmount{currency, digits, QString(), scale};
}

// ---- captions ----

namespace {

// End of the first `count` grapheme clusters of `text`, or -1 when `text` has fewer and
// `complete` is false (the last boundary of a partial text is not a real one).
qsizetype clusterEnd(QStringView text, int count, bool complete) {
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text.data(), text.size());
    qsizetype end = 0;
    for (int i = 0; i < count; ++i) {
        const qsizetype next = finder.toNextBoundary();
        if (next < 0 || (!complete && next >= text.size()))
            return complete ? end : -1;
        end = next;
    }
    return end;
}

} // namespace

QString firstCharacters(QStringView text, int count) {
    if (count <= 0 || text.isEmpty())
        return QString();
    // Captions are drawn every frame: look at a window a little longer than the cut needs, and
    // at the whole text only when clusters are long enough to overrun it.
    qsizetype window = qsizetype(count) * 8 + 8;
    if (text.size() > window) {
        // Never split a surrogate pair: half a character would read as a break of its own.
        if (text[window - 1].isHighSurrogate())
            --window;
        const qsizetype end = clusterEnd(text.left(window), count, false);
        if (end >= 0)
            return text.left(end).toString();
    }
    return text.left(clusterEnd(text, count, true)).toString();
}

int characterCount(QStringView text) {
    if (text.isEmpty())
        return 0;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text.data(), text.size());
    int count = 0;
    while (finder.toNextBoundary() >= 0)
        ++count;
    return count;
}

QString captionLine(QStringView text, int count) {
    // Cut first, then trim: 32 spaces followed by text leave nothing.
    return firstCharacters(text, count).trimmed();
}

QStringList MilestoneCaption::lines() const {
    QStringList out;
    for (const QString* line : {&first, &second}) {
        QString cut = captionLine(*line);
        if (!cut.isEmpty())
            out.append(std::move(cut));
    }
    return out;
}

} // namespace jubrix
