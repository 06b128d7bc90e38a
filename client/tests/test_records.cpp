// What the app makes of the records the server delivers: chat messages, their times, and which
// notifications concern a match page.
#include <QTest>
#include <ctime>

#include "platform/realtime_socket.h"
#include "services/backend.h"
#include "services/match_calls.h"

// Feeds fixed inputs to three functions that need no Backend object, server or network, and
// compares what they return. Each check is a pair of slots: the _data slot fills a table, and
// QTest runs the slot of the same name once per row. The time check changes the time zone of the
// whole process, so later slots run in the zone of its last row until cleanupTestCase takes the
// setting back. QTest recognises that slot by its name and runs it last, wherever it is declared.
class TestRecords : public QObject {
    Q_OBJECT

  private slots:
    void message_dict_data();
    void message_dict();
    void parse_iso_time_data();
    void parse_iso_time();
    void cleanupTestCase();
    void concerns_match_data();
    void concerns_match();
};

// Only a JSON object with a text entry yields text. Empty content, other JSON and plain words all
// give an empty string, so a malformed message still becomes a ChatMessage.
void TestRecords::message_dict_data() {
    QTest::addColumn<QString>("content");
    QTest::addColumn<QString>("expected");
    QTest::newRow("text") << R"({"text":"Hallo 👋"})"
                          << "Hallo 👋";
    QTest::newRow("empty content") << ""
                                   << "";
    QTest::newRow("array") << R"(["Hallo"])"
                           << "";
    QTest::newRow("not JSON") << "Hallo"
                              << "";
    QTest::newRow("object without text") << R"({"body":"Hallo"})"
                                         << "";
    // A number is turned into its digits instead of counting as missing: 42 becomes "42".
    QTest::newRow("number as text") << R"({"text":42})"
                                    << "42";
}

void TestRecords::message_dict() {
    QFETCH(QString, content);
    QFETCH(QString, expected);
    const ChannelMessage delivered{.message_id = "m1",
                                   .channel_id = "c1",
                                   .sender_id = "u1",
                                   .content = content,
                                   .create_time = "2024-05-01T12:00:00.250Z"};
    const ChatMessage message = Backend::message_dict(delivered);
    QCOMPARE(message.text, expected);
    QCOMPARE(message.id, QString("m1"));
    QCOMPARE(message.channel_id, QString("c1"));
    QCOMPARE(message.sender_id, QString("u1"));
    // 12:00:00.250 UTC on that day in whole seconds since 1970; the quarter second is dropped.
    QCOMPARE(message.time, 1714564800);
}

// The texts are in UTC, so the device's zone must not shift the result. Texts that hold no time
// give 0.
void TestRecords::parse_iso_time_data() {
    QTest::addColumn<QString>("zone");  // the device's time zone
    QTest::addColumn<QString>("text");
    QTest::addColumn<qint64>("expected");
    QTest::newRow("empty") << "UTC"
                           << "" << qint64(0);
    QTest::newRow("no fraction") << "UTC"
                                 << "2024-05-01T12:00:00Z" << qint64(1714564800);
    QTest::newRow("fraction") << "UTC"
                              << "2024-05-01T12:00:00.123456Z" << qint64(1714564800);
    QTest::newRow("ahead of UTC") << "Europe/Berlin"
                                  << "2024-05-01T12:00:00.5Z" << qint64(1714564800);
    QTest::newRow("behind UTC") << "America/New_York"
                                << "2024-05-01T12:00:00Z" << qint64(1714564800);
    // Berlin's clocks jump from 02:00 to 03:00 that night, so 02:30 does not exist there. Code
    // that took the text for local time would go wrong here.
    QTest::newRow("hour skipped locally") << "Europe/Berlin"
                                          << "2024-03-31T02:30:00Z" << qint64(1711852200);
    // New York passes 01:30 twice that night. The fraction .999 also shows that seconds are cut
    // off, not rounded: rounding would give 1730597401.
    QTest::newRow("hour repeated locally") << "America/New_York"
                                           << "2024-11-03T01:30:00.999Z" << qint64(1730597400);
    // Kolkata is 5:30 hours ahead, so a local reading would give -19800 instead of 0.
    QTest::newRow("epoch") << "Asia/Kolkata"
                           << "1970-01-01T00:00:00Z" << qint64(0);
    QTest::newRow("not a time") << "UTC"
                                << "gestern" << qint64(0);
}

void TestRecords::parse_iso_time() {
    QFETCH(QString, zone);
    QFETCH(QString, text);
    QFETCH(qint64, expected);
    qputenv("TZ", zone.toUtf8());
    // Makes the C library take over the zone just set; it has to happen before the parsing below.
    tzset();
    QCOMPARE(Backend::parse_iso_time(text), expected);
}

void TestRecords::cleanupTestCase() {
    qunsetenv("TZ");
    tzset();
}

// Two conditions must both hold: the code is one of the two that change a match page, and the
// content is an object whose matchId is that page's match.
void TestRecords::concerns_match_data() {
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("content");
    QTest::addColumn<bool>("expected");
    const QString this_match = R"({"matchId":"m1"})";
    QTest::newRow("your turn in this match") << Backend::NOTIFY_YOUR_TURN << this_match << true;
    QTest::newRow("this match is over") << Backend::NOTIFY_GAME_OVER << this_match << true;
    QTest::newRow("your turn in another match")
        << Backend::NOTIFY_YOUR_TURN << R"({"matchId":"m2"})" << false;
    QTest::newRow("empty content") << Backend::NOTIFY_YOUR_TURN << "" << false;
    // The right id in an array does not count; it is looked up under matchId.
    QTest::newRow("content not an object") << Backend::NOTIFY_GAME_OVER << R"(["m1"])" << false;
    // For invitations and reminders the code alone decides, even though the id matches.
    QTest::newRow("invitation to this match") << Backend::NOTIFY_INVITE << this_match << false;
    QTest::newRow("reminder for this match") << Backend::NOTIFY_TURN_REMINDER << this_match << false;
}

void TestRecords::concerns_match() {
    QFETCH(int, code);
    QFETCH(QString, content);
    QFETCH(bool, expected);
    QCOMPARE(MatchCalls::concerns_match({.code = code, .content = content}, "m1"), expected);
}

QTEST_GUILESS_MAIN(TestRecords)
#include "test_records.moc"
