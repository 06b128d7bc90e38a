// The style sheets: what build makes, what is committed, how Qt draws the button states, and
// the build_theme tool.
#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include "ui/palette.h"
#include "ui/theme_builder.h"

namespace {

// The palette is shared, program-wide state and the sheet is built from whatever it holds, so it
// is switched before the build and put back to light after it. A caller that needs the dark
// colours afterwards has to apply them again, as button_states does.
QString built(bool dark) {
    Palette::apply(dark);
    const QString sheet = ThemeBuilder::build();
    Palette::apply(false);
    return sheet;
}

// A file that cannot be opened reads as an empty string, so a missing sheet shows up as a failed
// comparison with the built text.
QString read(const QString& path) {
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return QString::fromUtf8(file.readAll());
}

// Lays a translucent fill over an opaque ground, channel by channel, weighted by the fill's alpha.
// With alpha 0.45, a channel of 0 over 255 gives 0 * 0.45 + 255 * 0.55 = 140.25, rounded to 140.
// Alpha 1 gives the fill itself, alpha 0 the ground.
QColor over(const QColor& fill, const QColor& background) {
    const double a = fill.alphaF();
    const auto mix = [a](int top, int bottom) { return qRound(top * a + bottom * (1 - a)); };
    return QColor(mix(fill.red(), background.red()), mix(fill.green(), background.green()),
                  mix(fill.blue(), background.blue()));
}

// Multiplies the alpha instead of setting it, so a colour that is already translucent gets fainter
// still. The colour comes in by value, which leaves the palette's entry as it was.
QColor faded(QColor colour, double opacity) {
    colour.setAlphaF(colour.alphaF() * opacity);
    return colour;
}

// One step of difference per channel is allowed, because the painter and over() may round a blend
// differently. Alpha is not compared.
bool close_to(const QColor& a, const QColor& b) {
    return qAbs(a.red() - b.red()) <= 1 && qAbs(a.green() - b.green()) <= 1 && qAbs(a.blue() - b.blue()) <= 1;
}

}  // namespace

class TestTheme : public QObject {
    Q_OBJECT

  private slots:
    void committed_sheets_equal_build();
    void dark_differs_only_in_colours();
    void button_states_data();
    void button_states();
    void build_theme_exit_status_data();
    void build_theme_exit_status();
};

void TestTheme::committed_sheets_equal_build() {
    // The first pair reads the sheets compiled into the program as resources, the second the files
    // in the source tree. After a palette or builder change both have to follow, or the app would
    // ship with a sheet that no longer matches the code.
    QCOMPARE(read(":/ui/theme_light.qss"), built(false));
    QCOMPARE(read(":/ui/theme_dark.qss"), built(true));
    QCOMPARE(read(UI_SOURCE_DIR "/theme_light.qss"), built(false));
    QCOMPARE(read(UI_SOURCE_DIR "/theme_dark.qss"), built(true));
    // built(true) ran last, so this also checks that built() leaves the palette light.
    QVERIFY(!Palette::dark);
}

void TestTheme::dark_differs_only_in_colours() {
    // Matches six lowercase hex digits, rgba(...) and the word transparent. A colour written in
    // another way, such as a name or uppercase hex, is not masked and would have to be the same in
    // both sheets.
    const QRegularExpression colour(R"(#[0-9a-f]{6}|rgba\([^)]*\)|transparent)");
    QString light = built(false);
    QString dark = built(true);
    // Without this, two identical sheets would pass the masked comparison below, although the dark
    // palette had no effect.
    QVERIFY(light != dark);
    // Each colour becomes the same "C", so a hex value in one sheet may stand against an rgba() in
    // the other; a size, selector or rule that differs still fails.
    QCOMPARE(light.replace(colour, "C"), dark.replace(colour, "C"));
}

void TestTheme::button_states_data() {
    QTest::addColumn<QString>("variant");
    QTest::addColumn<QString>("state");
    QTest::addColumn<bool>("dark");
    QTest::addColumn<QColor>("fill");  // drawn over the page background

    // The rows copy the colours at the moment they are added, so the palette has to be in the
    // appearance a row tests while that row is written.
    Palette::apply(false);
    // An empty variant sets no property on the button: a plain QPushButton has to look the same as
    // one with the variant "Button", which the next row uses.
    QTest::newRow("Button, resting") << ""
                                     << "rest" << false << Palette::PRIMARY;
    QTest::newRow("Button, hovered") << "Button"
                                     << "hover" << false << QColor(0x2fa680);
    QTest::newRow("Button, pressed") << ""
                                     << "pressed" << false << Palette::PRIMARY_DARK;
    QTest::newRow("Button, disabled") << ""
                                      << "disabled" << false << faded(Palette::PRIMARY, 0.45);
    QTest::newRow("SecondaryButton, pressed") << "SecondaryButton"
                                              << "pressed" << false << QColor(0xcfe1d9);
    QTest::newRow("FlatButton, hovered") << "FlatButton"
                                         << "hover" << false << faded(Palette::PRIMARY_SOFT, 0.6);
    // A transparent fill means the page background has to show through unchanged.
    QTest::newRow("FlatButton, disabled") << "FlatButton"
                                          << "disabled" << false << QColor(Qt::transparent);
    QTest::newRow("IconButton, hovered") << "IconButton"
                                         << "hover" << false << faded(Palette::SURFACE_PRESSED, 0.6);
    QTest::newRow("NavButton, resting") << "NavButton"
                                        << "rest" << false << QColor(Qt::transparent);
    QTest::newRow("NavButton, hovered") << "NavButton"
                                        << "hover" << false << faded(Palette::SURFACE_HOVER, 0.6);
    QTest::newRow("NavButton, selected") << "NavButton"
                                         << "checked" << false << Palette::PRIMARY_SOFT;
    // Both states apply at once here, and the selected fill has to win over the hover fill; the
    // row for a hovered and pressed RowButton checks the same for the pressed one.
    QTest::newRow("NavButton, selected, hovered") << "NavButton"
                                                  << "hover checked" << false << Palette::PRIMARY_SOFT;
    QTest::newRow("RowButton, hovered") << "RowButton"
                                        << "hover" << false << Palette::SURFACE_HOVER;
    QTest::newRow("RowButton, pressed") << "RowButton"
                                        << "pressed" << false << Palette::PRIMARY_SOFT;
    QTest::newRow("RowButton, hovered, pressed") << "RowButton"
                                                 << "hover pressed" << false << Palette::PRIMARY_SOFT;
    // From here on the same palette names stand for their dark values.
    Palette::apply(true);
    QTest::newRow("dark: DangerButton, resting") << "DangerButton"
                                                 << "rest" << true << Palette::DANGER_SOFT;
    QTest::newRow("dark: IconButton, disabled") << "IconButton"
                                                << "disabled" << true << QColor(Qt::transparent);
    QTest::newRow("dark: FlatButton, disabled") << "FlatButton"
                                                << "disabled" << true << QColor(Qt::transparent);
    QTest::newRow("dark: NavButton, selected") << "NavButton"
                                               << "checked" << true << Palette::PRIMARY_SOFT;
    QTest::newRow("dark: RowButton, pressed") << "RowButton"
                                              << "pressed" << true << Palette::PRIMARY_SOFT;
    Palette::apply(false);
}

void TestTheme::button_states() {
    QFETCH(QString, variant);
    QFETCH(QString, state);
    QFETCH(bool, dark);
    QFETCH(QColor, fill);
    // The order matters: built() ends by switching the palette to light, so the row's appearance
    // is applied after it. It has to hold until Palette::BACKGROUND is read for the expected
    // colour.
    qApp->setStyleSheet(built(dark));
    Palette::apply(dark);

    QWidget page;
    page.setProperty("variant", "Page");
    page.setAttribute(Qt::WA_StyledBackground);
    auto* button = new QPushButton;
    if (!variant.isEmpty()) {
        button->setProperty("variant", variant);
    }
    // A button that is not checkable ignores setChecked, so this comes first.
    button->setCheckable(state.contains("checked"));
    button->setChecked(state.contains("checked"));
    // Sets the pressed look without a mouse press, so it can be combined with a real hover.
    button->setDown(state.contains("pressed"));
    button->setEnabled(state != "disabled");
    auto* layout = new QVBoxLayout(&page);
    layout->setContentsMargins(40, 40, 40, 40);
    layout->addWidget(button, 0, Qt::AlignLeft);
    page.resize(400, 300);
    page.show();
    if (state.contains("hover")) {
        // The hover state needs the pointer to be over the button, and the enter event may arrive
        // later, hence the wait.
        QTest::mouseMove(button, QPoint(2, 2));
        QTRY_VERIFY(button->underMouse());
    }

    const QImage shot = page.grab().toImage();
    // The button has no text, so a point 20 pixels in and halfway down lies on the bare fill, away
    // from the edge and the corners.
    const QPoint inside = button->geometry().topLeft() + QPoint(20, button->height() / 2);
    const QColor expected = over(fill, Palette::BACKGROUND);
    const QColor drawn = shot.pixelColor(inside);
    // Reset before the check, since a failing QVERIFY2 returns at once and would leave the palette
    // dark for the next row.
    Palette::apply(false);
    QVERIFY2(close_to(drawn, expected), qPrintable(drawn.name() + " instead of " + expected.name()));
}

void TestTheme::build_theme_exit_status_data() {
    QTest::addColumn<QStringList>("blocked");  // sheets that cannot be stored
    QTest::addColumn<bool>("read_only");
    QTest::newRow("both stored") << QStringList() << false;
    QTest::newRow("light fails") << QStringList{"theme_light.qss"} << false;
    QTest::newRow("dark fails") << QStringList{"theme_dark.qss"} << false;
    QTest::newRow("both fail") << QStringList{"theme_light.qss", "theme_dark.qss"} << false;
    QTest::newRow("read-only folder") << QStringList{"theme_light.qss", "theme_dark.qss"} << true;
}

void TestTheme::build_theme_exit_status() {
    QFETCH(QStringList, blocked);
    QFETCH(bool, read_only);
    // Root may write despite the missing permission, so the sheets would be stored and the row
    // would fail for no fault of the tool.
    if (read_only && geteuid() == 0) {
        QSKIP("root writes into read-only folders");
    }
    QTemporaryDir dir;
    // A folder where the sheet should go: storing it fails, as root too.
    for (const QString& name : blocked) {
        if (!read_only) {
            QDir(dir.path()).mkdir(name);
        }
    }
    // The folder can still be entered and listed, but no file can be created in it.
    if (read_only) {
        QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::ExeOwner);
    }
    QProcess tool;
    tool.start(BUILD_THEME_PATH, {dir.path()});
    QVERIFY(tool.waitForFinished());
    // Given back before the checks, which may return early: the temporary folder can only be
    // removed with its contents when it is writable.
    QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    const QString out = QString::fromUtf8(tool.readAllStandardOutput());
    const QString err = QString::fromUtf8(tool.readAllStandardError());
    // One sheet that could not be stored is enough for a failing status, and with none blocked the
    // status has to be 0.
    QCOMPARE(tool.exitCode() != 0, !blocked.isEmpty());
    // Each sheet is judged by itself: in the row "light fails" the dark sheet still has to be
    // reported as written and hold the built text, so the tool may not stop at the first failure.
    for (const bool dark : {false, true}) {
        const QString name = dark ? "theme_dark.qss" : "theme_light.qss";
        const QString path = dir.filePath(name);
        if (blocked.contains(name)) {
            QVERIFY2(err.contains(path + " konnte nicht gespeichert werden: "), qPrintable(err));
        } else {
            QVERIFY2(out.contains(path + " geschrieben\n"), qPrintable(out));
            QCOMPARE(read(path), built(dark));
        }
    }
}

QTEST_MAIN(TestTheme)
#include "test_theme.moc"
