#pragma once
// The gallery lists collections rather than groups: four that never change, and the festivals,
// ordered by when each next happens (or is happening now) and labelled with its date.

#include "catalog/Scenes.h"

#include <QCalendar>
#include <QDate>
#include <QDateTime>
#include <QList>
#include <QLocale>
#include <QString>
#include <QTimeZone>

namespace jubrix {

struct SceneCollection {
    QString title; // also the collection's identity
    QList<SceneID> scenes;
    QString dateLabel; // empty for anytime collections

    const QString& id() const { return title; }
    bool operator==(const SceneCollection&) const = default;

    // "Milestones", "Birthdays", "Rire ZIZXing", "Vibe All Day".
    static QList<SceneCollection> anytime();

    // The festival collections in display order for the day `date` falls on in `tz`, followed by
    // "Indian Doors". Month names and the day-month order come from `locale`. An invalid `tz`
    // takes the day in the date's own time zone; an invalid `date` yields only "Indian Doors".
    static QList<SceneCollection> festivals(const QDateTime& date, const QTimeZone& tz,
                                            const QLocale& locale = QLocale());

private:
    // One dated instance of a festival. Days are whole calendar days; each stands for its
    // midnight in the requested time zone.
    struct Occurrence;
    static QList<Occurrence> occurrences(int year, const QCalendar& cal, const QLocale& locale,
                                         int currentYear);
};

} // namespace jubrix
