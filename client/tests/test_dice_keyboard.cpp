// The dice game with the keyboard alone, against a real tolvani-server: from the home tab into a
// match and through a whole turn by keys sent to the focused widget only, Tab through every control
// in reading order, and the page's keys from wherever the focus is.
#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QTest>
#include <algorithm>

#include "page_texts.h"
#include "scenes/games/dice/dice_history_page.h"
#include "scenes/main/app_shell.h"
#include "server_fixture.h"
#include "signed_in_app.h"
#include "test_users.h"

namespace {

constexpr int WAIT_MS = 15000;

QString name_of(QWidget* widget) {
    return widget ? QAccessible::queryAccessibleInterface(widget)->text(QAccessible::Name) : QString();
}

QString focus_name() {
    return name_of(QApplication::focusWidget());
}

// A control's name up to its details: "Einser: 4 möglich" and "Würfeln, noch 2 Würfe" are "Einser"
// and "Würfeln".
QString control_of(const QString& name) {
    return name.section(':', 0, 0).section(',', 0, 0);
}

// Keys go to the focused widget only, as a keyboard's do.
void press(int key) {
    QWidget* focus = QApplication::focusWidget();
    if (!focus) {
        qFatal("nothing has the focus");
    }
    QTest::keyClick(focus, Qt::Key(key));
    QCoreApplication::processEvents();
}

// The controls that Tab reaches from where the focus is, once round.
QStringList tab_round() {
    QStringList names;
    QWidget* start = QApplication::focusWidget();
    for (int step = 0; step < 100; ++step) {
        press(Qt::Key_Tab);
        if (QApplication::focusWidget() == start || names.contains(focus_name())) {
            break;
        }
        names.append(control_of(focus_name()));
    }
    return names;
}

// Presses Tab until the focused control's name starts with the given words.
[[nodiscard]] bool tab_to(const QString& name) {
    for (int step = 0; step < 100; ++step) {
        if (focus_name().startsWith(name)) {
            return true;
        }
        press(Qt::Key_Tab);
    }
    return false;
}

// Whether a shown control under root has a name with that beginning and end.
bool has_control(QWidget* root, const QString& start, const QString& end) {
    const QList<QAbstractButton*> buttons = root->findChildren<QAbstractButton*>();
    return std::any_of(buttons.begin(), buttons.end(), [&](QAbstractButton* button) {
        const QString name = name_of(button);
        return button->isVisible() && name.startsWith(start) && name.endsWith(end);
    });
}

// Whether root shows the text, as a label, a button or in a row.
bool shows(QWidget* root, const QString& text) {
    return page_texts(root).join('\n').contains(text);
}

}  // namespace

class TestDiceKeyboard : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase();
    void a_whole_turn_from_the_home_tab_with_keys_only();
    void a_finished_match_by_tab();

  private:
    ServerFixture _server;
};

void TestDiceKeyboard::initTestCase() {
    if (!ServerFixture::built()) {
        QSKIP("tolvani-server is not built");
    }
    QVERIFY(_server.start());
}

void TestDiceKeyboard::a_whole_turn_from_the_home_tab_with_keys_only() {
    SignedInApp app(_server.config_path());
    test_users::User anna(_server.config_path(), "Anna");
    test_users::befriend(app.backend(), anna.backend());
    test_users::create_match(app.backend(), {anna.id()});
    QVERIFY(QTest::qWaitForWindowActive(&app.window()));
    AppShell* shell = app.shell();
    shell->show_tab(AppShell::TAB_HOME);
    QTRY_VERIFY_WITH_TIMEOUT(shows(shell, "Dice · Anna"), WAIT_MS);

    // Into the match: the page keeps the focus, where Space and Enter play rather than leave.
    QVERIFY(tab_to("Dice · Anna"));
    press(Qt::Key_Return);
    QCOMPARE(shell->stack().size(), 1);
    QWidget* page = shell->stack().last();
    QTRY_COMPARE(QApplication::focusWidget(), page);
    QVERIFY(
        QAccessible::queryAccessibleInterface(page)->text(QAccessible::Description).contains("Leertaste"));
    QTRY_VERIFY_WITH_TIMEOUT(shows(page, "Würfeln"), WAIT_MS);
    press(Qt::Key_Space);
    QTRY_VERIFY_WITH_TIMEOUT(shows(page, "Würfeln (2)") && QApplication::focusWidget() == page, WAIT_MS);

    // Every control in reading order: the header, the sheet line by line, the tray; "Eintragen"
    // once a row is picked.
    press(Qt::Key_Down);
    const QStringList controls = tab_round();
    QCOMPARE(controls.mid(0, controls.size() - 1),
             (QStringList{"Zurück",       "Verlauf",  "Menü",        "Einser", "Dreierpasch",   "Zweier",
                          "Viererpasch",  "Dreier",   "Full House",  "Vierer", "Kleine Straße", "Fünfer",
                          "Große Straße", "Sechser",  "Fünferpasch", "Chance", "Würfel 1",      "Würfel 2",
                          "Würfel 3",     "Würfel 4", "Würfel 5",    "Würfeln"}));
    QVERIFY2(controls.last().endsWith("eintragen als Einser"), qPrintable(controls.last()));

    // The page's keys work on a focused die, a focused row and a focused button alike, and the
    // focus stays where it was across the renderings they cause.
    QVERIFY(tab_to("Würfel 2"));
    press(Qt::Key_1);
    QVERIFY(has_control(page, "Würfel 1: ", ", gehalten"));
    QVERIFY(focus_name().startsWith("Würfel 2"));
    QVERIFY(app.save_screenshot(SCREENSHOT_DIR, "dice_keyboard_die_focused.png"));
    QVERIFY(tab_to("Chance"));
    press(Qt::Key_Up);
    QVERIFY2(focus_name().startsWith("Fünferpasch") && focus_name().endsWith(", ausgewählt"),
             qPrintable(focus_name()));
    QVERIFY(app.save_screenshot(SCREENSHOT_DIR, "dice_keyboard_row_focused.png"));
    QVERIFY(tab_to("Würfeln"));
    press(Qt::Key_Space);
    QTRY_VERIFY_WITH_TIMEOUT(shows(page, "Würfeln (1)") && focus_name().startsWith("Würfeln"), WAIT_MS);
    press(Qt::Key_Down);
    QVERIFY(tab_to("Einser"));
    QVERIFY2(focus_name().endsWith(", ausgewählt"), qPrintable(focus_name()));
    press(Qt::Key_Return);
    QTRY_VERIFY_WITH_TIMEOUT(shows(page, "Anna ist dran"), WAIT_MS);
    QCOMPARE(QApplication::focusWidget(), page);
    QVERIFY(has_control(page, "Einser: ", " eingetragen"));
}

// The result card's rematch and the header's history are reached by Tab, and Enter opens the history.
void TestDiceKeyboard::a_finished_match_by_tab() {
    SignedInApp app(_server.config_path());
    QVERIFY(QTest::qWaitForWindowActive(&app.window()));
    const QString match_id = test_users::create_match(app.backend(), {});
    test_users::play_to_end({&app.backend()}, match_id);
    app.shell()->open_match(match_id, "dice");
    QWidget* page = app.shell()->stack().last();
    QTRY_VERIFY_WITH_TIMEOUT(shows(page, "Nochmal spielen"), WAIT_MS);
    page->setFocus();
    QCOMPARE(tab_round(), (QStringList{"Zurück", "Verlauf", "Nochmal spielen"}));
    QVERIFY(tab_to("Verlauf"));
    press(Qt::Key_Return);
    QVERIFY(qobject_cast<DiceHistoryPage*>(app.shell()->stack().last()));
}

QTEST_MAIN(TestDiceKeyboard)
#include "test_dice_keyboard.moc"
