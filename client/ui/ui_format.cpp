// The texts of times and names.
#include <QDateTime>
#include <cmath>

#include "ui/ui.h"

namespace {

constexpr double MINUTE = 60;
constexpr double HOUR = 3600;
constexpr double DAY = 86400;

}  // namespace

const QStringList UI::WEEKDAYS = {"Sonntag",    "Montag",  "Dienstag", "Mittwoch",
                                  "Donnerstag", "Freitag", "Samstag"};
const QStringList UI::MONTHS = {"Januar", "Februar", "März",      "April",   "Mai",      "Juni",
                                "Juli",   "August",  "September", "Oktober", "November", "Dezember"};

// The offset of this moment serves for every time, so that now − one day is always the day before,
// also across a change to or from summer time.
UI::LocalDateTime UI::local_datetime(double unix_utc) {
    const qint64 offset_seconds = QDateTime::currentDateTime().offsetFromUtc();
    const QDateTime local = QDateTime::fromSecsSinceEpoch(qint64(unix_utc) + offset_seconds, Qt::UTC);
    return {.year = local.date().year(),
            .month = local.date().month(),
            .day = local.date().day(),
            .weekday = local.date().dayOfWeek() % 7,
            .hour = local.time().hour(),
            .minute = local.time().minute()};
}

bool UI::_same_day(const LocalDateTime& a, const LocalDateTime& b) {
    return a.year == b.year && a.month == b.month && a.day == b.day;
}

double UI::_now() {
    return QDateTime::currentMSecsSinceEpoch() / 1000.0;
}

QString UI::time_ago(double unix_utc) {
    return time_ago(unix_utc, _now());
}

QString UI::time_ago(double unix_utc, double now) {
    if (unix_utc <= 0) {
        return {};
    }
    const double difference = now - unix_utc;
    if (difference < MINUTE) {
        return "gerade eben";
    }
    if (difference < HOUR) {
        return QString("vor %1 Min.").arg(int(difference / MINUTE));
    }
    const LocalDateTime then = local_datetime(unix_utc);
    const LocalDateTime today = local_datetime(now);
    if (_same_day(then, today)) {
        return clock(unix_utc);
    }
    if (_same_day(then, local_datetime(now - DAY))) {
        return "gestern";
    }
    if (then.year == today.year) {
        return QString("%1.%2.").arg(then.day).arg(then.month);
    }
    return QString("%1.%2.%3").arg(then.day).arg(then.month).arg(then.year);
}

QString UI::clock(double unix_utc) {
    const LocalDateTime time = local_datetime(unix_utc);
    return QString("%1:%2").arg(time.hour, 2, 10, QChar('0')).arg(time.minute, 2, 10, QChar('0'));
}

// Whole units, rounded down, so that it never promises more than is left; days from two on, since
// "Noch 1 Tag" would hide up to 47 hours.
QString UI::time_left(double seconds) {
    if (seconds <= 0) {
        return "Zeit abgelaufen";
    }
    if (seconds >= 2 * DAY) {
        return QString("Noch %1 Tage").arg(int(seconds / DAY));
    }
    if (seconds >= HOUR) {
        const int hours = int(seconds / HOUR);
        return hours == 1 ? "Noch 1 Stunde" : QString("Noch %1 Stunden").arg(hours);
    }
    // Rounded up, so that the last seconds still read as a minute.
    const int minutes = int(std::ceil(seconds / MINUTE));
    return minutes == 1 ? "Noch 1 Minute" : QString("Noch %1 Minuten").arg(minutes);
}

QString UI::day_label(double unix_utc) {
    return day_label(unix_utc, _now());
}

QString UI::day_label(double unix_utc, double now) {
    const LocalDateTime day = local_datetime(unix_utc);
    const LocalDateTime today = local_datetime(now);
    if (_same_day(day, today)) {
        return "Heute";
    }
    if (_same_day(day, local_datetime(now - DAY))) {
        return "Gestern";
    }
    QString label = QString("%1, %2. %3").arg(WEEKDAYS[day.weekday]).arg(day.day).arg(MONTHS[day.month - 1]);
    if (day.year != today.year) {
        label += QString(" %1").arg(day.year);
    }
    return label;
}

QString UI::join_names(const QStringList& names) {
    if (names.size() < 2) {
        return names.value(0);
    }
    return names.mid(0, names.size() - 1).join(", ") + " und " + names.last();
}
