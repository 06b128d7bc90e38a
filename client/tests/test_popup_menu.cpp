// The popup menu: where it opens, and what taps inside and outside it do.
#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include "kit_support.h"
#include "ui/accessibility.h"
#include "ui/palette.h"
#include "ui/popup_menu.h"
#include "ui/ui.h"

using kit_support::picture;
using kit_support::pixels_of;
using kit_support::tap;

namespace {

// Opens popup menus over a small window and checks the panel's place, the effect of taps and keys,
// and the colours of a danger entry. A new window with one anchor button is built before every
// test and data row and destroyed afterwards, which also removes menus left open. Tests open a
// menu through UI::popup_menu and get it back by searching the window's children. Callbacks append
// a word to a shared list, which shows which entries ran and in what state the menu was.
constexpr int W = 720;
constexpr int H = 1280;

}  // namespace

class TestPopupMenu : public QObject {
    Q_OBJECT

  private slots:
    void init();
    void cleanup();
    void placement_data();
    void placement();
    void outside_tap_closes_without_reaching_beneath();
    void note_tap_does_nothing();
    void entry_closes_the_menu_before_its_action();
    void menu_of_a_page_that_goes_closes();
    void keyboard_stays_in_the_menu_and_escape_closes_it();
    void danger_entry_is_drawn_in_danger_data();
    void danger_entry_is_drawn_in_danger();

  private:
    PopupMenu* _open(QWidget* anchor, const QList<PopupItem>& items);
    // Gives the first menu found under the window, or null. While a closed menu still waits for
    // its deletion it can be the one found, so a test that opens a second menu waits for the first
    // to go.
    PopupMenu* _menu() const { return _window->findChild<PopupMenu*>(); }

    // Declared before the window and therefore destroyed after it.
    kit_support::AppServices _app;
    std::unique_ptr<QWidget> _window;
    // Owned by the window: it is invalid after cleanup until init sets it again.
    QPushButton* _anchor = nullptr;
    QStringList _ran;
};

void TestPopupMenu::init() {
    _window = std::make_unique<QWidget>();
    _window->resize(W, H);
    _anchor = new QPushButton("…", _window.get());
    _anchor->setGeometry(500, 100, 72, 72);
    _window->show();
    // Taps and geometry need a window that is really on the screen.
    QVERIFY(QTest::qWaitForWindowExposed(_window.get()));
    _ran.clear();
}

void TestPopupMenu::cleanup() {
    _window.reset();
    // The palette outlives a single test, so a dark row must not colour the next one.
    _app.set_dark(false);
}

PopupMenu* TestPopupMenu::_open(QWidget* anchor, const QList<PopupItem>& items) {
    UI::popup_menu(anchor, items);
    return _menu();
}

void TestPopupMenu::placement_data() {
    QTest::addColumn<QRect>("anchor");
    // The rule selects the checks by the words it contains: "bottom right" runs both the right and
    // the bottom check, while "below" and "left" must match as a whole.
    QTest::addColumn<QString>("rule");
    QTest::newRow("below, right-aligned") << QRect(500, 100, 72, 72) << "below";
    // Starts at 680 and ends at 752, so 32 pixels of the anchor stick out of the 720 wide window.
    QTest::newRow("near the right edge") << QRect(W - 40, 100, 72, 72) << "right";
    QTest::newRow("near the left edge") << QRect(0, 100, 72, 72) << "left";
    // Ends at 1262 of 1280, which leaves no room for a panel beneath it.
    QTest::newRow("near the bottom") << QRect(500, H - 90, 72, 72) << "bottom";
    QTest::newRow("bottom right corner") << QRect(W - 72, H - 72, 72, 72) << "bottom right";
}

void TestPopupMenu::placement() {
    QFETCH(QRect, anchor);
    QFETCH(QString, rule);
    _anchor->setGeometry(anchor);
    PopupMenu* menu =
        _open(_anchor, {{.text = "Verlauf", .icon = "history", .callback = [] {}},
                        {.text = "Partie beenden", .icon = "close", .danger = true, .callback = [] {}}});
    QVERIFY(menu && menu->isVisible());
    // The menu covers the whole window, which is how it receives the taps beside its panel.
    QCOMPARE(menu->geometry(), _window->rect());
    const QRect panel = menu->panel()->geometry();
    QVERIFY(panel.width() >= 400);
    const QRect visible = anchor & _window->rect();
    // Computed from position and width because QRect::right() and bottom() are one pixel less. The
    // anchor at 500, 100 gives 572 and 172, so the panel must end at 572 and start at 180.
    const int anchor_right = anchor.x() + anchor.width();
    const int anchor_bottom = anchor.y() + anchor.height();
    if (rule == "below") {
        QCOMPARE(panel.x() + panel.width(), anchor_right);
        QCOMPARE(panel.y(), anchor_bottom + 8);
    }
    if (rule.contains("right")) {
        // Aligned with the anchor, the panel would end at 752 or 720. It is held 16 pixels from
        // the window's edge instead, at 704.
        QCOMPARE(panel.x() + panel.width(), W - 16);
    }
    if (rule == "left") {
        // Right-aligned to an anchor ending at 72, a panel at least 400 wide would start at -328
        // or further left, so it is moved to the margin.
        QCOMPARE(panel.x(), 16);
    }
    if (rule.contains("bottom")) {
        QCOMPARE(panel.y() + panel.height(), H - 16);
        // The panel moves up over the anchor's own rows rather than being cut off at the bottom.
        QVERIFY(panel.y() < visible.y() + visible.height());
    }
}

void TestPopupMenu::outside_tap_closes_without_reaching_beneath() {
    auto* beneath = new QPushButton("darunter", _window.get());
    beneath->setGeometry(40, 900, 300, 100);
    beneath->show();
    QSignalSpy taps(beneath, &QPushButton::clicked);
    // A QPointer turns null when the menu is deleted, so the checks below can tell a closed menu
    // from a deleted one without touching freed memory.
    QPointer<PopupMenu> menu =
        _open(_anchor, {{.text = "Weiterspielen", .callback = [this] { _ran << "x"; }}});
    tap(beneath);
    QCOMPARE(taps.size(), 0);
    // Closed at once, either hidden or already gone. The deletion itself may need the event loop,
    // hence the wait that follows.
    QVERIFY(!menu || !menu->isVisible());
    QTRY_VERIFY(!menu);
    QVERIFY(_ran.isEmpty());
    // Shows that the tap does hit the button once the menu is gone, so the zero above was the
    // menu's doing and not a miss.
    tap(beneath);
    QCOMPARE(taps.size(), 1);
}

void TestPopupMenu::note_tap_does_nothing() {
    PopupMenu* menu = _open(_anchor, {{.text = "Partie wirklich beenden?", .label = true},
                                      {.text = "Weiterspielen", .callback = [this] { _ran << "weiter"; }}});
    auto* note = menu->panel()->findChild<QLabel*>();
    QCOMPARE(note->property("variant").toString(), "MutedLabel");
    QVERIFY(note->wordWrap());
    tap(note);
    // Near the panel's corner, beside the entries: the panel's own surface must not count as
    // outside.
    tap(menu->panel(), QPoint(3, 3));
    QVERIFY(menu->isVisible());
    QVERIFY(_ran.isEmpty());
}

// The action may open the next menu at once: the cancel confirmation does.
void TestPopupMenu::entry_closes_the_menu_before_its_action() {
    // Declared before the call because the callback captures it by reference. It is still null
    // while the menu is being built and is set by the time the entry is tapped.
    QPointer<PopupMenu> first;
    first = _open(_anchor, {{.text = "Partie beenden", .callback = [this, &first] {
                                 // Reads the menu from inside its own callback, so the menu must
                                 // be closed by now but not yet deleted.
                                 _ran << (first->isVisible() ? "open" : "closed");
                                 UI::popup_menu(_anchor, {{.text = "Weiterspielen", .callback = [] {}}});
                             }}});
    tap(first->panel()->findChild<QPushButton*>());
    QCOMPARE(_ran, QStringList{"closed"});
    // The old menu has to be gone first, or _menu() could find it instead of the new one.
    QTRY_VERIFY(!first);
    QVERIFY(_menu() && _menu()->isVisible());
}

// An entry of a page that is gone must not run: the menu goes with its anchor.
void TestPopupMenu::menu_of_a_page_that_goes_closes() {
    auto* page = new QWidget(_window.get());
    page->setGeometry(_window->rect());
    auto* anchor = new QPushButton("…", page);
    anchor->setGeometry(500, 100, 72, 72);
    page->show();
    QPointer<PopupMenu> menu =
        _open(anchor, {{.text = "Verlauf", .callback = [this] { _ran << "verlauf"; }}});
    // Watched separately from the menu, to show that the button holding the callback is destroyed
    // as well.
    QPointer<QPushButton> entry = menu->panel()->findChild<QPushButton*>();
    // Runs from the event loop, which the wait below keeps turning.
    page->deleteLater();
    QTRY_VERIFY(!menu);
    QVERIFY(!entry);
    QVERIFY(_ran.isEmpty());
}

// Tab goes round the entries only, Enter runs the focused one; Escape closes the menu and the focus
// goes back to the anchor, without reaching what lies beneath.
void TestPopupMenu::keyboard_stays_in_the_menu_and_escape_closes_it() {
    Accessibility::install();
    _window->activateWindow();
    // QApplication::focusWidget() looks in the active window. Without this wait it could be null
    // and the key clicks would have no target.
    QVERIFY(QTest::qWaitForWindowActive(_window.get()));
    // Gives the menu a focus to return to when it closes.
    _anchor->setFocus();
    const QList<PopupItem> items = {{.text = "Partie wirklich beenden?", .label = true},
                                    {.text = "Verlauf", .callback = [this] { _ran << "verlauf"; }},
                                    {.text = "Weiterspielen", .callback = [this] { _ran << "weiter"; }}};
    QPointer<PopupMenu> menu = _open(_anchor, items);
    // The note is a label, so this list holds two buttons, and the Tab steps below go 0, 1 and
    // back to 0.
    const QList<QPushButton*> entries = menu->panel()->findChildren<QPushButton*>();
    QCOMPARE(QApplication::focusWidget(), entries[0]);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), entries[1]);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), entries[0]);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QVERIFY(!menu || !menu->isVisible());
    QCOMPARE(QApplication::focusWidget(), _anchor);

    // Opened again, the menu focuses its first entry. One Tab moves to "Weiterspielen", so Return
    // must add "weiter" and nothing else.
    menu = _open(_anchor, items);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QCOMPARE(_ran, QStringList{"weiter"});
    QVERIFY(!menu || !menu->isVisible());
}

void TestPopupMenu::danger_entry_is_drawn_in_danger_data() {
    QTest::addColumn<bool>("dark");
    QTest::newRow("light") << false;
    QTest::newRow("dark") << true;
}

// Text and icon keep the danger colour whether the entry rests or is pressed. The danger entry comes
// second, since the first takes the focus and with it a ring in PRIMARY.
void TestPopupMenu::danger_entry_is_drawn_in_danger() {
    QFETCH(bool, dark);
    _app.set_dark(dark);
    PopupMenu* menu =
        _open(_anchor, {{.text = "Weiterspielen", .callback = [] {}},
                        {.text = "Ja, Partie beenden", .icon = "close", .danger = true, .callback = [] {}}});
    const QList<QPushButton*> entries = menu->panel()->findChildren<QPushButton*>();
    // Children are listed in the order they were added, so index 1 is the second item.
    QPushButton* danger = entries[1];
    QCOMPARE(danger->minimumHeight(), 84);
    // A lower bound rather than an exact count, because the number of pixels that text fills
    // depends on the font.
    QVERIFY(pixels_of(picture(danger), Palette::DANGER) > 100);
    QCOMPARE(pixels_of(picture(danger), Palette::PRIMARY), 0);
    // Gives the pressed look without a click, so the callback does not run and the menu stays open
    // for the picture.
    danger->setDown(true);
    QVERIFY(pixels_of(picture(danger), Palette::DANGER) > 100);
    // The counterpart to the zero above: the focused entry does show PRIMARY, so the colour is
    // found when it is there.
    QVERIFY(pixels_of(picture(entries[0]), Palette::PRIMARY) > 100);
}

QTEST_MAIN(TestPopupMenu)
#include "test_popup_menu.moc"
