// Which server.cfg the app reads: the user's own, the system-wide one, or the one beside the program.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "platform/server_config_location.h"

// The user's configuration folder, two system-wide folders in $XDG_CONFIG_DIRS order, and the
// program's folder.
const QStringList PLACES = {"user", "system", "second-system", "program"};

// Each row lists the places that hold a server.cfg and names the one that must win. The folders
// are built in a temporary directory, and the environment points there, so the configuration of
// the machine running the test has no influence.
class TestServerConfigLocation : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase() { QCoreApplication::setApplicationName("Tolvani"); }

    void finds_the_first_place_that_has_one_data() {
        QTest::addColumn<QStringList>("present");
        QTest::addColumn<QString>("expected");
        QTest::newRow("all") << PLACES << "user";
        QTest::newRow("system-wide and beside")
            << QStringList{"system", "second-system", "program"} << "system";
        QTest::newRow("later system-wide folder")
            << QStringList{"second-system", "program"} << "second-system";
        QTest::newRow("beside the program only") << QStringList{"program"} << "program";
        // Without a file anywhere the result is still a path, although nothing exists there.
        QTest::newRow("none: beside the program") << QStringList{} << "program";
    }
    void finds_the_first_place_that_has_one() {
        QFETCH(QStringList, present);
        QFETCH(QString, expected);
        QTemporaryDir root;
        const auto folder = [&](const QString& place) {
            // The program's folder holds server.cfg directly, the others in a subfolder named like
            // the application.
            return place == "program" ? root.filePath(place) : root.filePath(place + "/Tolvani");
        };
        // All folders exist in each row, so a folder without the file must be passed over.
        for (const QString& place : PLACES) {
            QVERIFY(QDir().mkpath(folder(place)));
        }
        for (const QString& place : present) {
            QFile file(folder(place) + "/server.cfg");
            // Opening creates an empty file, which is enough: existence decides, not content.
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        qputenv("XDG_CONFIG_HOME", root.filePath("user").toUtf8());
        // The list is separated by colons and its order is the order of precedence.
        qputenv("XDG_CONFIG_DIRS", (root.filePath("system") + ":" + root.filePath("second-system")).toUtf8());

        QCOMPARE(server_config_location(root.filePath("program")), folder(expected) + "/server.cfg");
    }
};

QTEST_GUILESS_MAIN(TestServerConfigLocation)
#include "test_server_config_location.moc"
