// The dice page's scrolling content: the score strip and last-turn sentence, the cancel text, and
// the score sheet. The result card and the tray have files of their own.
#include <QFrame>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include "scenes/games/dice/dice_game.h"
#include "scenes/games/dice/sheet_row.h"
#include "scenes/games/match_ui.h"
#include "ui/avatar.h"
#include "ui/palette.h"
#include "ui/theme_builder.h"
#include "ui/ui.h"

// The order here is the order of the sheet's rows, and the strings double as the JSON keys of a
// player's sheet and of the preview. UPPER has six entries and LOWER seven, so _sheet() runs along
// LOWER and fills the place beside "chance" with the bonus row.
const QStringList DiceGamePage::UPPER = {"ones", "twos", "threes", "fours", "fives", "sixes"};
const QStringList DiceGamePage::LOWER = {"threeKind",     "fourKind", "fullHouse", "smallStraight",
                                         "largeStraight", "fiveKind", "chance"};
// Lower categories have no entry here and upper ones have none in LABELS. A row looks its key up
// in both: "fours" yields face 4 and an empty text, "chance" yields face 0 and the text "Chance".
const QHash<QString, int> DiceGamePage::UPPER_FACE = {{"ones", 1},  {"twos", 2},  {"threes", 3},
                                                      {"fours", 4}, {"fives", 5}, {"sixes", 6}};
const QHash<QString, QString> DiceGamePage::LABELS = {{"threeKind", "3er-Pasch"},
                                                      {"fourKind", "4er-Pasch"},
                                                      {"fullHouse", "Full House"},
                                                      {"smallStraight", "Kl. Straße"},
                                                      {"largeStraight", "Gr. Straße"},
                                                      {"fiveKind", "5er-Pasch"},
                                                      {"chance", "Chance"}};
// Full names for sentences and screen readers. Lookups pass the key itself as the fallback, so an
// unlisted category appears under its key rather than as an empty string.
const QHash<QString, QString> DiceGamePage::NAMES = {{"ones", "Einser"},
                                                     {"twos", "Zweier"},
                                                     {"threes", "Dreier"},
                                                     {"fours", "Vierer"},
                                                     {"fives", "Fünfer"},
                                                     {"sixes", "Sechser"},
                                                     {"threeKind", "Dreierpasch"},
                                                     {"fourKind", "Viererpasch"},
                                                     {"fullHouse", "Full House"},
                                                     {"smallStraight", "Kleine Straße"},
                                                     {"largeStraight", "Große Straße"},
                                                     {"fiveKind", "Fünferpasch"},
                                                     {"chance", "Chance"}};

namespace {

constexpr int STRIP_AVATAR = 64;
constexpr int STRIP_SPACING = 28;
constexpr int STRIP_NAME_GAP = 12;
constexpr int HEADING_AVATAR = 38;
constexpr int HEADING_HEIGHT = 58;
constexpr int CONTENT_SPACING = 20;
constexpr int DIVIDER_WIDTH = 2;
constexpr double SUMS_ROW_SHARE = 0.85;
constexpr int HINT_TEXT_SIZE = 20;
const QList<int> COLUMN_WIDTHS = {76, 64, 50, 42};

// A sheet line: its two halves side by side, with the vertical divider painted between them.
class SheetLine : public QWidget {
  public:
    // The gap between the halves is exactly as wide as the divider, so the painted line covers
    // neither of them. Adding the halves to the layout makes them children of this widget, which
    // is why paintEvent() can keep using the plain _left pointer.
    SheetLine(QWidget* left, QWidget* right) {
        auto* halves = new QHBoxLayout(this);
        halves->setContentsMargins(0, 0, 0, 0);
        halves->setSpacing(DIVIDER_WIDTH);
        halves->addWidget(left, 1);
        halves->addWidget(right, 1);
        _left = left;
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        // right() is the last pixel column inside the left half. A left half 300 wide starting at
        // 0 gives 299, so the divider fills 300 and 301 and the right half begins at 302.
        painter.fillRect(_left->geometry().right() + 1, 0, DIVIDER_WIDTH, height(), Palette::LINE);
    }

  private:
    QWidget* _left;
};

QLabel* styled_label(const QString& text, const QString& style) {
    auto* label = new QLabel(text);
    UI::set_variant(label, style);
    return label;
}

// A missing or null value gives an empty string, while a scored zero gives "0". Callers rely on
// that difference to tell an open category from one that was entered without points.
QString points_text(const QJsonValue& points) {
    return points.isDouble() ? QString::number(points.toInt()) : QString();
}

// The avatar heading's half-line, laid out as the rows place their cells, so that the avatars stand
// above the points columns.
QHBoxLayout* half_line(QWidget* half) {
    auto* line = new QHBoxLayout(half);
    line->setContentsMargins(SheetRow::INSET_X, 0, SheetRow::INSET_X, 0);
    line->setSpacing(SheetRow::CELL_SPACING);
    return line;
}

}  // namespace

// Rebuilds the whole content from the match record, so whatever changes the record or the
// selection must come through here to be seen in the sheet. The sheet is drawn for every status;
// only the part above it differs. Without a record nothing is touched, and an earlier error panel
// would stay.
void DiceGamePage::_show() {
    if (_match.isEmpty()) {
        return;
    }
    // Has to run before _replace_content(), because Qt moves the keyboard focus away from a widget
    // that gets hidden. The restore comes last, when the new rows and the tray are in their final
    // state and can take the focus.
    const bool focus_inside = _note_focus_place();
    const QString status = _match.value("status").toString();
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(CONTENT_SPACING);
    if (status == "finished") {
        column->addWidget(_result_card());
    } else if (status == "cancelled") {
        column->addWidget(_cancel_text());
    } else {
        column->addWidget(_score_strip());
        // Empty until a turn has been entered; no label is added then, which would otherwise leave
        // a blank line and a second spacing of 20 above the sheet.
        const QString sentence = _last_turn_sentence();
        if (!sentence.isEmpty()) {
            QLabel* label = styled_label(sentence, "MutedLabel");
            label->setWordWrap(true);
            label->setAlignment(Qt::AlignCenter);
            column->addWidget(label);
        }
    }
    column->addWidget(_sheet());
    _replace_content(content);
    _menu_button->setVisible(status == "active");
    _tray->setVisible(status == "active");
    if (status == "active") {
        _show_tray();
    }
    if (focus_inside) {
        _restore_focus_place();
    }
}

// The match record, holds and selection stay; only the panel shows.
void DiceGamePage::_show_error(const QString& text) {
    const bool focus_inside = _note_focus_place();
    _replace_content(UI::error_state(text, [this] { _load(); }));
    _tray->hide();
    if (focus_inside) {
        _restore_focus_place();
    }
}

// Built whole before it enters the list; the old content is only hidden and goes at the frame's end.
void DiceGamePage::_replace_content(QWidget* content) {
    // Hiding takes the old content out of the layout's reckoning at once, so the two never share
    // the space. Deletion waits for the event loop, because the call may come from a signal of a
    // widget inside that very content, such as a tapped row.
    if (_content) {
        _content->hide();
        _content->deleteLater();
    }
    _content = content;
    _list->layout()->addWidget(content);
    // A child added to a parent that is already visible does not appear by itself right away.
    // Showing it here makes it visible before _show() restores the focus.
    content->show();
}

// In match order, unlike the sheet.
QWidget* DiceGamePage::_score_strip() {
    auto* strip = new QWidget;
    auto* items = new QHBoxLayout(strip);
    items->setContentsMargins(0, 0, 0, 0);
    items->setSpacing(STRIP_SPACING);
    items->addStretch(1);
    const QJsonObject totals = _match.value("view").toObject().value("totals").toObject();
    const QString current = _match.value("currentPlayer").toString();
    for (const QJsonValue& value : _match.value("players").toArray()) {
        const QString id = value.toString();
        auto* item = new QWidget;
        item->setObjectName("StripItem");
        auto* line = new QHBoxLayout(item);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(STRIP_NAME_GAP);
        line->addWidget(Avatar::create(_users.value(id, UserRecord{.id = id}), STRIP_AVATAR));
        auto* texts = new QVBoxLayout;
        texts->setSpacing(0);
        QLabel* total =
            styled_label(QString::number(totals.value(id).toObject().value("total").toInt()), "TitleLabel");
        QLabel* name = styled_label(_short_name(id), "MutedLabel");
        if (id == current) {
            // Rich text rather than a style sheet of its own, which would cost a style per label.
            for (QLabel* label : {total, name}) {
                // The text turns into markup here, so a name containing "<" or "&" must be escaped
                // or it would be parsed as a tag or entity. Colour and text go into one arg()
                // call, which replaces both in a single pass and leaves a "%1" inside a name
                // alone.
                label->setText(QString("<span style=\"color: %1\">%2</span>")
                                   .arg(Palette::PRIMARY.name(), label->text().toHtmlEscaped()));
            }
        }
        texts->addWidget(total);
        texts->addWidget(name);
        line->addLayout(texts);
        // The turn is otherwise shown by colour alone, so the spoken name says it in words.
        item->setAccessibleName(QString("%1: %2 Punkte%3")
                                    .arg(_short_name(id))
                                    .arg(totals.value(id).toObject().value("total").toInt())
                                    .arg(id == current ? ", am Zug" : ""));
        items->addWidget(item);
    }
    items->addStretch(1);
    return strip;
}

// Returns an empty string unless lastTurn is an object whose category is a string. The verb
// depends on whether the player is the user, and the noun on the points: 1 gives "1 Punkt", while
// 0 and 25 give "0 Punkte" and "25 Punkte".
QString DiceGamePage::_last_turn_sentence() const {
    const QJsonValue last = _match.value("view").toObject().value("lastTurn");
    const QJsonValue category = last.toObject().value("category");
    if (!last.isObject() || !category.isString()) {
        return {};
    }
    const QString player = last.toObject().value("player").toString();
    const int points = last.toObject().value("points").toInt();
    return QString("%1 %2 %3 %4 als %5 eingetragen.")
        .arg(_short_name(player), player == _my_id() ? "hast" : "hat")
        .arg(points)
        .arg(points == 1 ? "Punkt" : "Punkte", NAMES.value(category.toString(), category.toString()));
}

QWidget* DiceGamePage::_cancel_text() {
    QLabel* label = styled_label(MatchUI::cancel_text(_match, _users), "MutedLabel");
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignCenter);
    return label;
}

// The player count, held between 1 and 4, picks the entry one below it: two players get index 1
// and 64 pixels, five get index 3 and 42, and an empty list still gets 76. Headings, category
// rows, bonus and sums all use this width, which keeps the columns aligned.
int DiceGamePage::_column_width() const {
    const qsizetype players = _match.value("players").toArray().size();
    return COLUMN_WIDTHS.value(qBound<qsizetype>(1, players, COLUMN_WIDTHS.size()) - 1);
}

// From four players on, the columns are at their narrowest, so the digits shrink from 24 to 22.
int DiceGamePage::_plain_text_size() const {
    return _match.value("players").toArray().size() <= 3 ? 24 : 22;
}

// One player order is fetched once and handed to every line, so a column belongs to the same
// player from the heading down to the sums. A single player needs no heading. Each half gets a
// heading of its own, since a widget can have only one parent.
QWidget* DiceGamePage::_sheet() {
    const QStringList players = _ordered_players();
    QList<QWidget*> lines;
    if (players.size() > 1) {
        lines.append(new SheetLine(_sheet_heading(players), _sheet_heading(players)));
    }
    for (int line = 0; line < int(LOWER.size()); ++line) {
        QWidget* left = line < int(UPPER.size()) ? _category_row(UPPER[line], players) : _bonus_row(players);
        lines.append(new SheetLine(left, _category_row(LOWER[line], players)));
    }
    lines.append(_sums_line(players));
    QFrame* sheet = UI::card(lines);
    sheet->setObjectName("ScoreSheet");
    return sheet;
}

// Right-aligned over the points columns of its half.
QWidget* DiceGamePage::_sheet_heading(const QStringList& players) {
    auto* half = new QWidget;
    half->setFixedHeight(HEADING_HEIGHT);
    QHBoxLayout* line = half_line(half);
    line->addStretch(1);
    for (const QString& id : players) {
        // As wide as the points column, so that the avatar stands centred above it.
        Avatar* avatar = Avatar::create(_users.value(id, UserRecord{.id = id}), HEADING_AVATAR);
        avatar->setFixedSize(_column_width(), HEADING_AVATAR);
        line->addWidget(avatar);
    }
    return half;
}

// Screen readers read the user's own cell as the row's name and the other players' cells after it.
SheetRow* DiceGamePage::_category_row(const QString& key, const QStringList& players) {
    const QString name = NAMES.value(key, key);
    QList<SheetCell> cells;
    for (const QString& id : players) {
        // The user's cell has states of its own, such as preview and selected. The others' cells
        // only show what has been entered, blank on screen but spoken as "offen" while there is
        // nothing.
        if (id == _my_id()) {
            cells.append(_own_cell(key));
            continue;
        }
        const QString points = points_text(_sheet_of(id).value(key));
        cells.append(
            {.kind = SheetCell::Kind::Plain,
             .text = points,
             .text_size = _plain_text_size(),
             .spoken =
                 QString("%1, %2: %3").arg(_short_name(id), name, points.isEmpty() ? "offen" : points)});
    }
    const SheetRow::Leading leading{
        .face = UPPER_FACE.value(key), .text = LABELS.value(key), .text_size = players.size() <= 2 ? 24 : 20};
    // Selectability is tested first, so a key still held in _selected is drawn closed once it can
    // no longer be chosen.
    const SheetRow::Mode mode = !_selectable(key)  ? SheetRow::Mode::Closed
                                : key == _selected ? SheetRow::Mode::Selected
                                                   : SheetRow::Mode::Selectable;
    auto* row = new SheetRow(key, leading, cells, _column_width(), ROW_HEIGHT, mode);
    // Without a title the first cell's words become the row's name, which relies on
    // _ordered_players() putting the user first. A user who is not among the players has no such
    // cell, so the category's name is given instead.
    _name_for_screen_readers(row, players.contains(_my_id()) ? QString() : name);
    connect(row, &SheetRow::clicked, this, [this, key] { _pick(key); });
    return row;
}

// The order of the tests matters: an entered score wins over any preview, then come the points the
// current dice would bring, then the open cell. The test is for the key and not its value, so a
// category entered with 0 counts as filled and shows "0".
SheetCell DiceGamePage::_own_cell(const QString& key) {
    const QString name = NAMES.value(key, key);
    const QJsonObject mine = _sheet_of(_my_id());
    if (mine.contains(key)) {
        const QString points = points_text(mine.value(key));
        return {.kind = SheetCell::Kind::Filled,
                .text = points,
                .spoken = QString("%1: %2 eingetragen").arg(name, points)};
    }
    if (_selectable(key)) {
        const bool selected = key == _selected;
        const QString points =
            points_text(_match.value("view").toObject().value("preview").toObject().value(key));
        return {.kind = selected ? SheetCell::Kind::Selected : SheetCell::Kind::Preview,
                .text = points,
                .spoken = QString("%1: %2 möglich%3").arg(name, points, selected ? ", ausgewählt" : "")};
    }
    return {.kind = SheetCell::Kind::Empty, .spoken = QString("%1: offen").arg(name)};
}

// The first cell's words name the row, unless a title is given; the other cells describe it.
void DiceGamePage::_name_for_screen_readers(SheetRow* row, const QString& title) {
    QStringList spoken;
    for (const SheetCell& cell : row->cells()) {
        spoken.append(cell.spoken);
    }
    // The first cell's words are taken out of the list so that they are not read twice. "Einser: 3
    // eingetragen" becomes the name and the remaining cells, joined by semicolons, the
    // description. With a title, or without cells, nothing is taken out.
    if (title.isEmpty() && !spoken.isEmpty()) {
        row->setAccessibleName(spoken.takeFirst());
    } else {
        row->setAccessibleName(title);
    }
    row->setAccessibleDescription(spoken.join("; "));
}

// Not tappable: per player the bonus once earned, else how far the upper points have come.
QWidget* DiceGamePage::_bonus_row(const QStringList& players) {
    const QJsonObject totals = _match.value("view").toObject().value("totals").toObject();
    QList<SheetCell> cells;
    for (const QString& id : players) {
        const QJsonObject player = totals.value(id).toObject();
        const int bonus = player.value("bonus").toInt();
        // The bonus field of the totals decides, not a comparison of the upper points with the
        // threshold here. With no bonus and 40 upper points the cell shows "40/" and the
        // threshold; missing totals count as 0.
        SheetCell cell =
            bonus > 0
                ? SheetCell{.kind = SheetCell::Kind::Plain,
                            .text = QString::number(bonus),
                            .text_size = _plain_text_size()}
                : SheetCell{.kind = SheetCell::Kind::Muted,
                            .text = QString("%1/%2").arg(player.value("upper").toInt()).arg(BONUS_THRESHOLD),
                            .text_size = HINT_TEXT_SIZE};
        cell.spoken = QString("%1: %2").arg(_short_name(id), cell.text);
        cells.append(cell);
    }
    const SheetRow::Leading leading{.text = "Bonus",
                                    .text_size = ThemeBuilder::SIZE_BODY,
                                    .bold = true,
                                    .hint = QString("ab %1 oben").arg(BONUS_THRESHOLD),
                                    .hint_size = HINT_TEXT_SIZE};
    // No click is connected, unlike in the category rows.
    auto* row = new SheetRow("bonus", leading, cells, _column_width(), ROW_HEIGHT, SheetRow::Mode::Totals);
    row->setObjectName("BonusRow");
    _name_for_screen_readers(row, QString("Bonus ab %1 oben").arg(BONUS_THRESHOLD));
    return row;
}

// Two- and three-digit sums must fit the narrow columns of four players, so the values take the
// plain cells' size, bold.
QWidget* DiceGamePage::_sums_line(const QStringList& players) {
    const QJsonObject totals = _match.value("view").toObject().value("totals").toObject();
    // Captures by reference, which holds because both calls finish before the function returns.
    // The value function picks the sum out of a player's totals; the title also serves as the
    // row's key and object name, so the two must differ.
    auto half = [&](const QString& title, const std::function<int(const QJsonObject&)>& value) {
        QList<SheetCell> cells;
        for (const QString& id : players) {
            const QString sum = QString::number(value(totals.value(id).toObject()));
            cells.append({.kind = SheetCell::Kind::Sum,
                          .text = sum,
                          .text_size = _plain_text_size(),
                          .spoken = QString("%1: %2").arg(_short_name(id), sum)});
        }
        const SheetRow::Leading leading{.text = title, .text_size = ThemeBuilder::SIZE_BODY, .bold = true};
        auto* row = new SheetRow(title, leading, cells, _column_width(), qRound(ROW_HEIGHT * SUMS_ROW_SHARE),
                                 SheetRow::Mode::Totals);
        row->setObjectName(title);
        _name_for_screen_readers(row, title);
        return row;
    };
    return new SheetLine(
        half("Oben",
             [](const QJsonObject& t) { return t.value("upper").toInt() + t.value("bonus").toInt(); }),
        half("Unten", [](const QJsonObject& t) { return t.value("lower").toInt(); }));
}
