// The widget builders, driven through a real window as a user would.
#include <QAccessible>
#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QLayout>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QScroller>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <functional>

#include "kit_support.h"
#include "ui/accessibility.h"
#include "ui/avatar.h"
#include "ui/card.h"
#include "ui/elided_button.h"
#include "ui/elided_label.h"
#include "ui/palette.h"
#include "ui/row.h"
#include "ui/row_note.h"
#include "ui/svg_image.h"
#include "ui/theme_builder.h"
#include "ui/tinted_button.h"
#include "ui/ui.h"

using kit_support::drag;
using kit_support::picture;
using kit_support::tap;
using kit_support::touch_drag;

namespace {

// A phone-shaped window holding one widget in a column.
class Window {
  public:
    Window() {
        _window.resize(720, 1280);
        _column = new QVBoxLayout(&_window);
        // No margins, so a widget in the column is as wide as the window, which the tests on
        // widths and ink rely on.
        _column->setContentsMargins(0, 0, 0, 0);
    }
    QWidget* widget() { return &_window; }
    // Aligned to the top, a widget keeps its own height instead of being stretched, but still
    // takes the full width. The window becomes its parent and deletes it.
    void add(QWidget* widget) { _column->addWidget(widget, 0, Qt::AlignTop); }
    // Sizes and visibility can be relied on once the window is exposed, so tests call this before
    // they measure, grab or tap.
    bool show() {
        _window.show();
        return QTest::qWaitForWindowExposed(&_window);
    }

  private:
    QWidget _window;
    QVBoxLayout* _column;
};

// The colour of the icon's drawn pixels, from the middle of its strokes.
QColor icon_colour(const QIcon& icon, QIcon::Mode mode = QIcon::Normal) {
    const QImage image = icon.pixmap(QSize(UI::ICON_SIZE, UI::ICON_SIZE), mode).toImage();
    // Starts fully transparent, so an icon that draws nothing gives alpha 0 and cannot pass for a
    // coloured one.
    QColor strongest(0, 0, 0, 0);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            // Smoothed edges have a lower alpha than the middle of a stroke, so the strongest
            // pixel carries the plain colour. Of equally strong pixels the first is kept.
            if (image.pixelColor(x, y).alpha() > strongest.alpha()) {
                strongest = image.pixelColor(x, y);
            }
        }
    }
    return strongest;
}

// The rightmost column of the image that holds a pixel other than the ground in its corner.
int rightmost_ink(const QImage& image) {
    const QColor ground = image.pixelColor(0, 0);
    // Goes from right to left and stops at the first column with ink. The corner pixel must be
    // ground for this to work; an image of one colour gives -1.
    for (int x = image.width() - 1; x >= 0; --x) {
        for (int y = 0; y < image.height(); ++y) {
            if (image.pixelColor(x, y) != ground) {
                return x;
            }
        }
    }
    return -1;
}

// A window with a scrolling list of rows, each with a trailing button.
class ListWindow : public Window {
  public:
    ListWindow() {
        auto* page = new QWidget;
        // Added without an alignment, unlike in add(), so the page fills the window and the list
        // inside it has to scroll.
        widget()->layout()->addWidget(page);
        QWidget* list = UI::scroll_list(page);
        for (int index = 0; index < 30; ++index) {
            // All trailing buttons raise the same counter, since the tests ask whether one was
            // tapped and not which.
            rows.append(UI::row(QString("Zeile %1").arg(index), "", nullptr,
                                UI::icon_button("play", [this] { ++trailing_taps; })));
            list->layout()->addWidget(rows.last());
        }
    }
    // scroll_list() returns the inner list and not its scroll area, so the area is looked up from
    // the window.
    QScrollBar* bar() { return widget()->findChild<QScrollArea*>()->verticalScrollBar(); }

    QList<Row*> rows;
    int trailing_taps = 0;
};

}  // namespace

class TestWidgetKit : public QObject {
    Q_OBJECT

  private slots:
    // Runs after each test and each data row, even a failed one, so a test that switches to dark
    // does not colour the next.
    void cleanup() { _app.set_dark(false); }
    void count_badge_data();
    void count_badge();
    void card_separates_neighbours_data();
    void card_separates_neighbours();
    void card_outside_a_list_builds_every_row_when_shown();
    void card_keeps_its_rows_inside_its_rounded_corners_data();
    void card_keeps_its_rows_inside_its_rounded_corners();
    void row_reads_as_its_texts_data();
    void row_reads_as_its_texts();
    void focused_row_shows_the_ring_and_enter_taps_it();
    void a_tapped_control_takes_no_focus_until_tab_data();
    void a_tapped_control_takes_no_focus_until_tab();
    void row_grows_with_its_content_and_never_below_the_minimum();
    void a_disabled_row_fades_its_texts_data();
    void a_disabled_row_fades_its_texts();
    void a_hidden_trailing_widget_takes_no_room();
    void a_button_too_narrow_for_its_text_ends_it_in_an_ellipsis_data();
    void a_button_too_narrow_for_its_text_ends_it_in_an_ellipsis();
    void row_trailing_button_is_tapped_alone();
    void row_trailing_buttons_take_the_keyboard_alone_data();
    void row_trailing_buttons_take_the_keyboard_alone();
    void page_header_keeps_room_for_a_trailing_control();
    void long_texts_keep_eliding_when_resized();
    void the_longest_names_end_in_an_ellipsis_data();
    void the_longest_names_end_in_an_ellipsis();
    void empty_state_data();
    void empty_state();
    void empty_state_added_to_a_shown_list_is_not_clipped();
    void list_drag_scrolls_only_past_the_threshold_data();
    void list_drag_scrolls_only_past_the_threshold();
    void press_during_a_fling_stops_it_and_taps_nothing();
    void clear_leaves_only_what_comes_after();
    void every_icon_and_die_face_is_an_image();
    void icons_take_the_colour_of_their_style();
    void icon_button_draws_its_icon_in_ink();
    void icon_badge_tints_its_icon();

  private:
    kit_support::AppServices _app;
};

// 9 is the last count shown as a number and 10 the first shown as "9+".
void TestWidgetKit::count_badge_data() {
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("text");
    QTest::newRow("0") << 0 << "0";
    QTest::newRow("9") << 9 << "9";
    QTest::newRow("10") << 10 << "9+";
    QTest::newRow("250") << 250 << "9+";
}

void TestWidgetKit::count_badge() {
    QFETCH(int, count);
    QFETCH(QString, text);
    std::unique_ptr<QLabel> badge(UI::count_badge(count));
    QCOMPARE(badge->text(), text);
    // No layout sizes the badge here, so it gets its size hint by hand, raised to the minimum
    // where the hint is smaller, as a layout would do.
    badge->resize(badge->sizeHint().expandedTo(badge->minimumSize()));
    QVERIFY(badge->width() >= 34 && badge->height() >= 34);
    // In the middle and three pixels below the top edge, the fill shows above the digits.
    QCOMPARE(picture(badge.get()).pixelColor(badge->width() / 2, 3), Palette::RED);
}

void TestWidgetKit::card_separates_neighbours_data() {
    QTest::addColumn<int>("rows");
    QTest::newRow("one row") << 1;
    QTest::newRow("three rows") << 3;
}

// Only a list asks a card for its rows a few at a time; anywhere else it shows them all.
void TestWidgetKit::card_outside_a_list_builds_every_row_when_shown() {
    Window window;
    QFrame* card = UI::card(3, [](qsizetype index) { return UI::row(QString("Zeile %1").arg(index)); });
    // The card gets a function instead of finished rows and must not call it before it is shown.
    QCOMPARE(card->findChildren<Row*>().size(), 0);
    window.add(card);
    QVERIFY(window.show());
    const QList<Row*> rows = card->findChildren<Row*>();
    QCOMPARE(rows.size(), 3);
    QVERIFY(std::all_of(rows.begin(), rows.end(), [](Row* row) { return row->isVisible(); }));
    // The index starts at 0, so the third and last row is "Zeile 2", which also shows that the
    // rows keep their order.
    QCOMPARE(rows.last()->title(), QString("Zeile 2"));
}

// Each separator is a line in the gap between two rows, none before the first or after the last;
// a hidden row leaves no gap.
void TestWidgetKit::card_separates_neighbours() {
    QFETCH(int, rows);
    QList<QWidget*> parts;
    for (int index = 0; index < rows; ++index) {
        parts.append(UI::row(QString("Zeile %1").arg(index)));
    }
    // A hidden part after the visible ones: were it counted as a neighbour, there would be one
    // line more than rows - 1.
    parts.append(UI::row("versteckt"));
    parts.last()->hide();
    Window window;
    auto* card = qobject_cast<Card*>(UI::card(parts));
    window.add(card);
    QVERIFY(window.show());
    QCOMPARE(card->property("variant").toString(), "Card");
    const QList<QRect> lines = card->separators();
    QCOMPARE(lines.size(), rows - 1);
    const QImage image = picture(card);
    // Each line has to fill the gap exactly. QRect::bottom() is the last row of pixels inside a
    // rectangle, so the next one starts at bottom() + 1.
    for (int index = 0; index < lines.size(); ++index) {
        QCOMPARE(lines[index].top(), parts[index]->geometry().bottom() + 1);
        QCOMPARE(lines[index].bottom() + 1, parts[index + 1]->y());
        QCOMPARE(lines[index].height(), 2);
        QCOMPARE(image.pixelColor(card->width() / 2, lines[index].top()), Palette::LINE);
    }
    // Three rows give three minimum heights and two lines of 2 pixels, so 4 pixels more than the
    // rows alone; the hidden row adds nothing.
    QCOMPARE(card->height(), rows * UI::ROW_MIN_HEIGHT + 2 * (rows - 1));
}

void TestWidgetKit::card_keeps_its_rows_inside_its_rounded_corners_data() {
    QTest::addColumn<int>("rows");
    QTest::addColumn<bool>("plain_parts");
    QTest::newRow("one row") << 1 << false;
    QTest::newRow("three rows") << 3 << false;
    // Square parts that paint their whole rect, as a sheet line with a selected row does.
    QTest::newRow("one plain part") << 1 << true;
    QTest::newRow("three plain parts") << 3 << true;
}

// The parts are square and opaque: only the corners of the card may stay empty, and only there.
void TestWidgetKit::card_keeps_its_rows_inside_its_rounded_corners() {
    QFETCH(int, rows);
    QFETCH(bool, plain_parts);
    QList<QWidget*> parts;
    for (int index = 0; index < rows; ++index) {
        // A plain widget that fills its background paints right into its corners, so the card
        // itself has to keep them clear; the kit's rows might do so on their own.
        if (plain_parts) {
            auto* part = new QWidget;
            part->setAutoFillBackground(true);
            part->setMinimumHeight(UI::ROW_MIN_HEIGHT);
            parts.append(part);
        } else {
            parts.append(UI::row(QString("Zeile %1").arg(index)));
        }
    }
    Window window;
    QFrame* card = UI::card(parts);
    window.add(card);
    QVERIFY(window.show());
    const QImage image = picture(card);
    const int right = image.width() - 1;
    const int bottom = image.height() - 1;
    // The corner pixels lie outside the rounding and have to stay fully transparent.
    for (const QPoint corner : {QPoint(0, 0), QPoint(right, 0), QPoint(0, bottom), QPoint(right, bottom)}) {
        QCOMPARE(image.pixelColor(corner).alpha(), 0);
    }
    // Leaves out the rounded part at the top and bottom. Between them both side edges have to be
    // opaque, so a card that avoids the corners by insetting its parts fails here.
    for (int y = ThemeBuilder::RADIUS; y <= bottom - ThemeBuilder::RADIUS; ++y) {
        QCOMPARE(image.pixelColor(0, y).alpha(), 255);
        QCOMPARE(image.pixelColor(right, y).alpha(), 255);
    }
}

// The trailing parts come as functions, not as widgets: each run makes a fresh one, which then
// belongs to the row and goes with it.
void TestWidgetKit::row_reads_as_its_texts_data() {
    using Trailing = std::function<QWidget*()>;
    QTest::addColumn<QString>("subtitle");
    QTest::addColumn<Trailing>("trailing");
    QTest::addColumn<QString>("name");
    const Trailing none = [] { return nullptr; };
    QTest::newRow("title only") << "" << none << "Anna";
    QTest::newRow("with subtitle") << "online" << none << "Anna, online";
    QTest::newRow("count badge") << "Hallo!" << Trailing([] { return UI::count_badge(3); })
                                 << "Anna, Hallo!, 3 neu";
    // The note's count is shortened as a badge's is: 12 is read out as "9+ neu", while its time
    // "12:30" stays out of the name.
    QTest::newRow("note with a count") << "Hallo!" << Trailing([] {
        auto* note = new RowNote("12:30", RowNote::Look::Muted);
        note->set_count(12);
        return note;
    }) << "Anna, Hallo!, 9+ neu";
    // The badge sits one level down, inside a container, and still has to be found. The button
    // next to it adds nothing to the row's name.
    QTest::newRow("badge among buttons") << "" << Trailing([] {
        auto* pair = new QWidget;
        auto* line = new QHBoxLayout(pair);
        line->addWidget(UI::count_badge(1));
        line->addWidget(UI::icon_button("chat", [] {}));
        return pair;
    }) << "Anna, 1 neu";
}

// The texts are painted, so a screen reader takes them, and the counts of trailing badges, from the
// row's accessible name; a leading avatar or a trailing note adds no widget of its own to the screen.
void TestWidgetKit::row_reads_as_its_texts() {
    using Trailing = std::function<QWidget*()>;
    QFETCH(QString, subtitle);
    QFETCH(Trailing, trailing);
    QFETCH(QString, name);
    Window window;
    QWidget* trailing_part = trailing();
    Row* row =
        UI::row("Anna", subtitle, Avatar::create({.id = "anna", .display_name = "Anna"}), trailing_part);
    window.add(row);
    QVERIFY(window.show());
    QCOMPARE(row->title(), "Anna");
    QCOMPARE(row->subtitle(), subtitle);
    QCOMPARE(QAccessible::queryAccessibleInterface(row)->text(QAccessible::Name), name);
    for (QWidget* child : row->findChildren<QWidget*>()) {
        // True for the trailing part and what is inside it; without a trailing part it is false
        // for all children, such as those of the avatar.
        const bool own_widget =
            trailing_part && (child == trailing_part || trailing_part->isAncestorOf(child));
        // Children of the trailing part have to be visible and the others hidden. A RowNote is the
        // exception: it is a trailing part that has to stay hidden as a widget.
        QVERIFY(child->isVisible() == (own_widget && !qobject_cast<RowNote*>(trailing_part)));
    }
}

// A row reached with the keyboard shows the ring inside its rounded card, and Enter taps it.
void TestWidgetKit::focused_row_shows_the_ring_and_enter_taps_it() {
    // The focus ring is checked below, so the accessibility support is installed before the window
    // exists.
    Accessibility::install();
    Window window;
    Row* row = UI::row("Anna", "online", Avatar::create({.id = "anna", .display_name = "Anna"}));
    window.add(UI::card({row}));
    QVERIFY(window.show());
    QVERIFY(QTest::qWaitForWindowActive(window.widget()));
    // An activated window may have given the row the focus already, so it is taken away to get a
    // count without the ring.
    row->clearFocus();
    // The row at rest must hold no pixel of exactly this colour, or the count with the ring below
    // would prove nothing.
    QCOMPARE(kit_support::pixels_of(picture(row), Palette::PRIMARY), 0);
    row->setFocus(Qt::TabFocusReason);
    // Lines one pixel thick along the top and bottom would give about twice the row's width, so
    // more than that is asked for: a mere scrap of a ring does not pass.
    QVERIFY(kit_support::pixels_of(picture(row), Palette::PRIMARY) > 2 * row->width());
    QSignalSpy taps(row, &QPushButton::clicked);
    QTest::keyClick(row, Qt::Key_Return);
    QCOMPARE(taps.size(), 1);
    // The ring has to go with the focus, even after the key press.
    row->clearFocus();
    QCOMPARE(kit_support::pixels_of(picture(row), Palette::PRIMARY), 0);
}

// Functions again, so that each run gets a new control, created once the application is set up and
// owned by the window it is added to.
void TestWidgetKit::a_tapped_control_takes_no_focus_until_tab_data() {
    using Make = std::function<QAbstractButton*()>;
    QTest::addColumn<Make>("make");
    QTest::newRow("row") << Make([] { return UI::row("Anna", "online"); });
    QTest::newRow("icon button") << Make([] { return UI::icon_button("chat", [] {}); });
    QTest::newRow("filled icon button") << Make([] {
        return UI::icon_button(
            "check", [] {}, "Button");
    });
    QTest::newRow("text button") << Make([] { return UI::text_button("Senden", [] {}); });
}

// A tap is not the keyboard: the tapped control gets no focus, so no ring marks it, and Tab still
// reaches it.
void TestWidgetKit::a_tapped_control_takes_no_focus_until_tab() {
    QFETCH(std::function<QAbstractButton*()>, make);
    Accessibility::install();
    Window window;
    QAbstractButton* control = make();
    window.add(control);
    QVERIFY(window.show());
    QVERIFY(QTest::qWaitForWindowActive(window.widget()));
    // An activated window focuses its first control.
    control->clearFocus();
    QSignalSpy taps(control, &QPushButton::clicked);
    kit_support::tap(control);
    QCOMPARE(taps.size(), 1);
    QVERIFY(!control->hasFocus());
    // Nothing has the focus at this point, so the key goes to the window, which moves the focus to
    // its control.
    QTest::keyClick(window.widget(), Qt::Key_Tab);
    QVERIFY(control->hasFocus());
}

void TestWidgetKit::row_grows_with_its_content_and_never_below_the_minimum() {
    Window window;
    auto* avatar = new Avatar;
    Row* row = UI::row("Anna", "zuletzt online", avatar);
    window.add(row);
    QVERIFY(window.show());
    // With its first avatar and two lines of text the row needs less than the minimum, so the
    // minimum decides.
    QCOMPARE(row->height(), UI::ROW_MIN_HEIGHT);
    avatar->set_diameter(180);
    // The avatar's diameter plus 14 pixels above and below: 180 + 28 = 208. The layout follows
    // through the event loop, hence the wait.
    QTRY_COMPARE(row->height(), 180 + 2 * 14);
    avatar->set_diameter(40);
    // 40 + 28 = 68 would be too low for a row, so it goes back to the minimum and does not keep
    // the height it had grown to.
    QTRY_COMPARE(row->height(), UI::ROW_MIN_HEIGHT);
}

void TestWidgetKit::a_disabled_row_fades_its_texts_data() {
    QTest::addColumn<bool>("enabled");
    QTest::newRow("enabled") << true;
    QTest::newRow("disabled") << false;
}

// Full-strength ink shows in the title's strokes only while the row is enabled.
void TestWidgetKit::a_disabled_row_fades_its_texts() {
    QFETCH(bool, enabled);
    Window window;
    Row* row = UI::row("Anna Beispiel");
    row->setEnabled(enabled);
    window.add(row);
    QVERIFY(window.show());
    // Counts pixels of exactly INK. The enabled row shows that the title has such pixels at all,
    // without which finding none in the disabled row would mean nothing.
    QCOMPARE(kit_support::pixels_of(picture(row), Palette::INK) > 0, enabled);
}

// The gap before a trailing part goes with the part: a hidden one leaves the texts all the room.
void TestWidgetKit::a_hidden_trailing_widget_takes_no_room() {
    // Neither row has a parent, so the test owns both; the trailing button belongs to its row and
    // is not deleted separately.
    std::unique_ptr<Row> bare(UI::row("Anna"));
    QAbstractButton* trailing = UI::icon_button("check", [] {});
    std::unique_ptr<Row> row(UI::row("Anna", "", nullptr, trailing));
    trailing->hide();
    // Hiding is done on the part alone, without telling the row, whose size hint has to take
    // notice by itself. The same goes for showing it again.
    QCOMPARE(row->sizeHint().width(), bare->sizeHint().width());
    trailing->show();
    // The button's own width and the gap of 22 pixels before it come on top of the bare row.
    QVERIFY(row->sizeHint().width() >= bare->sizeHint().width() + trailing->sizeHint().width() + 22);
}

void TestWidgetKit::a_button_too_narrow_for_its_text_ends_it_in_an_ellipsis_data() {
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("cut");
    QTest::newRow("wide enough") << 600 << false;
    QTest::newRow("too narrow") << 120 << true;
}

void TestWidgetKit::a_button_too_narrow_for_its_text_ends_it_in_an_ellipsis() {
    QFETCH(int, width);
    QFETCH(bool, cut);
    const QString text = "Würfeln, noch zwei Würfe";
    Window window;
    auto* button = new ElidedButton(text);
    // Without a policy that ignores the size hint and a fixed width, the button could take the
    // room its text wants and would never be cut.
    button->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    button->setFixedWidth(width);
    window.add(button);
    QVERIFY(window.show());
    // text() keeps the full wording even when it is cut; shown_text() is what fits. The text has
    // no ellipsis of its own, so one at the end comes from the cut.
    QCOMPARE(button->text(), text);
    QCOMPARE(button->shown_text().endsWith("…"), cut);
    QCOMPARE(button->shown_text() == text, !cut);
}

// The trailing button keeps its own taps; the leading avatar passes them to the row.
void TestWidgetKit::row_trailing_button_is_tapped_alone() {
    Window window;
    int trailing_taps = 0;
    QAbstractButton* trailing = UI::icon_button("check", [&trailing_taps] { ++trailing_taps; });
    auto* avatar = new Avatar;
    Row* row = UI::row("Anna", "", avatar, trailing);
    window.add(row);
    QVERIFY(window.show());
    QSignalSpy row_taps(row, &QPushButton::clicked);

    // The tap must not reach the row as well, although the button lies inside it.
    tap(trailing);
    QCOMPARE(trailing_taps, 1);
    QCOMPARE(row_taps.size(), 0);

    // The avatar starts 24 pixels from the left, so half its diameter further is its middle. It
    // has to let the tap through to the row.
    tap(row, {24 + avatar->diameter() / 2, row->height() / 2});
    QCOMPARE(row_taps.size(), 1);
    // A third of the way along lies on the row itself, between the avatar and the button.
    tap(row, {row->width() / 3, row->height() / 2});
    QCOMPARE(row_taps.size(), 2);
    QCOMPARE(trailing_taps, 1);
}

void TestWidgetKit::row_trailing_buttons_take_the_keyboard_alone_data() {
    // The key is stored as an int and cast back where it is pressed.
    QTest::addColumn<int>("key");
    QTest::newRow("Space") << int(Qt::Key_Space);
    QTest::newRow("Enter") << int(Qt::Key_Return);
}

// Tab goes from the row to each of its trailing buttons, which show the ring, are said as buttons
// with their names, and take a key press without tapping the row.
void TestWidgetKit::row_trailing_buttons_take_the_keyboard_alone() {
    QFETCH(int, key);
    Accessibility::install();
    Window window;
    QList<int> taps = {0, 0};
    QAbstractButton* chat = UI::icon_button("chat", [&taps] { ++taps[0]; });
    QAbstractButton* play = UI::icon_button("play", [&taps] { ++taps[1]; });
    Row* row = UI::row("Anna", "online", nullptr, UI::trailing_buttons({chat, play}));
    window.add(UI::card({row}));
    QVERIFY(window.show());
    QVERIFY(QTest::qWaitForWindowActive(window.widget()));
    QSignalSpy row_taps(row, &QPushButton::clicked);
    // The walk starts at the row, so the first Tab has to lead to its first trailing button.
    row->setFocus(Qt::TabFocusReason);
    const QList<std::pair<QAbstractButton*, QString>> buttons = {{chat, "Nachricht schreiben"},
                                                                 {play, "Herausfordern"}};
    // The list is in the expected Tab order. Each button is checked without the ring first, then
    // reached by Tab and pressed.
    for (qsizetype index = 0; index < buttons.size(); ++index) {
        const auto& [button, name] = buttons[index];
        QAccessibleInterface* spoken = QAccessible::queryAccessibleInterface(button);
        QCOMPARE(spoken->role(), QAccessible::Button);
        QCOMPARE(spoken->text(QAccessible::Name), name);
        QCOMPARE(kit_support::pixels_of(picture(button), Palette::PRIMARY), 0);
        // Sent to whatever has the focus, which is the row in the first round and the chat button
        // in the second, so a wrong stop in between fails at the next check.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), button);
        // More pixels than one line across the button would have, so a ring is there and not just
        // a stray edge.
        QVERIFY(kit_support::pixels_of(picture(button), Palette::PRIMARY) > button->width());
        QTest::keyClick(button, Qt::Key(key));
        QCOMPARE(taps[index], 1);
    }
    // Neither key press may go on to the row, which is the parent widget and would otherwise take
    // a key the button left unused.
    QCOMPARE(row_taps.size(), 0);
    // Having buttons inside must not change how the row itself is announced.
    QCOMPARE(QAccessible::queryAccessibleInterface(row)->role(), QAccessible::Button);
}

void TestWidgetKit::page_header_keeps_room_for_a_trailing_control() {
    Window window;
    int backs = 0;
    QFrame* bare = UI::page_header("Freunde", [&backs] { ++backs; });
    QFrame* with_action = UI::page_header(
        "Freunde", [] {}, UI::icon_button("menu", [] {}));
    window.add(bare);
    window.add(with_action);
    QVERIFY(window.show());
    QLabel* bare_title = bare->findChild<QLabel*>();
    QLabel* action_title = with_action->findChild<QLabel*>();
    // The title has the same place in both headers, so the room on the right is kept even where
    // there is no control, and the title does not shift from page to page.
    QCOMPARE(bare_title->geometry(), action_title->geometry());
    QCOMPARE(bare_title->property("variant").toString(), "TitleLabel");
    // A gap of 12 pixels and the width of an icon button stay free to the right of the title.
    QCOMPARE(bare->contentsRect().right() - bare_title->geometry().right(), 12 + UI::ICON_BUTTON_SIZE);
    // The bare header has no trailing control, so the button found here is the one that goes back.
    tap(bare->findChild<QAbstractButton*>());
    QCOMPARE(backs, 1);
}

// A title too long for any width ends in an ellipsis right at the end of its room, whichever way the
// window is resized.
void TestWidgetKit::the_longest_names_end_in_an_ellipsis_data() {
    // The widget shows the name with the given end, and gives what it shows.
    using Show =
        std::function<std::pair<QWidget*, std::function<QString()>>(const QString& name, const QString& end)>;
    // A row and a label name their shown text differently, so each case brings its own way to read
    // it along with its widget.
    QTest::addColumn<Show>("show");
    QTest::addColumn<QString>("end");
    const Show row = [](const QString& name, const QString& end) {
        Row* shown = UI::row(name + end, {});
        // Tells the row how many characters at the end must survive the cut, 5 for " (du)" and 0
        // for a row without a mark.
        shown->keep_title_end(end.size());
        return std::pair<QWidget*, std::function<QString()>>(shown, [shown] { return shown->shown_title(); });
    };
    // The label keeps no ending, so it ignores the argument, and its data row passes an empty one.
    const Show label = [](const QString& name, const QString&) {
        auto* shown = new ElidedLabel(name);
        UI::set_variant(shown, "TitleLabel");
        return std::pair<QWidget*, std::function<QString()>>(shown, [shown] { return shown->shown_text(); });
    };
    QTest::newRow("row") << row << QString();
    QTest::newRow("own row keeps its mark") << row << QString(" (du)");
    QTest::newRow("title label") << label << QString();
}

// A display name of the most characters the server allows, in wide letters, on a narrow window.
void TestWidgetKit::the_longest_names_end_in_an_ellipsis() {
    using Show =
        std::function<std::pair<QWidget*, std::function<QString()>>(const QString& name, const QString& end)>;
    QFETCH(Show, show);
    QFETCH(QString, end);
    const QString name(32, QChar('W'));
    Window window;
    const auto [widget, shown] = show(name, end);
    window.add(widget);
    QVERIFY(window.show());
    // The window gets narrow after it is shown, so the text has to be cut again for the new width
    // and not just once at the start.
    window.widget()->resize(360, 640);
    QTRY_COMPARE(widget->width(), 360);
    // With the mark, the text reads like "WWW… (du)": the ellipsis stands before the kept end, not
    // after it.
    QVERIFY2(shown().endsWith("…" + end), qPrintable(shown()));
    // At least two letters of the name have to remain, so a bare ellipsis does not pass.
    QVERIFY(shown().startsWith("WW"));
}

void TestWidgetKit::long_texts_keep_eliding_when_resized() {
    const QString text = "Ein Titel, der viel zu lang für eine einzige Zeile ist und darum gekürzt wird";
    Window window;
    Row* row = UI::row(text, text);
    QFrame* header = UI::page_header(text, [] {});
    window.add(row);
    window.add(header);
    // Without the focus ring, which the window gives its first row.
    row->setFocusPolicy(Qt::NoFocus);
    QVERIFY(window.show());
    auto* title = header->findChild<QLabel*>();
    // About the width of the ellipsis and a letter: the cut text reaches that close to the end.
    const int slack = 2 * title->fontMetrics().horizontalAdvance("m");
    // The widths go down and up again: a text cut for 300 pixels has to grow back at 720, which it
    // cannot do if the cut version replaced the full one.
    for (const int width : {720, 420, 600, 300, 720}) {
        window.widget()->resize(width, 1280);
        QTRY_COMPARE(row->width(), width);
        QTRY_COMPARE(header->width(), width);
        // The row keeps 24 pixels free at its right end. At a width of 300 the texts have to stop
        // before 276, but by less than the slack.
        const int row_end = row->width() - 24;
        const int row_ink = rightmost_ink(picture(row));
        QVERIFY2(row_ink < row_end && row_ink > row_end - slack, qPrintable(QString::number(row_ink)));
        // The label is measured in a picture of its own, so its full width counts, without a
        // margin.
        const int title_ink = rightmost_ink(picture(title));
        QVERIFY2(title_ink < title->width() && title_ink > title->width() - slack,
                 qPrintable(QString::number(title_ink)));
    }
}

void TestWidgetKit::empty_state_data() {
    QTest::addColumn<QString>("button_text");
    QTest::newRow("text only") << "";
    QTest::newRow("with button") << "Erneut versuchen";
}

void TestWidgetKit::empty_state() {
    QFETCH(QString, button_text);
    int calls = 0;
    Window window;
    QWidget* state =
        UI::empty_state("Noch keine Freunde.\nFüge jemanden hinzu.", button_text, [&calls] { ++calls; });
    window.add(state);
    QVERIFY(window.show());
    auto* message = state->findChild<QLabel*>();
    QCOMPARE(message->text(), "Noch keine Freunde.\nFüge jemanden hinzu.");
    QVERIFY(message->wordWrap());
    const QList<QPushButton*> buttons = state->findChildren<QPushButton*>();
    // An empty button text means that no button is made at all, not one without a text.
    QCOMPARE(buttons.size(), button_text.isEmpty() ? 0 : 1);
    if (!buttons.isEmpty()) {
        QCOMPARE(buttons[0]->property("variant").toString(), "SecondaryButton");
        // The button takes the width it needs and does not stretch across: more than 80 pixels in
        // total stay free beside it, evenly split, as the next check shows.
        QVERIFY(buttons[0]->width() < state->width() - 80);
        QCOMPARE(buttons[0]->geometry().center().x(), state->rect().center().x());
        tap(buttons[0]);
        QCOMPARE(calls, 1);
    }
}

// As a page shows what its load found: the list is on screen before the state enters it.
void TestWidgetKit::empty_state_added_to_a_shown_list_is_not_clipped() {
    Window window;
    auto* page = new QWidget;
    window.add(page);
    QWidget* list = UI::scroll_list(page);
    QVERIFY(window.show());
    QWidget* state =
        UI::empty_state("Noch keine Ergebnisse. Sei die oder der Erste!", "Freunde finden", [] {});
    list->layout()->addWidget(state);
    auto* message = state->findChild<QLabel*>();
    auto* button = state->findChild<QPushButton*>();
    // A widget added to a visible parent is shown and laid out through the event loop, so the
    // first checks wait.
    QTRY_VERIFY(button->isVisible());
    // The message wraps, so the height it needs depends on the width it got; a layout that went by
    // an earlier width would cut off its last lines.
    QTRY_VERIFY(message->height() >= message->heightForWidth(message->width()));
    QVERIFY(button->height() >= button->sizeHint().height());
}

void TestWidgetKit::list_drag_scrolls_only_past_the_threshold_data() {
    QTest::addColumn<bool>("touch");
    QTest::addColumn<bool>("on_trailing");
    QTest::addColumn<int>("distance");
    QTest::addColumn<bool>("scrolls");
    // One pixel short of the threshold is the longest move that still has to count as a tap.
    const int short_move = UI::DRAG_THRESHOLD - 1;
    QTest::newRow("mouse on row, short move is a tap") << false << false << short_move << false;
    QTest::newRow("mouse on row, long move scrolls") << false << false << 300 << true;
    QTest::newRow("mouse on trailing button, short move is a tap") << false << true << short_move << false;
    QTest::newRow("mouse on trailing button, long move scrolls") << false << true << 300 << true;
    QTest::newRow("finger on row, short move is a tap") << true << false << short_move << false;
    QTest::newRow("finger on row, long move scrolls") << true << false << 300 << true;
}

void TestWidgetKit::list_drag_scrolls_only_past_the_threshold() {
    QFETCH(bool, touch);
    QFETCH(bool, on_trailing);
    QFETCH(int, distance);
    QFETCH(bool, scrolls);
    ListWindow window;
    QVERIFY(window.show());
    QScrollBar* bar = window.bar();
    // Without anything to scroll, the rows that expect no scrolling would pass by default.
    QVERIFY(bar->maximum() > 0);
    const QList<Row*>& rows = window.rows;
    const int& trailing_taps = window.trailing_taps;
    QSignalSpy row_taps(rows[3], &QPushButton::clicked);

    // The cast gives both branches the same type. The search starts at the row, so it finds that
    // row's own trailing button.
    QWidget* pressed = on_trailing ? static_cast<QWidget*>(rows[3]->findChild<QAbstractButton*>()) : rows[3];
    const QPoint from = pressed->rect().center();
    (touch ? touch_drag : drag)(pressed, from, from - QPoint(0, distance));

    if (scrolls) {
        // The drag goes upwards, which moves the list on and raises the bar's value. The scrolling
        // may take effect a little later, hence the wait.
        QTRY_VERIFY(bar->value() > 0);
    } else {
        QCOMPARE(bar->value(), 0);
    }
    // The pressed control is tapped once after a short move and not at all after a scroll; the
    // other one, checked next, is never tapped.
    QCOMPARE(on_trailing ? trailing_taps : int(row_taps.size()), scrolls ? 0 : 1);
    QCOMPARE(on_trailing ? int(row_taps.size()) : trailing_taps, 0);
    // When a drag turns into scrolling, the row must not be left looking pressed.
    QVERIFY(!rows[3]->isDown());
}

void TestWidgetKit::press_during_a_fling_stops_it_and_taps_nothing() {
    ListWindow window;
    QVERIFY(window.show());
    // The scroller belongs to the viewport of the area, not to the area itself.
    QScroller* scroller = QScroller::scroller(window.widget()->findChild<QScrollArea*>()->viewport());
    drag(window.rows[2], window.rows[2]->rect().center(), window.rows[2]->rect().center() - QPoint(0, 200));
    // The list must still be moving when the drag returns, or the tap below would meet a list at
    // rest and count as a normal one.
    QCOMPARE(scroller->state(), QScroller::Scrolling);
    Row* under_finger = window.rows[8];
    QSignalSpy taps(under_finger, &QPushButton::clicked);
    // This tap is used up by stopping the list. The second one finds it at rest and has to tap the
    // row.
    tap(under_finger);
    QCOMPARE(scroller->state(), QScroller::Inactive);
    QCOMPARE(taps.size(), 0);
    tap(under_finger);
    QCOMPARE(taps.size(), 1);
}

void TestWidgetKit::clear_leaves_only_what_comes_after() {
    QWidget holder;
    auto* items = new QVBoxLayout(&holder);
    // A QPointer turns null when its label is deleted, which the last two checks use.
    QPointer<QLabel> old_label = new QLabel("alt");
    items->addWidget(old_label);
    items->addWidget(UI::row("alt"));
    items->addStretch();
    UI::clear(&holder);
    items->addWidget(new QLabel("neu"));
    // The old widgets may live on for a moment, but no longer as children: a search of the holder
    // right after clear() must find the new label alone.
    const QList<QWidget*> children = holder.findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    QCOMPARE(children.size(), 1);
    QCOMPARE(qobject_cast<QLabel*>(children[0])->text(), "neu");
    // The layout holds the new label as its single item, so the stretch is gone as well and not
    // just the widgets.
    QCOMPARE(items->count(), 1);
    // The label outlives clear() and is deleted later by the event loop, so a widget whose own
    // click led to the clearing is not destroyed while it still handles it.
    QVERIFY(old_label);
    QTRY_VERIFY(!old_label);
}

void TestWidgetKit::every_icon_and_die_face_is_an_image() {
    for (const QString& name : UI::ICON_NAMES.keys()) {
        // Draws the file itself, and the next line goes through the icon, so a missing file and an
        // icon that cannot be made both name the icon at fault.
        QVERIFY2(!SvgImage::render(UI::icon_path(name), {44, 44}).isNull(), qPrintable(name));
        QVERIFY2(!UI::icon(name).pixmap(44).isNull(), qPrintable(name));
    }
    for (int face = 1; face <= 6; ++face) {
        const QPixmap die = SvgImage::render(QString(":/assets/images/dice-%1.svg").arg(face), {100, 100});
        QVERIFY2(!die.isNull(), qPrintable(QString::number(face)));
    }
}

// Icons follow the style's text colour, faded when disabled, in either appearance.
void TestWidgetKit::icons_take_the_colour_of_their_style() {
    Window window;
    auto* button = new TintedButton("check", {});
    UI::set_variant(button, "IconButton");
    window.add(button);
    QVERIFY(window.show());
    // rgb() leaves out the alpha, so the colour is compared apart from any fading, which has its
    // own check below.
    QCOMPARE(icon_colour(button->icon()).rgb(), Palette::INK.rgb());
    // The same button changes its variant, so its icon has to be tinted anew and not just once
    // when it is made.
    UI::set_variant(button, "Button");
    QCOMPARE(icon_colour(button->icon()).rgb(), QColor(Qt::white).rgb());
    // Out of 255, so a disabled icon shows at little more than half strength at most.
    QVERIFY(icon_colour(button->icon(), QIcon::Disabled).alpha() < 140);

    _app.set_dark(true);
    auto* dark = new TintedButton("check", {});
    UI::set_variant(dark, "IconButton");
    window.add(dark);
    // Compared with the table of dark values and not with the current palette, so the check fails
    // if the switch to dark did not take effect.
    QTRY_COMPARE(icon_colour(dark->icon()).rgb(), Palette::DARK.value("INK").rgb());
}

// The kit's icon button draws itself: its icon in INK of the appearance shown, faded when disabled.
void TestWidgetKit::icon_button_draws_its_icon_in_ink() {
    // The INK-coloured pixels and the strongest of them.
    const auto ink = [](QWidget* widget) {
        const QImage image = picture(widget);
        int count = 0;
        int alpha = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QColor colour = image.pixelColor(x, y);
                // The colour has to be exactly INK, while its alpha may vary: the smoothed edges
                // count as well, and the highest alpha tells how strong the icon is drawn.
                if (colour.rgb() == Palette::INK.rgb()) {
                    ++count;
                    alpha = qMax(alpha, colour.alpha());
                }
            }
        }
        return std::pair{count, alpha};
    };
    for (const bool dark : {false, true}) {
        _app.set_dark(dark);
        // Made after the switch and without a window, so the button takes its colour from the
        // palette in force.
        std::unique_ptr<QAbstractButton> button(UI::icon_button("check", [] {}));
        QCOMPARE(button->minimumSize(), QSize(72, 72));
        button->resize(button->sizeHint());
        const auto [count, alpha] = ink(button.get());
        // A handful of matching pixels could be chance; more than 20 mean that strokes are drawn.
        QVERIFY(count > 20);
        QCOMPARE(alpha, 255);
        button->setEnabled(false);
        QVERIFY(ink(button.get()).second < 140);
    }
}

void TestWidgetKit::icon_badge_tints_its_icon() {
    std::unique_ptr<QWidget> standard(UI::icon_badge("plus", 80));
    const QImage image = picture(standard.get());
    QCOMPARE(standard->size(), QSize(80, 80));
    // The first point lies above the icon on the tinted ground, the second in the middle, where
    // the two strokes of the plus cross, and the third in the corner outside the round badge.
    QCOMPARE(image.pixelColor(40, 8), Palette::PRIMARY_SOFT);
    QCOMPARE(image.pixelColor(40, 40), Palette::PRIMARY);
    QCOMPARE(image.pixelColor(2, 2).alpha(), 0);
    // The badge must not catch taps, so that they reach the control it sits on.
    QVERIFY(standard->testAttribute(Qt::WA_TransparentForMouseEvents));

    // The ground colour comes first and the icon's second, so the middle of the plus has to show
    // the latter.
    std::unique_ptr<QWidget> custom(UI::icon_badge("plus", 80, Palette::INK, Palette::SURFACE));
    QCOMPARE(picture(custom.get()).pixelColor(40, 40), Palette::SURFACE);
}

QTEST_MAIN(TestWidgetKit)
#include "test_widget_kit.moc"
