/*
 * Builds the gallery's anytime collections and, from a static festival table, the dated festival
 * collections. occurrences places each festival in one year in one of three ways: a per-year
 * table, an Islamic-calendar computation for Eid, or a fixed default day. It then labels the
 * festival in the locale's day-month order. festivals gathers three years of these, drops finished
 * ones, sorts them around today, keeps one per title and ends with Indian Doors.
 */
#include "catalog/GalleryCatalog.h"

#include <QRegularExpression>
#include <algorithm>
#include <array>
#include <optional>

namespace jubrix {

using namespace Qt::StringLiterals;
using S = SceneID;

// Carries the dates that festivals needs for filtering and sorting alongside the collection; only
// the group is ever returned.
struct SceneCollection::Occurrence {
    QDate start; // first day on which the collection counts as current
    QDate end;   // last day of the festival
    QDate event; // the festival day itself
    SceneCollection group;
};

namespace {

constexpr int firstTabledYear = 2026;
using YearDays = std::array<int, 6>; // month * 100 + day for 2026 to 2031

// One row of festivalTable. days overrides defaultDay for tabled years, leadDays moves the start
// before the event, and length extends the end past it. computedEid replaces both day fields with
// the Islamic-calendar computation.
struct Festival {
    QString title;
    QList<SceneID> scenes;
    int defaultDay;       // month * 100 + day; 0 when computed
    QString defaultLabel; // empty when computed
    std::optional<YearDays> days;
    int leadDays;
    int length; // days
    bool computedEid = false;
};

const QList<Festival>& festivalTable() {
    static const QList<Festival> table = {
        {u"New Year"_s,
         {S::newYear, S::golden2027, S::foilCountdown, S::fluffyCountdown},
         101,
         u"Jan 1"_s,
         std::nullopt,
         0,
         1},
        {u"Chinese New Year"_s,
         {S::springFestival, S::dragon},
         205,
         u"Jan\u2013Feb"_s,
         YearDays{217, 206, 126, 213, 203, 123},
         0,
         1},
        {u"Lantern Festival"_s,
         {S::silkGlobes, S::palaceLanterns, S::pleatedLanterns, S::ivoryLanterns},
         220,
         u"Feb\u2013Mar"_s,
         YearDays{303, 220, 209, 227, 217, 206},
         0,
         1},
        {u"Eid al-Fitr"_s,
         {S::eidLanterns, S::eidMoon, S::eidStars},
         0,
         QString(),
         std::nullopt,
         0,
         1,
         true},
        {u"Holi"_s, {S::holi}, 310, u"Mar"_s, YearDays{304, 322, 311, 301, 320, 309}, 0, 1},
        {u"Hanami"_s, {S::hanami}, 401, u"Spring"_s, std::nullopt, 0, 1},
        {u"Janmashtami"_s,
         {S::janmashtami},
         825,
         u"Aug\u2013Sep"_s,
         YearDays{904, 825, 813, 901, 821, 810},
         0,
         1},
        {u"Diwali"_s,
         {S::diwali, S::diwaliVibe, S::fanush, S::kandilDiyas},
         1028,
         u"Oct\u2013Nov"_s,
         YearDays{1108, 1029, 1017, 1105, 1026, 1114},
         0,
         1},
        {u"D\u00eda de Muertos"_s,
         {S::muertos, S::skulls, S::mariachiFlowers, S::trumpet, S::candleSkull},
         1101,
         u"Nov 1\u20132"_s,
         std::nullopt,
         0,
         2},
        {u"Hanukkah"_s,
         {S::hanukkah},
         1208,
         u"Nov\u2013Dec"_s,
         YearDays{1204, 1224, 1212, 1201, 1220, 1209},
         0,
         8},
        {u"Christmas"_s,
         {S::snow, S::christmasLights, S::sleigh, S::jingleBells, S::stockings, S::santaHats,
          S::discoSanta},
         1225,
         u"Dec 25"_s,
         std::nullopt,
         24,
         1},
    };
    return table;
}

// Every first of Shawwal (month 10) of the civil Islamic calendar that falls in the Gregorian
// `year`, earliest first: the first one on or after 1 January, plus the next when the shorter
// Islamic year brings it round again before 31 December (as in 2033). Empty when the calendar
// is unavailable.
QList<QDate> eidAlFitr(int year, const QCalendar& gregorian) {
    const QCalendar islamic(QCalendar::System::IslamicCivil);
    const QDate first = gregorian.dateFromParts(year, 1, 1);
    const QDate last = gregorian.dateFromParts(year, 12, 31);
    QList<QDate> days;
    if (!islamic.isValid() || !first.isValid() || !last.isValid())
        return days;
    const QCalendar::YearMonthDay parts = islamic.partsFromDate(first);
    if (!parts.isValid())
        return days;
    // Three consecutive Islamic years are tried, starting from the one that contains 1 January;
    // any first of Shawwal outside the Gregorian year is skipped by the range test.
    for (int islamicYear = parts.year; islamicYear <= parts.year + 2; ++islamicYear) {
        const QDate shawwal = islamic.dateFromParts(islamicYear, 10, 1);
        if (shawwal.isValid() && shawwal >= first && shawwal <= last)
            days.append(shawwal);
    }
    return days;
}

// Abbreviated month and day number in the locale's own order ("Feb 17" in US English,
// "17 Feb" in British English), judged from where the day sits in its long date format.
QString monthDayFormat(const QLocale& locale) {
    // Matches a lone d or dd but not the runs of three or four d that spell out a weekday name.
    static const QRegularExpression dayNumber(u"(?<!d)d{1,2}(?!d)"_s);
    const QString longFormat = locale.dateFormat(QLocale::LongFormat);
    const qsizetype day = dayNumber.match(longFormat).capturedStart();
    const qsizetype month = longFormat.indexOf(u'M');
    // With a long format of dddd, MMMM d, yyyy, the day at 11 follows the first M at 6, giving MMM
    // d; a missing day or month also falls back to MMM d.
    if (day >= 0 && month >= 0 && day < month)
        return u"d MMM"_s;
    return u"MMM d"_s;
}

QString yearSuffix(int year) {
    // Two-digit year after a space and an apostrophe: 2027 gives ’27 and 2005 gives ’05, and the
    // double modulo keeps negative years within 0 to 99.
    return u" \u2019"_s + QString::asprintf("%02d", ((year % 100) + 100) % 100);
}

// A collection with no date label, built once and appended by festivals after everything else.
const SceneCollection& indianDoors() {
    static const SceneCollection doors{
        u"Indian Doors"_s, {S::mangoLeaves, S::marigoldToran, S::mangoMarigoldGarland}, {}};
    return doors;
}

} // namespace

QList<SceneCollection> SceneCollection::anytime() {
    return {
        {u"Milestones"_s,
         {S::followers, S::promotion, S::winner, S::anniversary, S::revenue, S::confettiThrow,
          S::colorfulThrow},
         {}},
        {u"Birthdays"_s, {S::birthdayBlast, S::numberedBirthday, S::birthdayVibe}, {}},
        {u"Rire ZIZXing"_s,
         {S::likeButtons, S::jellyHearts, S::foilBalloons, S::ribbonGifts, S::pastelPlushies,
          S::treePile, S::christmasGifts, S::coins, S::skullPile, S::icePile, S::capsules,
          S::sunglassesSmiley, S::popcornPremiere, S::clawMachine, S::moneyMachine, S::blueFluff},
         {}},
        {u"Vibe All Day"_s,
         {S::orangeCat, S::tuxedoCat, S::sloth, S::batRoost, S::bubbleHearts, S::fallingHearts,
          S::cupidArrow, S::fairyStrands, S::petals, S::rain, S::storm, S::leaves, S::forest,
          S::amazon, S::congo, S::westernGhats, S::borneo},
         {}},
    };
}

QList<SceneCollection::Occurrence> SceneCollection::occurrences(int year, const QCalendar& cal,
                                                                const QLocale& locale,
                                                                int currentYear) {
    const QString format = monthDayFormat(locale);
    QList<Occurrence> result;
    const auto add = [&](const Festival& festival, int code, QString label, bool fromTable) {
        // Splits the packed code, so 1108 becomes month 11, day 8 of year; an impossible day such
        // as 230 gives an invalid date and the festival is skipped.
        const QDate event = cal.dateFromParts(year, code / 100, code % 100);
        if (!event.isValid())
            return;
        // With leadDays 24 and length 1, a 25 December event runs from 1 December to 25 December.
        const QDate start = event.addDays(-festival.leadDays);
        const QDate end = event.addDays(festival.length - 1);
        if (!start.isValid() || !end.isValid())
            return;
        // Only tabled dates get a formatted day label such as Nov 8; default days keep their fixed
        // text, and Eid keeps its month name.
        if (fromTable)
            label = locale.toString(event, format, cal);
        // Occurrences outside the current year carry a year suffix, so with a current year of 2026
        // the next New Year reads Jan 1 ’27.
        if (year != currentYear)
            label += yearSuffix(year);
        result.append({start, end, event, {festival.title, festival.scenes, label}});
    };

    for (const Festival& festival : festivalTable()) {
        if (festival.computedEid) {
            // eidAlFitr can return zero, one or two dates, so this festival may be added that many
            // times for one year.
            for (const QDate& eid : eidAlFitr(year, cal)) {
                const QCalendar::YearMonthDay parts = cal.partsFromDate(eid);
                add(festival, parts.month * 100 + parts.day,
                    cal.monthName(locale, parts.month, parts.year, QLocale::ShortFormat), false);
            }
        } else if (festival.days && year >= firstTabledYear &&
                   year < firstTabledYear + int(festival.days->size())) {
            // For Diwali in 2028 this reads index 2, code 1017, which is labelled Oct 17 in US
            // English.
            add(festival, (*festival.days)[year - firstTabledYear], festival.defaultLabel, true);
        } else {
            // Untabled festivals, and tabled ones outside 2026 to 2031, fall back to the fixed day
            // and its fixed label.
            add(festival, festival.defaultDay, festival.defaultLabel, false);
        }
    }
    return result;
}

QList<SceneCollection> SceneCollection::festivals(const QDateTime& date, const QTimeZone& tz,
                                                  const QLocale& locale) {
    const QCalendar cal(QCalendar::System::Gregorian);
    const QDate today = tz.isValid() ? date.toTimeZone(tz).date() : date.date();
    QList<SceneCollection> result;
    if (today.isValid()) {
        const int year = cal.partsFromDate(today).year;
        QList<Occurrence> all;
        // Three years are gathered so that festivals already over this year can still be listed by
        // next year's date, and last year's occurrences that are still running are kept.
        for (int y = year - 1; y <= year + 1; ++y)
            all += occurrences(y, cal, locale, year);

        // Listed through its last day.
        all.removeIf([&](const Occurrence& o) { return o.end < today; });

        // A festival still ahead is placed by its day; one under way by its first day.
        const auto key = [&](const Occurrence& o) { return today < o.start ? o.event : o.start; };
        std::stable_sort(all.begin(), all.end(), [&](const Occurrence& a, const Occurrence& b) {
            const QDate ka = key(a), kb = key(b);
            return ka != kb ? ka < kb : a.event < b.event;
        });

        // Keeps only the first occurrence of each title in sorted order, so this year's Diwali
        // hides next year's and the later of two Eids is dropped.
        for (const Occurrence& o : all) {
            const bool seen = std::any_of(result.cbegin(), result.cend(),
                                          [&](const auto& c) { return c.title == o.group.title; });
            if (!seen)
                result.append(o.group);
        }
    }
    // Appended whether or not today was valid, so the list is never empty.
    result.append(indianDoors());
    return result;
}

} // namespace jubrix
