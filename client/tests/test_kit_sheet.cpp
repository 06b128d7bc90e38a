// Renders every widget of the kit in the light and the dark appearance into PNG files of the build
// folder, for people to look at.
#include <QApplication>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>
#include <algorithm>

#include "kit_support.h"
#include "scenes/games/match_host.h"
#include "scenes/games/match_ui.h"
#include "services/user_record.h"
#include "ui/avatar.h"
#include "ui/avatars.h"
#include "ui/list_column.h"
#include "ui/row.h"
#include "ui/svg_image.h"
#include "ui/ui.h"

namespace {

// Order counts here: icons() shows all eighteen names as badges, which fills two rows of its
// nine-column grid, and then the first nine again as buttons. A name moved into or out of the
// first nine changes which icons are pictured as buttons.
const QStringList ICONS = {"back",    "home",       "games",   "people", "profile", "plus",
                           "play",    "add-person", "chat",    "check",  "close",   "send",
                           "history", "menu",       "rematch", "lock",   "edit",    "logout"};
// Both columns are fixed to this width, and sheet() works out the page's width from it.
constexpr int COLUMN_WIDTH = 720;

// A page as the match controls see it; the sheet shows no toasts.
class SheetPage : public QFrame, public MatchHost {
  public:
    SheetPage() { UI::set_variant(this, "Page"); }
    QWidget* page_widget() override { return this; }
    void toast(const QString&) override {}
};

// Fills row by row: with 7 columns, the widget at index 9 lands in row 1, column 2. The layout
// makes the panel the parent of the widgets, and the panel itself has no parent until the caller
// puts it into a layout. An empty list gives an empty panel; columns must not be 0.
QWidget* grid_of(const QList<QWidget*>& widgets, int columns) {
    auto* panel = new QWidget;
    auto* grid = new QGridLayout(panel);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(12);
    for (int index = 0; index < widgets.size(); ++index) {
        grid->addWidget(widgets[index], index / columns, index % columns, Qt::AlignCenter);
    }
    return panel;
}

QWidget* avatars() {
    QList<QWidget*> faces;
    for (int index = 0; index < Avatars::MOTIFS.size(); ++index) {
        // The colour index wraps round, so it stays in range even with more motifs than colours:
        // with n colours, motif n takes colour 0 again.
        const QString url = Avatars::make_url(Avatars::MOTIFS[index].first, index % Avatars::COLORS.size());
        faces.append(Avatar::create({.id = "m" + QString::number(index), .avatar_url = url}, 72));
    }
    // From here on no picture is set, so each face shows what the avatar makes of the rest of the
    // record: a display name with the online mark, a username alone, the name of a deleted
    // account, and a record with nothing in it.
    faces.append(Avatar::create({.id = "anna", .display_name = "anna", .online = true}, 72));
    faces.append(Avatar::create({.id = "u1", .username = "bo"}, 72));
    faces.append(Avatar::create({.id = "x", .display_name = "Gelöschtes Konto"}, 72));
    faces.append(Avatar::create({}, 72));
    // Unlike the face before it, this one is never given a user at all, only a size.
    auto* blank = new Avatar;
    blank->set_diameter(72);
    faces.append(blank);
    return grid_of(faces, 7);
}

QWidget* icons() {
    QList<QWidget*> badges;
    for (const QString& name : ICONS) {
        badges.append(UI::icon_badge(name, 64));
    }
    for (const QString& name : ICONS.mid(0, 9)) {
        badges.append(UI::icon_button(name, [] {}));
    }
    badges.append(UI::icon_button(
        "send", [] {}, "Button"));
    QAbstractButton* disabled = UI::icon_button(
        "check", [] {}, "Button");
    disabled->setEnabled(false);
    badges.append(disabled);
    // Disabled once more without the "Button" variant, as the two looks are styled apart.
    QAbstractButton* disabled_icon = UI::icon_button("close", [] {});
    disabled_icon->setEnabled(false);
    badges.append(disabled_icon);
    return grid_of(badges, 9);
}

// The counts step from none to one, two and three digits, to show how the badge copes with its
// text. These seven badges fill the first row of seven, so the dice start a row of their own; one
// more badge would push them along.
QWidget* badges_and_dice() {
    QList<QWidget*> items = {UI::count_badge(0),         UI::count_badge(9),     UI::count_badge(10),
                             UI::count_badge(250),       UI::game_badge("dice"), UI::game_badge("word_guess"),
                             UI::game_badge("dice", 120)};
    for (int face = 1; face <= 6; ++face) {
        auto* die = new QLabel;
        die->setPixmap(SvgImage::render(QString(":/assets/images/dice-%1.svg").arg(face), {72, 72}));
        items.append(die);
    }
    return grid_of(items, 7);
}

// The page is needed only by the two cancel buttons, which take it as their match host.
QWidget* buttons(SheetPage* page) {
    auto* panel = new QWidget;
    auto* column = new QVBoxLayout(panel);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(UI::text_button("Würfeln", [] {}));
    column->addWidget(UI::text_button(
        "Erneut versuchen", [] {}, "SecondaryButton"));
    column->addWidget(UI::text_button(
        "Konto löschen", [] {}, "DangerButton"));
    column->addWidget(UI::text_button(
        "Mehr anzeigen", [] {}, "FlatButton"));
    QPushButton* disabled = UI::text_button("Speichern", [] {});
    disabled->setEnabled(false);
    column->addWidget(disabled);
    column->addWidget(MatchUI::cancel_button(page, "m1", [](const QJsonObject&) {}));
    QPushButton* armed = MatchUI::cancel_button(page, "m1", [](const QJsonObject&) {});
    // click() runs the button's handlers before it returns, so the sheet has the same button side
    // by side untouched and after one press.
    armed->click();
    column->addWidget(armed);
    return panel;
}

QWidget* rows() {
    // A row takes a single widget at its end, so the two answer buttons are wrapped in one.
    auto* trailing = new QWidget;
    auto* pair = new QHBoxLayout(trailing);
    pair->setContentsMargins(0, 0, 0, 0);
    pair->addWidget(UI::icon_button(
        "check", [] {}, "Button"));
    pair->addWidget(UI::icon_button("close", [] {}));
    return UI::card({
        UI::row("Dice", "mit Anna und Bo · vor 5 Min.", UI::game_badge("dice"), UI::icon_badge("play", 56)),
        UI::row("Anna", "Bis gleich!", Avatar::create({.id = "anna", .display_name = "Anna", .online = true}),
                UI::count_badge(12)),
        UI::row("Ein Titel, der viel zu lang für eine einzige Zeile ist und gekürzt wird",
                "Auch der Untertitel ist zu lang für eine Zeile und endet mit Auslassungspunkten",
                Avatar::create({.id = "u1", .avatar_url = "owl:4"})),
        UI::row("Freundschaftsanfrage von Cem", "", Avatar::create({.id = "c", .display_name = "Cem"}),
                trailing),
        UI::row("Neues Spiel starten", "", UI::icon_badge("plus")),
    });
}

QWidget* first_column(SheetPage* page) {
    auto* column = new QWidget;
    column->setFixedWidth(COLUMN_WIDTH);
    auto* stack = new QVBoxLayout(column);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);
    stack->addWidget(UI::page_header(
        "Partie mit Anna", [] {}, UI::icon_button("menu", [] {})));
    stack->addWidget(UI::page_header("Ein sehr langer Seitentitel, der nicht in die Zeile passt", [] {}));
    // This list is a ListColumn and may still be building when the page is shown, which is why
    // sheet() waits before it takes the picture.
    QWidget* list = UI::scroll_list(column);
    list->layout()->addWidget(UI::section("Du bist dran (2)"));
    list->layout()->addWidget(rows());
    list->layout()->addWidget(UI::section("Beendet"));
    list->layout()->addWidget(UI::card({UI::row("Nur ein Titel")}));
    list->layout()->addWidget(UI::empty_state(
        "Noch keine Freunde.\nFüge jemanden über den Nutzernamen hinzu.", "Freund hinzufügen", [] {}));
    list->layout()->addWidget(UI::empty_state("Keine Partien"));
    list->layout()->addWidget(buttons(page));
    return column;
}

// Hands the menu button back through menu_anchor, which must not be null: the popup can be opened
// on it only later, once the page is shown.
QWidget* second_column(QAbstractButton** menu_anchor) {
    auto* column = new QWidget;
    column->setFixedWidth(COLUMN_WIDTH);
    auto* stack = new QVBoxLayout(column);
    stack->setContentsMargins(24, 28, 24, 28);
    stack->setSpacing(16);
    stack->addWidget(UI::section("Avatare"));
    stack->addWidget(avatars());
    stack->addWidget(UI::section("Symbole"));
    stack->addWidget(icons());
    stack->addWidget(UI::section("Zähler, Spiele, Würfel"));
    stack->addWidget(badges_and_dice());
    *menu_anchor = UI::icon_button("menu", [] {});
    stack->addWidget(*menu_anchor, 0, Qt::AlignRight);
    // Takes up the spare height, so that the sections stay together at the top.
    stack->addStretch();
    return column;
}

}  // namespace

class TestKitSheet : public QObject {
    Q_OBJECT

  private slots:
    void sheet_data();
    void sheet();
};

// Qt Test runs sheet() once for each of these rows.
void TestKitSheet::sheet_data() {
    QTest::addColumn<bool>("dark");
    QTest::newRow("light") << false;
    QTest::newRow("dark") << true;
}

void TestKitSheet::sheet() {
    QFETCH(bool, dark);
    // Declared before the page, so that it is destroyed after it. The appearance is set before the
    // first widget is made.
    kit_support::AppServices app;
    app.set_dark(dark);
    SheetPage page;
    auto* columns = new QHBoxLayout(&page);
    columns->setContentsMargins(0, 0, 0, 0);
    columns->setSpacing(2);
    QAbstractButton* menu_anchor = nullptr;
    columns->addWidget(first_column(&page));
    columns->addWidget(second_column(&menu_anchor));
    // The width is 2 * 720 + 2 = 1442, the 2 being the gap between the columns. The height is
    // fixed, and whatever the first column's list has to scroll to is not in the picture, so a
    // longer list needs a larger number here.
    page.resize(2 * COLUMN_WIDTH + 2, 2200);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    // A list shows what does not fit its first frames in later ones, sooner or later as the machine
    // allows: the sheet is pictured whole.
    const QList<ListColumn*> lists = page.findChildren<ListColumn*>();
    // The check keeps the event loop running, without which the later frames would never come. If
    // no list were found, it would pass at once.
    QTRY_VERIFY(
        std::none_of(lists.begin(), lists.end(), [](ListColumn* list) { return list->is_building(); }));
    // The window focuses its first control; the sheet shows the looks without the keyboard's focus.
    if (QWidget* focused = QApplication::focusWidget()) {
        focused->clearFocus();
    }

    UI::popup_menu(menu_anchor,
                   {{.text = "Partie wirklich beenden? Sie wird für alle abgebrochen, deine "
                             "Mitspieler werden informiert.",
                     .label = true},
                    {.text = "Ja, Partie beenden", .icon = "close", .danger = true, .callback = [] {}},
                    {.text = "Verlauf", .icon = "history", .callback = [] {}},
                    {.text = "Weiterspielen", .callback = [] {}}});

    // Each appearance has a file name of its own, so the second run does not replace the picture
    // of the first.
    const QString name = dark ? "kit_sheet_dark.png" : "kit_sheet_light.png";
    // An empty answer passes; otherwise the text becomes the failure message.
    const QString changes = kit_support::compare_look(page.grab().toImage(), name, SCREENSHOT_DIR);
    QVERIFY2(changes.isEmpty(), qPrintable(changes));
}

QTEST_MAIN(TestKitSheet)
#include "test_kit_sheet.moc"
