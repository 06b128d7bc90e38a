// The rows of the widget kit in every state, drawn in the light and the dark appearance and compared
// pixel by pixel with the committed look, allowing for anti-aliasing.
#include <QApplication>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QTest>
#include <QVBoxLayout>

#include "kit_support.h"
#include "services/user_record.h"
#include "ui/avatar.h"
#include "ui/palette.h"
#include "ui/row.h"
#include "ui/ui.h"

namespace {

constexpr int WIDTH = 720;

QWidget* trailing_pair() {
    auto* pair = new QWidget;
    auto* line = new QHBoxLayout(pair);
    line->setContentsMargins(0, 0, 0, 0);
    line->addWidget(UI::icon_button(
        "check", [] {}, "Button"));
    line->addWidget(UI::icon_button("close", [] {}));
    return pair;
}

Row* unread_chat_row() {
    Row* row = UI::row("Anna", "Spielst du mit?", Avatar::create({.id = "anna", .display_name = "Anna"}),
                       UI::count_badge(3));
    row->set_subtitle_color(Palette::INK);
    return row;
}

Row* finished_row() {
    Row* row = UI::row("Dice · allein", "Abgebrochen · vor 2 Std.", UI::game_badge("dice"));
    auto* faded = new QGraphicsOpacityEffect(row);
    faded->setOpacity(0.85);
    row->setGraphicsEffect(faded);
    return row;
}

// Resting, pressed, hovered and highlighted rows, each kind of leading and trailing part, texts
// too long for the width, and a row taller than the minimum.
QWidget* sheet() {
    auto* page = new QWidget;
    UI::set_variant(page, "Page");
    page->setFixedWidth(WIDTH);
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(24, 28, 24, 28);
    column->setSpacing(16);
    column->addWidget(UI::section("Du bist dran (2)"));
    column->addWidget(UI::card({
        UI::row("Dice · Anna, Ben und Cem", "Du bist dran · gerade eben", UI::game_badge("dice"),
                UI::icon_badge("play", 56, Palette::PRIMARY, QColor(Qt::white))),
        unread_chat_row(),
        UI::row("Ein Titel, der viel zu lang für eine einzige Zeile ist und gekürzt wird",
                "Auch der Untertitel ist zu lang für eine Zeile und endet mit Auslassungspunkten",
                Avatar::create({.id = "u1", .avatar_url = "owl:4"})),
        UI::row("Freundschaftsanfrage von Cem", "", Avatar::create({.id = "c", .display_name = "Cem"}),
                trailing_pair()),
    }));
    Row* pressed = UI::row("Gedrückt", "Bo · online", Avatar::create({.id = "bo", .display_name = "Bo"}));
    pressed->setDown(true);
    Row* hovered = UI::row("Unter dem Zeiger", "", UI::icon_badge("people"));
    hovered->setObjectName("hovered");
    Row* picked = UI::row("Ausgewählt", "Markiert in PRIMARY_SOFT", UI::icon_badge("check"));
    picked->setCheckable(true);
    picked->setChecked(true);
    column->addWidget(UI::card({pressed, hovered, picked, finished_row()}));
    column->addWidget(
        UI::card({UI::row("Neues Spiel starten", "Allein oder gegen Freunde", UI::icon_badge("plus"))}));
    column->addWidget(UI::card(
        {UI::row("Groß", "Ein Avatar von 180", Avatar::create({.id = "g", .display_name = "Gustav"}, 180)),
         UI::row("Nur ein Titel")}));
    column->addStretch();
    return page;
}

}  // namespace

class TestRowLook : public QObject {
    Q_OBJECT

  private slots:
    void rows_look_as_committed_data();
    void rows_look_as_committed();
};

void TestRowLook::rows_look_as_committed_data() {
    QTest::addColumn<bool>("dark");
    QTest::newRow("light") << false;
    QTest::newRow("dark") << true;
}

void TestRowLook::rows_look_as_committed() {
    QFETCH(bool, dark);
    kit_support::AppServices app;
    app.set_dark(dark);
    std::unique_ptr<QWidget> page(sheet());
    page->show();
    QVERIFY(QTest::qWaitForWindowExposed(page.get()));
    // The window focuses its first row; the look is that of rows without the keyboard's focus.
    if (QWidget* focused = QApplication::focusWidget()) {
        focused->clearFocus();
    }
    auto* hovered = page->findChild<Row*>("hovered");
    // From outside the row, since the pointer may still rest where the last case left it.
    QTest::mouseMove(page->windowHandle(), QPoint(1, 1));
    QTest::mouseMove(page->windowHandle(), hovered->mapTo(page.get(), hovered->rect().center()));
    QTRY_VERIFY(hovered->underMouse());
    const QString name = dark ? "rows_dark.png" : "rows_light.png";
    const QString changes = kit_support::compare_look(page->grab().toImage(), name, SCREENSHOT_DIR);
    QVERIFY2(changes.isEmpty(), qPrintable(changes));
}

QTEST_MAIN(TestRowLook)
#include "test_row_look.moc"
