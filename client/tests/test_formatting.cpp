// Times as lists and chats show them, and joined names, on a device whose time zone the test sets.
#include <QDateTime>
#include <QTest>
#include <ctime>

#include "ui/ui.h"

namespace {

// A POSIX zone without summer time: "UTC-1" is one hour ahead of UTC.
void set_device_zone(const char* zone) {
    qputenv("TZ", zone);
    tzset();
}

// Seconds since 1970 of a local time "yyyy-MM-dd HH:mm:ss" one hour ahead of UTC.
double at_plus_one(const QString& local) {
    QDateTime time = QDateTime::fromString(local, "yyyy-MM-dd HH:mm:ss");
    time.setTimeSpec(Qt::UTC);
    return time.toSecsSinceEpoch() - 3600;
}

}  // namespace

class TestFormatting : public QObject {
    Q_OBJECT

  private slots:
    void init() { set_device_zone("UTC-1"); }
    void cleanupTestCase() { qunsetenv("TZ"); }
    void time_ago_and_day_label_data();
    void time_ago_and_day_label();
    void time_ago_without_time_is_empty();
    void clock_follows_the_offset_of_the_moment_data();
    void clock_follows_the_offset_of_the_moment();
    void local_datetime_splits_the_local_time();
    void join_names_data();
    void join_names();
    void time_left_data();
    void time_left();
};

void TestFormatting::time_ago_and_day_label_data() {
    QTest::addColumn<QString>("now");
    QTest::addColumn<double>("time");
    QTest::addColumn<QString>("ago");
    QTest::addColumn<QString>("day");

    const QString friday = "2024-03-15 10:30:00";
    const double now = at_plus_one(friday);
    QTest::newRow("30 s ago") << friday << now - 30 << "gerade eben"
                              << "Heute";
    QTest::newRow("5 min in the future") << friday << now + 300 << "gerade eben"
                                         << "Heute";
    QTest::newRow("60 s ago") << friday << now - 60 << "vor 1 Min."
                              << "Heute";
    QTest::newRow("119 s ago") << friday << now - 119 << "vor 1 Min."
                               << "Heute";
    QTest::newRow("3599 s ago") << friday << now - 3599 << "vor 59 Min."
                                << "Heute";
    QTest::newRow("3600 s ago") << friday << now - 3600 << "09:30"
                                << "Heute";
    QTest::newRow("today 00:05") << friday << at_plus_one("2024-03-15 00:05:00") << "00:05"
                                 << "Heute";
    QTest::newRow("yesterday 23:59") << friday << at_plus_one("2024-03-14 23:59:00") << "gestern"
                                     << "Gestern";
    QTest::newRow("yesterday 08:00") << friday << at_plus_one("2024-03-14 08:00:00") << "gestern"
                                     << "Gestern";
    QTest::newRow("two days ago") << friday << at_plus_one("2024-03-13 20:00:00") << "13.3."
                                  << "Mittwoch, 13. März";
    QTest::newRow("no leading zeros") << friday << at_plus_one("2024-03-05 08:00:00") << "5.3."
                                      << "Dienstag, 5. März";
    QTest::newRow("same year") << friday << at_plus_one("2024-01-02 12:00:00") << "2.1."
                               << "Dienstag, 2. Januar";
    QTest::newRow("last year") << friday << at_plus_one("2023-12-31 18:00:00") << "31.12.2023"
                               << "Sonntag, 31. Dezember 2023";

    const QString after_midnight = "2024-03-15 00:20:00";
    QTest::newRow("minutes before days")
        << after_midnight << at_plus_one("2024-03-14 23:50:00") << "vor 30 Min."
        << "Gestern";
    QTest::newRow("last evening") << after_midnight << at_plus_one("2024-03-14 23:00:00") << "gestern"
                                  << "Gestern";

    const QString new_year = "2025-01-01 00:30:00";
    QTest::newRow("new year, minutes") << new_year << at_plus_one("2024-12-31 23:45:00") << "vor 45 Min."
                                       << "Gestern";
    QTest::newRow("new year, yesterday") << new_year << at_plus_one("2024-12-31 20:00:00") << "gestern"
                                         << "Gestern";
    QTest::newRow("new year, old year") << new_year << at_plus_one("2024-12-30 20:00:00") << "30.12.2024"
                                        << "Montag, 30. Dezember 2024";
}

void TestFormatting::time_ago_and_day_label() {
    QFETCH(QString, now);
    QFETCH(double, time);
    QFETCH(QString, ago);
    QFETCH(QString, day);
    QCOMPARE(UI::time_ago(time, at_plus_one(now)), ago);
    QCOMPARE(UI::day_label(time, at_plus_one(now)), day);
}

// A record without a time shows nothing; the day label has no such guard.
void TestFormatting::time_ago_without_time_is_empty() {
    QCOMPARE(UI::time_ago(0), QString());
    QCOMPARE(UI::time_ago(-5), QString());
    QCOMPARE(UI::day_label(0), "Donnerstag, 1. Januar 1970");
    QCOMPARE(UI::clock(0), "01:00");
    QCOMPARE(UI::time_ago(QDateTime::currentSecsSinceEpoch() - 10), "gerade eben");
    QCOMPARE(UI::day_label(QDateTime::currentSecsSinceEpoch()), "Heute");
}

void TestFormatting::clock_follows_the_offset_of_the_moment_data() {
    QTest::addColumn<QByteArray>("zone");
    QTest::addColumn<double>("time");
    QTest::addColumn<QString>("shown");
    QTest::newRow("padded") << QByteArray("UTC-1") << at_plus_one("2024-03-15 07:05:00") << "07:05";
    QTest::newRow("fraction cut") << QByteArray("UTC-1") << at_plus_one("2024-03-15 23:59:59") + 0.9
                                  << "23:59";
    QTest::newRow("behind UTC") << QByteArray("UTC+5") << 0.0 << "19:00";
    QTest::newRow("half hour") << QByteArray("IST-5:30") << 0.0 << "05:30";
    QTest::newRow("UTC") << QByteArray("UTC0") << 0.0 << "00:00";
}

void TestFormatting::clock_follows_the_offset_of_the_moment() {
    QFETCH(QByteArray, zone);
    QFETCH(double, time);
    QFETCH(QString, shown);
    set_device_zone(zone.constData());
    QCOMPARE(UI::clock(time), shown);
}

void TestFormatting::local_datetime_splits_the_local_time() {
    const UI::LocalDateTime time = UI::local_datetime(at_plus_one("2024-03-15 10:30:59"));
    QCOMPARE(time.year, 2024);
    QCOMPARE(time.month, 3);
    QCOMPARE(time.day, 15);
    QCOMPARE(time.weekday, 5);
    QCOMPARE(time.hour, 10);
    QCOMPARE(time.minute, 30);
    QCOMPARE(UI::local_datetime(at_plus_one("2024-03-17 12:00:00")).weekday, 0);
}

void TestFormatting::join_names_data() {
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QString>("joined");
    QTest::newRow("none") << QStringList{} << "";
    QTest::newRow("one") << QStringList{"Anna"} << "Anna";
    QTest::newRow("two") << QStringList{"Anna", "Bo"} << "Anna und Bo";
    QTest::newRow("three") << QStringList{"Anna", "Bo", "Cem"} << "Anna, Bo und Cem";
    QTest::newRow("four") << QStringList{"Anna", "Bo", "Cem", "Dana"} << "Anna, Bo, Cem und Dana";
}

void TestFormatting::join_names() {
    QFETCH(QStringList, names);
    QFETCH(QString, joined);
    QCOMPARE(UI::join_names(names), joined);
}

// Whole units rounded down, days from two on, minutes rounded up so the last seconds still count.
void TestFormatting::time_left_data() {
    QTest::addColumn<double>("seconds");
    QTest::addColumn<QString>("text");
    constexpr double MINUTE = 60;
    constexpr double HOUR = 3600;
    constexpr double DAY = 86400;
    QTest::newRow("a full week") << 7 * DAY << "Noch 7 Tage";
    QTest::newRow("just under a week") << 7 * DAY - 1 << "Noch 6 Tage";
    QTest::newRow("two days") << 2 * DAY << "Noch 2 Tage";
    QTest::newRow("just under two days") << 2 * DAY - 1 << "Noch 47 Stunden";
    QTest::newRow("a day") << DAY << "Noch 24 Stunden";
    QTest::newRow("five and a half hours") << 5.5 * HOUR << "Noch 5 Stunden";
    QTest::newRow("one hour") << HOUR << "Noch 1 Stunde";
    QTest::newRow("just under an hour") << HOUR - 1 << "Noch 60 Minuten";
    QTest::newRow("two minutes") << 2 * MINUTE << "Noch 2 Minuten";
    QTest::newRow("one minute") << MINUTE << "Noch 1 Minute";
    QTest::newRow("a few seconds") << 5.0 << "Noch 1 Minute";
    QTest::newRow("none") << 0.0 << "Zeit abgelaufen";
    QTest::newRow("past") << -HOUR << "Zeit abgelaufen";
}

void TestFormatting::time_left() {
    QFETCH(double, seconds);
    QFETCH(QString, text);
    QCOMPARE(UI::time_left(seconds), text);
}

QTEST_APPLESS_MAIN(TestFormatting)
#include "test_formatting.moc"
