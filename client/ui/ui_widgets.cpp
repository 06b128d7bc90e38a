// Icons, labels, cards, rows, badges, buttons and headers.
#include <QButtonGroup>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QStyle>
#include <QVBoxLayout>

#include "ui/accessibility.h"
#include "ui/button_strip.h"
#include "ui/card.h"
#include "ui/count_badge.h"
#include "ui/elided_label.h"
#include "ui/games_catalog.h"
#include "ui/icon_button.h"
#include "ui/palette.h"
#include "ui/rounded_panel.h"
#include "ui/row.h"
#include "ui/svg_image.h"
#include "ui/theme_builder.h"
#include "ui/tinted_button.h"
#include "ui/ui.h"

namespace {

// Shares are fractions of the badge's side: a 45 px badge gives 22.5, which icon_badge rounds to a
// 23 px icon.
constexpr double ICON_BADGE_ICON_SHARE = 0.5;
constexpr double GAME_BADGE_RADIUS_SHARE = 0.28;
constexpr double GAME_BADGE_INSET_SHARE = 0.16;
constexpr int EMPTY_STATE_SPACING = 20;
constexpr int EMPTY_STATE_INSET = 40;
constexpr int HEADER_SPACING = 12;
constexpr int CHOICE_INSET = 8;

}  // namespace

// Keys are the base names of the icon files, values the names that screen readers speak. Lookups
// use value(), which gives an empty string for a missing key, so an icon button whose icon has no
// entry here stays nameless without any error. The table is filled during static initialisation,
// so other files' static initialisers must not read it.
const QHash<QString, QString> UI::ICON_NAMES = {
    {"back", "Zurück"},
    {"home", "Start"},
    {"games", "Spiele"},
    {"people", "Freunde"},
    {"profile", "Profil"},
    {"plus", "Neues Spiel"},
    {"play", "Herausfordern"},
    {"add-person", "Freund hinzufügen"},
    {"chat", "Nachricht schreiben"},
    {"check", "Annehmen"},
    {"close", "Ablehnen"},
    {"send", "Senden"},
    {"history", "Verlauf"},
    {"menu", "Menü"},
    {"rematch", "Revanche"},
    {"lock", "Gehalten"},
    {"edit", "Avatar ändern"},
    {"logout", "Abmelden"},
};

namespace {

// A square badge that draws an image on a fill and lets taps through.
RoundedPanel* image_badge(const QColor& fill, double radius, int size, const QPixmap& image) {
    auto* badge = new RoundedPanel(fill, radius);
    badge->setFixedSize(size, size);
    badge->set_image(image);
    // The widget beneath gets the tap, so a badge lying on something tappable does not swallow it.
    badge->setAttribute(Qt::WA_TransparentForMouseEvents);
    return badge;
}

}  // namespace

// Qt weighs a style sheet's property selectors when it polishes a widget and does not look again
// when the property changes. A widget that is already polished is therefore unpolished and
// polished anew; one not yet polished picks the variant up by itself when it is first shown.
void UI::set_variant(QWidget* widget, const QString& style) {
    widget->setProperty("variant", style);
    if (widget->testAttribute(Qt::WA_WState_Polished)) {
        widget->style()->unpolish(widget);
        widget->style()->polish(widget);
        widget->update();
    }
}

// The leading ":" makes this a Qt resource path, so an icon has to be compiled into the resources
// and not just lie on disk.
QString UI::icon_path(const QString& icon_name) {
    return ":/assets/icons/" + icon_name + ".svg";
}

QIcon UI::icon(const QString& icon_name) {
    return QIcon(icon_path(icon_name));
}

// Screen readers say the capitals letter by letter or shouted; they get the text as written.
QLabel* UI::section(const QString& text) {
    auto* label = new QLabel(text.toUpper());
    set_variant(label, "SectionLabel");
    label->setAccessibleName(text);
    Accessibility::set_role(label, QAccessible::Heading);
    return label;
}

QFrame* UI::card(const QList<QWidget*>& rows) {
    return new Card(rows);
}

QFrame* UI::card(qsizetype count, std::function<QWidget*(qsizetype)> make_row) {
    return new Card(count, std::move(make_row));
}

Row* UI::row(const QString& title, const QString& subtitle, QWidget* leading, QWidget* trailing) {
    return new Row(title, subtitle, leading, trailing);
}

QLabel* UI::count_badge(int count) {
    return new CountBadge(CountBadge::text_for(count));
}

// Goes through the same text_for() as count_badge, so that what is spoken derives from the very
// text the badge shows.
QString UI::with_count(const QString& name, int count) {
    return name + ", " + CountBadge::spoken(CountBadge::text_for(count));
}

QWidget* UI::icon_badge(const QString& icon_name, int size, std::optional<QColor> bg,
                        std::optional<QColor> fg) {
    const int icon_size = qRound(size * ICON_BADGE_ICON_SHARE);
    const QPixmap image =
        SvgImage::tinted(icon_path(icon_name), {icon_size, icon_size}, fg.value_or(Palette::PRIMARY));
    RoundedPanel* badge = image_badge(bg.value_or(Palette::PRIMARY_SOFT), size, size, image);
    badge->setAccessibleName(ICON_NAMES.value(icon_name));
    return badge;
}

QWidget* UI::game_badge(const QString& game_id, int size) {
    const GameInfo game = GamesCatalog::get_game(game_id);
    // The inset is cut to whole pixels before it is doubled, so that the margin is the same on
    // both sides: a size of 48 gives 7.68, cut to 7, and an inner side of 34.
    const int inner = size - 2 * int(size * GAME_BADGE_INSET_SHARE);
    return image_badge(game.color, int(size * GAME_BADGE_RADIUS_SHARE), size,
                       SvgImage::render(game.icon, {inner, inner}));
}

// "IconButton" picks a class of its own; any other variation is a tinted button that carries the
// variation as its style variant. Both come back without a parent, so the caller has to place them
// in a layout or give them one.
QAbstractButton* UI::icon_button(const QString& icon_name, Callback callback, const QString& variation) {
    QAbstractButton* button = nullptr;
    if (variation == "IconButton") {
        button = new IconButton(icon_name);
    } else {
        auto* tinted = new TintedButton(icon_name, {});
        set_variant(tinted, variation);
        // A minimum and not a fixed size: the style may make the button larger, but never smaller
        // than this square.
        tinted->setMinimumSize(ICON_BUTTON_SIZE, ICON_BUTTON_SIZE);
        button = tinted;
    }
    button->setAccessibleName(ICON_NAMES.value(icon_name));
    // The button is also the context object, so the callback is dropped with the button and cannot
    // run after it.
    QObject::connect(button, &QAbstractButton::clicked, button, std::move(callback));
    return button;
}

QWidget* UI::trailing_buttons(const QList<QAbstractButton*>& buttons) {
    return new ButtonStrip(buttons);
}

// An empty variation sets no property at all, which leaves the button to the plain QPushButton
// rules.
QPushButton* UI::text_button(const QString& text, Callback callback, const QString& variation) {
    auto* button = new QPushButton(text);
    if (!variation.isEmpty()) {
        set_variant(button, variation);
    }
    QObject::connect(button, &QPushButton::clicked, button, std::move(callback));
    return button;
}

// The callback is used only together with a button text; without the text there is no button and
// the callback is dropped. The layout makes the panel the parent of the label and the button, so
// deleting the panel frees them.
QWidget* UI::empty_state(const QString& text, const QString& button_text, Callback callback) {
    auto* panel = new QWidget;
    auto* group = new QVBoxLayout(panel);
    group->setContentsMargins(EMPTY_STATE_INSET, EMPTY_STATE_INSET, EMPTY_STATE_INSET, EMPTY_STATE_INSET);
    group->setSpacing(EMPTY_STATE_SPACING);
    auto* message = new QLabel(text);
    set_variant(message, "MutedLabel");
    message->setAlignment(Qt::AlignCenter);
    message->setWordWrap(true);
    group->addWidget(message);
    if (!button_text.isEmpty()) {
        // Without the alignment the layout would stretch the button across the panel's whole
        // width.
        group->addWidget(text_button(button_text, std::move(callback), "SecondaryButton"), 0,
                         Qt::AlignHCenter);
    }
    return panel;
}

QWidget* UI::error_state(const QString& error, Callback retry) {
    // The condition is evaluated before the chosen branch moves `retry` away. Without a callback
    // the panel holds the message alone.
    QWidget* panel = retry ? empty_state(error, "Erneut versuchen", std::move(retry)) : empty_state(error);
    // Relies on the message being the only QLabel that empty_state puts in the panel; with another
    // one there, the alert could land on the wrong label.
    Accessibility::set_alert(panel->findChild<QLabel*>(), error);
    return panel;
}

// Without a trailing widget an empty square of an icon button's size keeps the title where it would be.
QFrame* UI::page_header(const QString& title, Callback on_back, QWidget* trailing) {
    auto* bar = new QFrame;
    set_variant(bar, "HeaderBar");
    auto* line = new QHBoxLayout(bar);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(HEADER_SPACING);
    line->addWidget(icon_button("back", std::move(on_back)));
    auto* heading = new ElidedLabel(title);
    set_variant(heading, "TitleLabel");
    // The stretch gives the title all the width that the two ends leave over.
    line->addWidget(heading, 1);
    if (!trailing) {
        // A widget, not a spacer item: layouts leave out the spacing beside spacer items.
        trailing = new QWidget;
        trailing->setFixedSize(ICON_BUTTON_SIZE, ICON_BUTTON_SIZE);
    }
    line->addWidget(trailing);
    return bar;
}

QFrame* UI::choice_strip(const QStringList& texts, int chosen, std::function<void(int)> on_choose) {
    auto* row = new QWidget;
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(CHOICE_INSET, CHOICE_INSET, CHOICE_INSET, CHOICE_INSET);
    // A button group is exclusive by default: checking one button unchecks the previous one, and
    // tapping the checked one does not uncheck it. The row owns the group.
    auto* group = new QButtonGroup(row);
    for (int index = 0; index < texts.size(); ++index) {
        auto* button = new QPushButton(texts[index]);
        set_variant(button, "NavButton");
        button->setCheckable(true);
        // Set before the signal is connected, so that building the strip does not report the
        // initial choice as a new one. An index outside the list, such as -1, leaves every button
        // unchecked.
        button->setChecked(index == chosen);
        QObject::connect(button, &QPushButton::toggled, button, [on_choose, index](bool checked) {
            // A change fires `toggled` on two buttons. Going from 0 to 2, button 0 reports false
            // and is ignored, and button 2 reports true and calls on_choose(2).
            if (checked) {
                on_choose(index);
            }
        });
        // A widget's own style sheet wins over the application's for the font size, while the
        // other properties still come from the variant.
        button->setStyleSheet(QString("QPushButton { font-size: %1px; }")
                                  .arg(ThemeBuilder::text_size(ThemeBuilder::SIZE_SMALL)));
        group->addButton(button);
        line->addWidget(button, 1);
    }
    return card({row});
}
