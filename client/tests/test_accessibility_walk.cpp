// A screen reader walking every screen's accessibility tree while it changes, against a real
// tolvani-server: every tab while its lists load, a friend's page, the chat while messages arrive,
// the rolls and scores of a duel with the other player's moves arriving live, the result and the
// history. A fault in what the tree answers crashes
// the walk; the test runs with glibc's fill of fresh and freed memory and without its per-thread
// cache, so that a read past the end of a list meets that fill rather than a pointer still valid.
#include <QLayout>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <algorithm>

#include "kit_support.h"
#include "scenes/games/dice/dice_history_page.h"
#include "scenes/games/dice/die_button.h"
#include "scenes/games/dice/sheet_row.h"
#include "scenes/main/app_shell.h"
#include "screen_reader.h"
#include "server_fixture.h"
#include "signed_in_app.h"
#include "test_users.h"
#include "ui/scroll_area_accessible.h"
#include "ui/ui.h"

using kit_support::tap;

namespace {

constexpr int WAIT_MS = 15000;
// Each screen is read several times over while it settles.
constexpr int ROUNDS_PER_SCREEN = 20;

QAbstractButton* button_named(QWidget* root, const QString& name) {
    for (QAbstractButton* button : root->findChildren<QAbstractButton*>()) {
        if (button->accessibleName() == name && button->isVisible()) {
            return button;
        }
    }
    return nullptr;
}

QPushButton* roll_button(QWidget* page) {
    for (QPushButton* button : page->findChildren<QPushButton*>()) {
        if (button->text().startsWith("Würfeln")) {
            return button;
        }
    }
    qFatal("the dice page has no roll button");
}

SheetRow* first_selectable_row(QWidget* page) {
    for (SheetRow* row : page->findChildren<SheetRow*>()) {
        if (row->selectable() && row->isVisible()) {
            return row;
        }
    }
    return nullptr;
}

// Lets the reader go through the current screen several times.
[[nodiscard]] bool read_for_a_while(ScreenReader& reader) {
    const int target = reader.rounds() + ROUNDS_PER_SCREEN;
    return QTest::qWaitFor([&] { return reader.rounds() >= target; }, WAIT_MS);
}

// Waits until the roll button reads as given and may be pressed.
[[nodiscard]] bool wait_for_roll_button(QWidget* page, const QString& text) {
    return QTest::qWaitFor(
        [&] {
            QPushButton* roll = roll_button(page);
            return roll->isVisible() && roll->isEnabled() && roll->text() == text;
        },
        WAIT_MS);
}

}  // namespace

class TestAccessibilityWalk : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase();
    void a_scroll_area_keeps_its_parts_while_its_bar_comes_and_goes();
    void a_reader_walks_every_screen_while_it_changes();

  private:
    void _play_my_turn(QWidget* page);

    ServerFixture _server;
};

void TestAccessibilityWalk::initTestCase() {
    if (!ServerFixture::built()) {
        QSKIP("tolvani-server is not built");
    }
    QVERIFY(_server.start());
}

// The viewport and both bars' holders, the hidden horizontal one too; past them there is nothing.
void TestAccessibilityWalk::a_scroll_area_keeps_its_parts_while_its_bar_comes_and_goes() {
    ScrollAreaAccessible::install();
    QWidget window;
    window.resize(400, 300);
    QWidget* list = UI::scroll_list(&window);
    auto* filler = new QWidget;
    filler->setFixedHeight(1000);
    list->layout()->addWidget(filler);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    auto* area = window.findChild<QScrollArea*>();
    QAccessibleInterface* reader_view = QAccessible::queryAccessibleInterface(area);
    QTRY_VERIFY(area->verticalScrollBar()->isVisible());
    QCOMPARE(reader_view->childCount(), 3);
    QCOMPARE(reader_view->child(2)->object(), area->verticalScrollBar()->parentWidget());
    QVERIFY(!reader_view->child(2)->state().invisible);

    filler->setFixedHeight(10);
    QTRY_VERIFY(!area->verticalScrollBar()->isVisible());
    QCOMPARE(reader_view->childCount(), 3);
    QVERIFY(reader_view->child(2)->state().invisible);
    QCOMPARE(reader_view->indexOfChild(reader_view->child(0)), 0);
    QCOMPARE(reader_view->child(0)->object(), area->viewport());
    QCOMPARE(reader_view->child(3), nullptr);
    QCOMPARE(reader_view->child(-1), nullptr);
}

// Two rolls with a die held in between, then the first row the dice may fill.
void TestAccessibilityWalk::_play_my_turn(QWidget* page) {
    QVERIFY(wait_for_roll_button(page, "Würfeln"));
    tap(roll_button(page));
    QVERIFY(wait_for_roll_button(page, "Würfeln (2)"));
    tap(page->findChild<DieButton*>());
    tap(roll_button(page));
    QVERIFY(wait_for_roll_button(page, "Würfeln (1)"));
    // A pick renders the sheet anew, so the row is looked up again.
    QVERIFY(app_support::tap_in_view(first_selectable_row(page)));
    QVERIFY(QTest::qWaitFor(
        [&] {
            SheetRow* row = first_selectable_row(page);
            return row && row->selected();
        },
        WAIT_MS));
    QVERIFY(app_support::tap_in_view(first_selectable_row(page)));
    QVERIFY(QTest::qWaitFor([&] { return !roll_button(page)->isVisible(); }, WAIT_MS));
}

void TestAccessibilityWalk::a_reader_walks_every_screen_while_it_changes() {
    SignedInApp app(_server.config_path());
    QVERIFY(app.wait_for_socket());
    test_users::User anna(_server.config_path(), "Anna");
    test_users::befriend(app.backend(), anna.backend());
    ScreenReader reader(&app.window());
    reader.start();
    for (int tab = 0; tab < int(AppShell::TABS.size()); ++tab) {
        app.shell()->show_tab(tab);
        QVERIFY(read_for_a_while(reader));
    }

    // A friend's page and the chat, while Anna's messages arrive.
    const UserRecord anna_record{.id = anna.id(), .display_name = "Anna"};
    app.shell()->open_friend(anna_record);
    QVERIFY(read_for_a_while(reader));
    app.shell()->open_chat(anna_record);
    for (int message = 1; message <= 5; ++message) {
        test_users::send_messages(anna.backend(), app.backend().user_id(),
                                  {QString("Nachricht %1").arg(message)});
        QVERIFY(read_for_a_while(reader));
    }
    QVERIFY(std::any_of(reader.names().begin(), reader.names().end(),
                        [](const QString& name) { return name.contains("Nachricht 5"); }));
    app.shell()->pop();
    app.shell()->pop();

    const QString match_id = test_users::create_match(app.backend(), {anna.id()});
    app.shell()->open_match(match_id, "dice");
    QWidget* page = app.shell()->stack().last();
    for (int round = 0; round < 13; ++round) {
        _play_my_turn(page);
        if (QTest::currentTestFailed()) {
            return;
        }
        test_users::play_turn(anna.backend(), match_id);
    }
    QVERIFY(QTest::qWaitFor([&] { return page->findChild<QWidget*>("ResultCard"); }, WAIT_MS));
    QVERIFY(read_for_a_while(reader));
    QVERIFY(reader.names().contains("Revanche"));

    tap(button_named(page, "Verlauf"));
    QVERIFY(QTest::qWaitFor([&] { return qobject_cast<DiceHistoryPage*>(app.shell()->stack().last()); }));
    QVERIFY(read_for_a_while(reader));
    app.shell()->pop();
    QVERIFY(read_for_a_while(reader));
    app.shell()->pop();
    QVERIFY(read_for_a_while(reader));
}

QTEST_MAIN(TestAccessibilityWalk)
#include "test_accessibility_walk.moc"
