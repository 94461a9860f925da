#include "catalog/GalleryCatalog.h"

#include <gtest/gtest.h>

#include <QSet>
#include <QStringList>
#include <utility>

using namespace jubrix;
using namespace Qt::StringLiterals;

namespace {

using Entry = std::pair<QString, QString>; // title, date label

const QLocale english(QLocale::English, QLocale::UnitedStates);
const QTimeZone utc = QTimeZone::utc();

QDateTime noonUtc(int y, int m, int d) {
    return QDateTime(QDate(y, m, d), QTime(12, 0), utc);
}

QList<Entry> entries(const QList<SceneCollection>& collections) {
    QList<Entry> out;
    for (const SceneCollection& c : collections)
        out.append({c.title, c.dateLabel});
    return out;
}

QList<Entry> festivalsOn(const QDateTime& date, const QTimeZone& tz = utc,
                         const QLocale& locale = english) {
    return entries(SceneCollection::festivals(date, tz, locale));
}

QString labelOf(const QList<Entry>& list, const QString& title) {
    for (const Entry& e : list)
        if (e.first == title)
            return e.second;
    return u"<missing>"_s;
}

QStringList names(const QList<SceneID>& scenes) {
    QStringList out;
    for (SceneID s : scenes)
        out.append(rawValue(s));
    return out;
}

// Typographic marks used by the labels.
const QString yy = u" \u2019"_s; // prefix of the year suffix
const QString dash = u"\u2013"_s;

} // namespace

// Readable failure output for festival lists.
void PrintTo(const QList<Entry>& list, std::ostream* os) {
    for (const Entry& e : list)
        *os << "\n  " << e.first.toStdString() << " | " << e.second.toStdString();
}

TEST(GalleryCatalog, AnytimeCollections) {
    struct Expected {
        const char16_t* title;
        QStringList scenes;
    };
    const Expected expected[] = {
        {u"Milestones",
         {u"Follower goal"_s, u"Promotion celebration"_s, u"Winner announcement"_s,
          u"Anniversary celebration"_s, u"Revenue milestone"_s, u"Golden confetti throw"_s,
          u"Colorful confetti throw"_s}},
        {u"Birthdays", {u"Birthday confetti"_s, u"Birthday Blast"_s, u"Birthday glow"_s}},
        {u"Rire ZIZXing",
         {u"Like buttons"_s, u"Jelly hearts"_s, u"Gold foil balloons"_s, u"Ribbon gifts"_s,
          u"Pastel plushies"_s, u"Merry Christmas trees"_s, u"Merry Christmas gifts"_s,
          u"Penny coins"_s, u"Ivory skulls"_s, u"Ice cubes"_s, u"Red pill, blue pill"_s,
          u"Sunglasses Smiley"_s, u"Popcorn Premiere"_s, u"Claw Machine"_s,
          u"Money making machine"_s, u"Blue Fluff"_s}},
        {u"Vibe All Day",
         {u"Orange balloon cat"_s, u"Tuxedo cat"_s, u"Sleeping sloth"_s, u"Hanging bats"_s,
          u"Bubbling hearts"_s, u"Falling hearts"_s, u"Cupid\u2019s arrow"_s,
          u"Golden fairy lights"_s, u"Flower breeze"_s, u"Light rain"_s, u"Distant storm"_s,
          u"Swaying leaves"_s, u"Forest canopy"_s, u"Amazon heliconias"_s, u"Congo Basin lianas"_s,
          u"Western Ghats monsoon"_s, u"Borneo pitcher plants"_s}},
    };
    const QList<SceneCollection> anytime = SceneCollection::anytime();
    ASSERT_EQ(anytime.size(), qsizetype(std::size(expected)));
    for (qsizetype i = 0; i < anytime.size(); ++i) {
        EXPECT_EQ(anytime[i].title, QString::fromUtf16(expected[i].title));
        EXPECT_EQ(anytime[i].id(), anytime[i].title);
        EXPECT_EQ(names(anytime[i].scenes), expected[i].scenes);
        EXPECT_TRUE(anytime[i].dateLabel.isEmpty());
    }
}

TEST(GalleryCatalog, FestivalScenesAndIndianDoorsLast) {
    const QHash<QString, QStringList> expected = {
        {u"New Year"_s,
         {u"Happy New Year"_s, u"Midnight 2027"_s, u"New Year countdown"_s,
          u"Fluffy New Year countdown"_s}},
        {u"Chinese New Year"_s, {u"Chinese New Year"_s, u"Dragon dance"_s}},
        {u"Lantern Festival"_s,
         {u"Silk globe lanterns"_s, u"Palace lanterns"_s, u"Pleated lanterns"_s,
          u"Ivory paper lanterns"_s}},
        {u"Eid al-Fitr"_s, {u"Eid lanterns"_s, u"Eid moon and clouds"_s, u"Floating stars"_s}},
        {u"Holi"_s, {u"Holi"_s}},
        {u"Hanami"_s, {u"Hanami"_s}},
        {u"Janmashtami"_s, {u"Janmashtami"_s}},
        {u"Diwali"_s,
         {u"Diwali"_s, u"Diwali glow"_s, u"Fanush lanterns"_s, u"Kandil and hanging diyas"_s}},
        {u"D\u00eda de Muertos"_s,
         {u"Marigolds and candles"_s, u"Dancing calaveras"_s, u"Mariachi flower shower"_s,
          u"Trumpet and maracas"_s, u"Candlelit calavera"_s}},
        {u"Hanukkah"_s, {u"Hanukkah lights"_s}},
        {u"Christmas"_s,
         {u"Snowfall"_s, u"Twinkling string lights"_s, u"Santa\u2019s sleigh"_s,
          u"Christmas jingle bells"_s, u"Hanging stockings"_s, u"Hanging Santas"_s,
          u"Disco ball Santa"_s}},
        {u"Indian Doors"_s,
         {u"Hanging mango leaves"_s, u"Hanging marigolds"_s, u"Marigold and mango garland"_s}},
    };
    for (const QDateTime& date :
         {noonUtc(2026, 12, 10), noonUtc(2026, 1, 1), noonUtc(2032, 7, 1)}) {
        const QList<SceneCollection> list = SceneCollection::festivals(date, utc, english);
        ASSERT_EQ(list.size(), expected.size()) << date.toString(Qt::ISODate).toStdString();
        for (const SceneCollection& c : list)
            EXPECT_EQ(names(c.scenes), expected.value(c.title)) << c.title.toStdString();
        EXPECT_EQ(list.back().title, u"Indian Doors");
        EXPECT_TRUE(list.back().dateLabel.isEmpty());
    }
}

// Full lists on the days that show the ordering rule, the year suffix and the dropping of
// past occurrences.
TEST(GalleryCatalog, FestivalListsByDay) {
    struct Case {
        QDate day;
        QList<Entry> expected;
    };
    const QList<Entry> after2026 = {
        {u"New Year"_s, u"Jan 1"_s + yy + u"27"_s},
        {u"Chinese New Year"_s, u"Feb 6"_s + yy + u"27"_s},
        {u"Lantern Festival"_s, u"Feb 20"_s + yy + u"27"_s},
        {u"Eid al-Fitr"_s, u"Mar"_s + yy + u"27"_s},
        {u"Holi"_s, u"Mar 22"_s + yy + u"27"_s},
        {u"Hanami"_s, u"Spring"_s + yy + u"27"_s},
        {u"Janmashtami"_s, u"Aug 25"_s + yy + u"27"_s},
    };
    const Entry diwali27 = {u"Diwali"_s, u"Oct 29"_s + yy + u"27"_s};
    const Entry muertos27 = {u"D\u00eda de Muertos"_s, u"Nov 1"_s + dash + u"2"_s + yy + u"27"_s};
    const Entry muertos = {u"D\u00eda de Muertos"_s, u"Nov 1"_s + dash + u"2"_s};
    const Entry hanukkah = {u"Hanukkah"_s, u"Dec 4"_s};
    const Entry christmas = {u"Christmas"_s, u"Dec 25"_s};
    const Entry diwali26 = {u"Diwali"_s, u"Nov 8"_s};
    const Entry doors = {u"Indian Doors"_s, QString()};

    const Case cases[] = {
        // Christmas under way since 1 December, Hanukkah until the 11th.
        {QDate(2026, 12, 10),
         QList<Entry>{christmas, hanukkah} + after2026 + QList<Entry>{diwali27, muertos27, doors}},
        // Hanukkah's last day.
        {QDate(2026, 12, 11),
         QList<Entry>{christmas, hanukkah} + after2026 + QList<Entry>{diwali27, muertos27, doors}},
        // The 2025 Christmas has gone; the 2026 one is placed by its day.
        {QDate(2026, 1, 1),
         {{u"New Year"_s, u"Jan 1"_s},
          {u"Chinese New Year"_s, u"Feb 17"_s},
          {u"Lantern Festival"_s, u"Mar 3"_s},
          {u"Holi"_s, u"Mar 4"_s},
          {u"Eid al-Fitr"_s, u"Mar"_s},
          {u"Hanami"_s, u"Spring"_s},
          {u"Janmashtami"_s, u"Sep 4"_s},
          muertos,
          diwali26,
          hanukkah,
          christmas,
          doors}},
        // Día de Muertos through its last day, then next year's.
        {QDate(2026, 11, 2),
         QList<Entry>{muertos, diwali26, hanukkah, christmas} + after2026 + QList<Entry>{doors}},
        {QDate(2026, 11, 3),
         QList<Entry>{diwali26, hanukkah, christmas} + after2026 + QList<Entry>{muertos27, doors}},
        // Christmas's 24-day lead has not begun: keyed by 25 December, after Hanukkah...
        {QDate(2026, 11, 25),
         QList<Entry>{hanukkah, christmas} + after2026 + QList<Entry>{diwali27, muertos27, doors}},
        {QDate(2026, 11, 30),
         QList<Entry>{hanukkah, christmas} + after2026 + QList<Entry>{diwali27, muertos27, doors}},
        // ...and from 1 December keyed by its first day, ahead of Hanukkah.
        {QDate(2026, 12, 1),
         QList<Entry>{christmas, hanukkah} + after2026 + QList<Entry>{diwali27, muertos27, doors}},
        // Past the tables: default days and range labels.
        {QDate(2032, 3, 1),
         {{u"Holi"_s, u"Mar"_s},
          {u"Hanami"_s, u"Spring"_s},
          {u"Janmashtami"_s, u"Aug"_s + dash + u"Sep"_s},
          {u"Diwali"_s, u"Oct"_s + dash + u"Nov"_s},
          muertos,
          {u"Hanukkah"_s, u"Nov"_s + dash + u"Dec"_s},
          christmas,
          {u"New Year"_s, u"Jan 1"_s + yy + u"33"_s},
          {u"Eid al-Fitr"_s, u"Jan"_s + yy + u"33"_s},
          {u"Chinese New Year"_s, u"Jan"_s + dash + u"Feb"_s + yy + u"33"_s},
          {u"Lantern Festival"_s, u"Feb"_s + dash + u"Mar"_s + yy + u"33"_s},
          doors}},
        // Early 2032: the last tabled year, 2031, is gone entirely; 2032 defaults are current.
        {QDate(2032, 1, 2),
         {{u"Eid al-Fitr"_s, u"Jan"_s},
          {u"Chinese New Year"_s, u"Jan"_s + dash + u"Feb"_s},
          {u"Lantern Festival"_s, u"Feb"_s + dash + u"Mar"_s},
          {u"Holi"_s, u"Mar"_s},
          {u"Hanami"_s, u"Spring"_s},
          {u"Janmashtami"_s, u"Aug"_s + dash + u"Sep"_s},
          {u"Diwali"_s, u"Oct"_s + dash + u"Nov"_s},
          muertos,
          {u"Hanukkah"_s, u"Nov"_s + dash + u"Dec"_s},
          christmas,
          {u"New Year"_s, u"Jan 1"_s + yy + u"33"_s},
          doors}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.day.toString(Qt::ISODate).toStdString());
        // The time of day must not matter: first and last second of the day.
        EXPECT_EQ(festivalsOn(QDateTime(c.day, QTime(0, 0), utc)), c.expected);
        EXPECT_EQ(festivalsOn(QDateTime(c.day, QTime(23, 59, 59), utc)), c.expected);
    }
}

TEST(GalleryCatalog, EachTitleOnceAndIndianDoorsLastAllYearRound) {
    // Every day of a tabled year and of the years past the tables (2033 has two Eids).
    const std::pair<QDate, QDate> spans[] = {{QDate(2025, 12, 1), QDate(2027, 1, 31)},
                                             {QDate(2031, 11, 1), QDate(2034, 1, 31)}};
    for (const auto& [first, last] : spans) {
        for (QDate day = first; day <= last; day = day.addDays(1)) {
            const QList<Entry> list = festivalsOn(QDateTime(day, QTime(12, 0), utc));
            QSet<QString> titles;
            for (const Entry& e : list)
                titles.insert(e.first);
            // Every festival is always listed exactly once, whichever year it comes from.
            ASSERT_EQ(titles.size(), list.size()) << day.toString(Qt::ISODate).toStdString();
            ASSERT_EQ(list.size(), 12) << day.toString(Qt::ISODate).toStdString();
            ASSERT_EQ(list.back(), Entry(u"Indian Doors"_s, QString()));
        }
    }
}

// Eid comes from the civil Islamic calendar: listed on its own day, and the next year's from the
// day after. The dates are the first of Shawwal in the tabular calendar.
TEST(GalleryCatalog, EidFollowsTheCivilIslamicCalendar) {
    struct Case {
        QDate eid;
        QString label;     // on the day
        QString nextLabel; // the day after
    };
    const Case cases[] = {
        {QDate(2026, 3, 20), u"Mar"_s, u"Mar"_s + yy + u"27"_s},
        {QDate(2027, 3, 10), u"Mar"_s, u"Feb"_s + yy + u"28"_s},
        {QDate(2029, 2, 15), u"Feb"_s, u"Feb"_s + yy + u"30"_s},
        {QDate(2031, 1, 25), u"Jan"_s, u"Jan"_s + yy + u"32"_s},
        // 2033 has two: 3 January and 23 December.
        {QDate(2033, 1, 3), u"Jan"_s, u"Dec"_s},
        {QDate(2033, 12, 23), u"Dec"_s, u"Dec"_s + yy + u"34"_s},
    };
    const QString eid = u"Eid al-Fitr"_s;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.eid.toString(Qt::ISODate).toStdString());
        const QList<Entry> onDay = festivalsOn(QDateTime(c.eid, QTime(12, 0), utc));
        EXPECT_EQ(labelOf(onDay, eid), c.label);
        const QList<Entry> before = festivalsOn(QDateTime(c.eid.addDays(-1), QTime(12, 0), utc));
        EXPECT_EQ(labelOf(before, eid), c.label);
        EXPECT_EQ(labelOf(festivalsOn(QDateTime(c.eid.addDays(1), QTime(12, 0), utc)), eid),
                  c.nextLabel);
    }
}

// The day is the one in the requested zone: 20:00 UTC on 2 November is already 3 November in
// India (UTC+05:30), and 19:00 UTC on 30 November already 1 December.
TEST(GalleryCatalog, DaysAreTakenInTheGivenTimeZone) {
    const QTimeZone kolkata("Asia/Kolkata");
    ASSERT_TRUE(kolkata.isValid()) << "time zone data missing";
    const QString muertos = u"D\u00eda de Muertos"_s;
    const QDateTime lateNov2 = QDateTime(QDate(2026, 11, 2), QTime(20, 0), utc);
    EXPECT_EQ(labelOf(festivalsOn(lateNov2, utc), muertos), u"Nov 1"_s + dash + u"2"_s);
    EXPECT_EQ(labelOf(festivalsOn(lateNov2, kolkata), muertos),
              u"Nov 1"_s + dash + u"2"_s + yy + u"27"_s);

    const QDateTime lateNov30 = QDateTime(QDate(2026, 11, 30), QTime(19, 0), utc);
    EXPECT_EQ(festivalsOn(lateNov30, utc).front().first, u"Hanukkah");
    EXPECT_EQ(festivalsOn(lateNov30, kolkata).front().first, u"Christmas");

    // A zone behind UTC: 02:00 UTC on 1 January is still New Year's Eve in New York.
    const QTimeZone newYork("America/New_York");
    ASSERT_TRUE(newYork.isValid());
    const QDateTime earlyJan1 = QDateTime(QDate(2027, 1, 1), QTime(2, 0), utc);
    EXPECT_EQ(festivalsOn(earlyJan1, utc).front(), Entry(u"New Year"_s, u"Jan 1"_s));
    EXPECT_EQ(festivalsOn(earlyJan1, newYork).front(),
              Entry(u"New Year"_s, u"Jan 1"_s + yy + u"27"_s));
}

TEST(GalleryCatalog, LabelsFollowTheLocale) {
    const QLocale british(QLocale::English, QLocale::UnitedKingdom);
    const QList<Entry> list = festivalsOn(noonUtc(2026, 12, 10), utc, british);
    EXPECT_EQ(labelOf(list, u"Hanukkah"_s), u"4 Dec");
    EXPECT_EQ(labelOf(list, u"Chinese New Year"_s), u"6 Feb"_s + yy + u"27"_s);
    EXPECT_EQ(labelOf(list, u"Eid al-Fitr"_s), u"Mar"_s + yy + u"27"_s);
    // Fixed labels stand as they are.
    EXPECT_EQ(labelOf(list, u"Christmas"_s), u"Dec 25");

    const QLocale french(QLocale::French, QLocale::France);
    const QList<Entry> inFrench = festivalsOn(noonUtc(2026, 12, 10), utc, french);
    EXPECT_EQ(labelOf(inFrench, u"Hanukkah"_s), u"4 d\u00e9c."_s);
    EXPECT_EQ(labelOf(inFrench, u"Eid al-Fitr"_s), u"mars"_s + yy + u"27"_s);
}

TEST(GalleryCatalog, InvalidInput) {
    // No day to place festivals by: only the fixed collection remains.
    EXPECT_EQ(festivalsOn(QDateTime()), QList<Entry>{Entry(u"Indian Doors"_s, QString())});
    // An unknown zone falls back to the date's own zone rather than losing the list.
    EXPECT_EQ(festivalsOn(noonUtc(2026, 12, 10), QTimeZone("Nowhere/Atlantis")),
              festivalsOn(noonUtc(2026, 12, 10)));
}
