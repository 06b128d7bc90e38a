// The appearance setting and the look it switches.
#include <QApplication>
#include <QFile>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "services/settings.h"
#include "test_device.h"
#include "ui/app_look.h"
#include "ui/palette.h"

namespace {

// Checks that the stored appearance and the device's dark mode together decide one dark flag, and
// that this flag reaches the palette, the style sheet and newly made widgets. The Settings tests
// build a TestDevice and a Settings on a temporary folder, with AppLook::apply passed in as the
// function that switches the look. Palette::dark and the application's style sheet are global and
// outlive a test, so a test that depends on the look before it must set that look itself. The last
// tests use Palette directly.
const QColor LIGHT_BACKGROUND(0xf1efe8);
const QColor DARK_BACKGROUND(0x1a1a18);

QString stored_appearance(const QTemporaryDir& dir) {
    return QSettings(dir.filePath("settings.cfg"), QSettings::IniFormat)
        .value("display/appearance")
        .toString();
}

bool sheet_is_dark() {
    return qApp->styleSheet().contains(DARK_BACKGROUND.name());
}

// The colour a new widget is drawn on.
QColor window_colour() {
    QWidget widget;
    // The widget is not shown, so nothing has polished it yet; without this call its palette would
    // lack what the style sheet sets.
    widget.ensurePolished();
    return widget.palette().color(QPalette::Window);
}

}  // namespace

class TestSettings : public QObject {
    Q_OBJECT

  private slots:
    void start_up_data();
    void start_up();
    void choosing_the_current_value_does_nothing();
    void choosing_writes_the_file_and_keeps_other_keys();
    void sounds_are_on_until_turned_off_and_stay_so();
    void return_to_foreground_data();
    void return_to_foreground();
    void palette_switches_roles_not_fixed_colours();
    void accent_is_stable_data();
    void accent_is_stable();
};

// The expected flag follows the file if it says light or dark. Otherwise the device decides, and a
// device without dark-mode support counts as light even when it reports dark.
void TestSettings::start_up_data() {
    QTest::addColumn<QString>("file");  // content of settings.cfg; "-" for no file
    QTest::addColumn<bool>("supported");
    QTest::addColumn<bool>("device_dark");
    QTest::addColumn<QString>("appearance");
    QTest::addColumn<bool>("dark");
    QTest::newRow("no file, light device") << "-" << true << false << "system" << false;
    QTest::newRow("no file, dark device") << "-" << true << true << "system" << true;
    QTest::newRow("no file, no dark-mode support") << "-" << false << true << "system" << false;
    QTest::newRow("dark on a light device") << "[display]\nappearance=dark\n"
                                            << true << false << "dark" << true;
    QTest::newRow("light on a dark device") << "[display]\nappearance=light\n"
                                            << true << true << "light" << false;
    QTest::newRow("another word") << "[display]\nappearance=sepia\n" << true << true << "system" << true;
    QTest::newRow("empty value") << "[display]\nappearance=\n" << true << false << "system" << false;
    QTest::newRow("no key") << "[other]\nx=1\n" << true << true << "system" << true;
    QTest::newRow("not an INI file") << "\x01\x02 garbage [[[\n" << true << false << "system" << false;
}

void TestSettings::start_up() {
    QFETCH(QString, file);
    QFETCH(bool, supported);
    QFETCH(bool, device_dark);
    QFETCH(QString, appearance);
    QFETCH(bool, dark);
    QTemporaryDir dir;
    // "-" leaves the folder empty. For other rows the end of the block closes the file, so its
    // content is on disk before Settings is built.
    if (file != "-") {
        QFile out(dir.filePath("settings.cfg"));
        out.open(QIODevice::WriteOnly);
        out.write(file.toUtf8());
    }
    TestDevice device;
    device.dark_mode_supported = supported;
    device.dark_mode = device_dark;
    Palette::apply(!dark);  // the opposite, so start-up has to change it

    Settings settings(device, dir.path(), &AppLook::apply);
    QSignalSpy changed(&settings, &Settings::appearance_changed);
    QCOMPARE(settings.appearance(), appearance);
    QCOMPARE(settings.is_dark(), dark);
    QCOMPARE(Palette::dark, dark);
    QCOMPARE(sheet_is_dark(), dark);
    QCOMPARE(window_colour(), dark ? DARK_BACKGROUND : LIGHT_BACKGROUND);
    // Nothing listens while the constructor runs; an event of start-up reaches the screens only
    // later: from what start-up left queued, or when the new window first gains the focus.
    QCoreApplication::processEvents();
    // The device's dark mode is the same as when Settings was built, so this return to the app
    // must not count as a change.
    emit device.focus_gained();
    QCOMPARE(changed.count(), 0);
    // Start-up never writes: a missing file stays missing, an invalid value stays.
    QCOMPARE(QFile::exists(dir.filePath("settings.cfg")), file != "-");
    if (file.contains("sepia")) {
        QCOMPARE(stored_appearance(dir), QString("sepia"));
    }
}

void TestSettings::choosing_the_current_value_does_nothing() {
    QTemporaryDir dir;
    TestDevice device;
    Settings settings(device, dir.path(), &AppLook::apply);
    QSignalSpy changed(&settings, &Settings::appearance_changed);
    // With no file the appearance is already "system", so this changes nothing; "sepia" is not an
    // accepted word and is dropped.
    settings.set_appearance("system");
    settings.set_appearance("sepia");
    QCOMPARE(settings.appearance(), QString("system"));
    QVERIFY(!QFile::exists(dir.filePath("settings.cfg")));
    QCOMPARE(changed.count(), 0);
}

void TestSettings::choosing_writes_the_file_and_keeps_other_keys() {
    QTemporaryDir dir;
    {
        // The inner block destroys this object before Settings is built, which writes its pending
        // values to the file.
        QSettings file(dir.filePath("settings.cfg"), QSettings::IniFormat);
        file.setValue("display/scale", "2");
        file.setValue("sound/volume", "7");
    }
    TestDevice device;
    device.dark_mode = true;
    Settings settings(device, dir.path(), &AppLook::apply);
    QSignalSpy changed(&settings, &Settings::appearance_changed);

    settings.set_appearance("dark");  // already dark through the device: written, no event
    QCOMPARE(stored_appearance(dir), QString("dark"));
    QCOMPARE(changed.count(), 0);

    // Now the look itself turns from dark to light. The spy is not cleared in between, so a total
    // of 1 also shows that the choice of "dark" added nothing later.
    settings.set_appearance("light");
    QCOMPARE(stored_appearance(dir), QString("light"));
    QCOMPARE(changed.count(), 1);
    QVERIFY(!Palette::dark);
    QVERIFY(!sheet_is_dark());
    QCOMPARE(window_colour(), LIGHT_BACKGROUND);

    const QSettings file(dir.filePath("settings.cfg"), QSettings::IniFormat);
    QCOMPARE(file.value("display/scale").toString(), QString("2"));
    QCOMPARE(file.value("sound/volume").toString(), QString("7"));
}

// Kept beside the appearance, which the switch leaves as it was.
void TestSettings::sounds_are_on_until_turned_off_and_stay_so() {
    QTemporaryDir dir;
    TestDevice device;
    {
        // The block ends this object before the next Settings opens the same folder, much like a
        // restart of the app: the second one can know both values only from what was stored.
        Settings first(device, dir.path(), &AppLook::apply);
        QVERIFY(first.sounds());
        first.set_appearance("dark");
        first.set_sounds(false);
    }
    Settings again(device, dir.path(), &AppLook::apply);
    QVERIFY(!again.sounds());
    QCOMPARE(again.appearance(), QString("dark"));
    again.set_sounds(true);
    QVERIFY(Settings(device, dir.path(), &AppLook::apply).sounds());
}

// The events column is the total over two returns to the app, the first of which finds the
// device's dark mode flipped. Only "system" follows the device, so it gives 1 and the fixed
// choices give 0.
void TestSettings::return_to_foreground_data() {
    QTest::addColumn<QString>("appearance");
    QTest::addColumn<bool>("by_resume");
    QTest::addColumn<int>("events");
    QTest::newRow("system, focus") << "system" << false << 1;
    QTest::newRow("system, resume") << "system" << true << 1;
    QTest::newRow("light ignores the device") << "light" << false << 0;
    QTest::newRow("dark ignores the device") << "dark" << true << 0;
}

void TestSettings::return_to_foreground() {
    QFETCH(QString, appearance);
    QFETCH(bool, by_resume);
    QFETCH(int, events);
    QTemporaryDir dir;
    TestDevice device;
    Settings settings(device, dir.path(), &AppLook::apply);
    // For "dark" this goes through "light" first, so that the next line makes a real change. For
    // the other rows both calls pass the same word.
    settings.set_appearance(appearance == "dark" ? "light" : appearance);
    settings.set_appearance(appearance);
    const bool dark_before = Palette::dark;
    QSignalSpy changed(&settings, &Settings::appearance_changed);

    // The opposite of the current look makes the device disagree in each row. Under "dark", for
    // example, dark_before is true and the device goes light, yet the look has to stay dark.
    device.dark_mode = !dark_before;  // changed while the app was away
    emit(by_resume ? device.resumed() : device.focus_gained());
    emit device.focus_gained();  // a second return without a change
    QCOMPARE(changed.count(), events);
    QCOMPARE(Palette::dark, events ? !dark_before : dark_before);
}

// Roles change their value with the look, named colours keep theirs: after apply(true) PRIMARY is
// 0x22b083 while GREEN is still 0x1d9e75, and after apply(false) the two are equal.
void TestSettings::palette_switches_roles_not_fixed_colours() {
    Palette::apply(true);
    QCOMPARE(Palette::PRIMARY, QColor(0x22b083));
    QCOMPARE(Palette::LOGIN_BACKGROUND, QColor(0x1a1a18));
    QCOMPARE(Palette::GREEN, QColor(0x1d9e75));
    QCOMPARE(Palette::CREAM, QColor(0xf1efe8));
    // A role named in DARK alone would have no light value to go back to. LIGHT may hold further
    // names.
    for (const auto& [name, colour] : Palette::DARK.asKeyValueRange()) {
        QVERIFY2(Palette::LIGHT.contains(name), qPrintable(name));
    }
    Palette::apply(false);
    QCOMPARE(Palette::PRIMARY, Palette::GREEN);
    QCOMPARE(Palette::BACKGROUND, Palette::CREAM);
    QCOMPARE(Palette::LOGIN_BACKGROUND, QColor(0x2c2c2a));
    QCOMPARE(Palette::ACCENTS,
             QList<QColor>({Palette::ORANGE, Palette::GREEN, Palette::RED, Palette::PURPLE}));
}

void TestSettings::accent_is_stable_data() {
    // Pinned, so that a change of the hash (which would recolour every user) shows here.
    QTest::addColumn<QString>("id");
    QTest::addColumn<QColor>("accent");
    // Together the rows reach each of the four colours in Palette::ACCENTS; the last one adds an
    // id outside ASCII.
    QTest::newRow("anna") << "anna" << Palette::ORANGE;
    QTest::newRow("a") << "a" << Palette::GREEN;
    QTest::newRow("uuid") << "6f1c2a52-0a7e-4d7f-9a53-2c1f0c3e9b11" << Palette::RED;
    QTest::newRow("ben") << "ben" << Palette::PURPLE;
    QTest::newRow("umlaut") << "jürgen" << Palette::GREEN;
}

void TestSettings::accent_is_stable() {
    QFETCH(QString, id);
    QFETCH(QColor, accent);
    QCOMPARE(Palette::accent_for(id), accent);
}

QTEST_MAIN(TestSettings)
#include "test_settings.moc"
