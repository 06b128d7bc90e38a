/*
 * Draws the score sheet from its own copy of the board and emits picked with the category's key
 * when a category row reports a click. show_board stores the board and rebuilds the card; a resize
 * or a new room goes through _fit, which rebuilds only when the rounded scale or the row height
 * has changed. _card and the methods it calls read _scale and _row_height, so both must be set
 * before _rebuild. Each rebuild replaces the rows, so pointers from rows() and row() should not be
 * kept across one.
 */
#include "scenes/games/dice/dice_sheet.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>
#include <functional>

#include "scenes/games/dice/sheet_row.h"
#include "ui/avatar.h"
#include "ui/palette.h"
#include "ui/theme_builder.h"
#include "ui/ui.h"

namespace {

constexpr int HEADING_AVATAR = 38;
constexpr int HEADING_HEIGHT = 58;
constexpr int DIVIDER_WIDTH = 2;
// The sums row's height as a share of a category row's: 80 gives 68.
constexpr double SUMS_ROW_SHARE = 0.85;
constexpr int HINT_TEXT_SIZE = 20;
// Points columns at scale 1 for one, two, three and four players; _column_width uses the last for
// more.
const QList<int> COLUMN_WIDTHS = {76, 64, 50, 42};

// A sheet line: its two halves side by side, with the vertical divider painted between them.
class SheetLine : public QWidget {
  public:
    SheetLine(QWidget* left, QWidget* right) : _left(left) {
        auto* halves = new QHBoxLayout(this);
        halves->setContentsMargins(0, 0, 0, 0);
        // The spacing leaves a gap exactly as wide as the divider that paintEvent draws into it.
        halves->setSpacing(DIVIDER_WIDTH);
        halves->addWidget(left, 1);
        halves->addWidget(right, 1);
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        // QRect::right() is the last pixel inside the rectangle, so + 1 is the first of the gap: a
        // left half 335 wide ends at 334, and the divider covers 335 and 336.
        painter.fillRect(_left->geometry().right() + 1, 0, DIVIDER_WIDTH, height(), Palette::LINE);
    }

  private:
    QWidget* _left;
};

// A missing value gives an empty text and a scored 0 gives "0", which is how callers tell an open
// category from one scored with nothing.
QString points_text(const QJsonValue& points) {
    return points.isDouble() ? QString::number(points.toInt()) : QString();
}

// The avatar heading's half-line, laid out as the rows place their cells, so that the avatars stand
// above the points columns.
QHBoxLayout* half_line(QWidget* half, double scale) {
    auto* line = new QHBoxLayout(half);
    const int inset = qRound(SheetRow::INSET_X * scale);
    line->setContentsMargins(inset, 0, inset, 0);
    line->setSpacing(qRound(SheetRow::CELL_SPACING * scale));
    return line;
}

}  // namespace

DiceSheet::DiceSheet(QWidget* parent) : QWidget(parent) {
    // Its width sets the scale rather than the card's content its width.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSizeConstraint(QLayout::SetNoConstraint);
}

void DiceSheet::show_board(const DiceBoard& board) {
    // Kept because a later resize or change of room rebuilds the card without being handed a
    // board.
    _board = board;
    // Uses the present scale and row height; they are worked out again on the next resize or
    // change of room.
    _rebuild();
}

void DiceSheet::set_room(int height) {
    if (height != _room) {
        _room = height;
        _fit();
    }
}

void DiceSheet::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    _fit();
}

// A rebuilt card moves and resizes widgets at once, which asks for a fit again: that one waits.
void DiceSheet::_fit() {
    if (!_shown || width() <= 0 || _fitting) {
        return;
    }
    // Shrinks but does not grow: 504 wide gives 504 / 672 = 0.75, anything from 672 up gives 1.
    const double scale = qMin(1.0, double(width()) / DESIGN_WIDTH);
    // Compared in whole percent, so that tiny changes of width do not rebuild the card: 0.748 and
    // 0.752 both count as 75.
    const bool rescaled = qRound(scale * 100) != qRound(_scale * 100);
    // Must be stored before the next call, which takes the tallest row height from it.
    _scale = scale;
    const int row_height = _row_height_for_room();
    if (rescaled || row_height != _row_height) {
        _fitting = true;
        _row_height = row_height;
        _rebuild();
        _fitting = false;
    }
}

// Seven rows and the sums row share what the room leaves beside the heading and lines.
int DiceSheet::_row_height_for_room() const {
    // The tallest a row may get at this scale, 60 at 0.75, and the answer when no room is set.
    const int widest = qMax(MIN_ROW_HEIGHT, qRound(ROW_HEIGHT * _scale));
    if (_room <= 0) {
        return widest;
    }
    // Height of the category lines and the sums row for a given row height, rounded as _sums_line
    // rounds it: 60 gives 7 * 60 + 51 = 471.
    const auto rows_height = [](int row) {
        return int(DiceBoard::LOWER.size()) * row + qRound(row * SUMS_ROW_SHARE);
    };
    // The shown card was built with the present _row_height, so taking its rows off the size hint
    // leaves the heading, lines and margins. _row_height must therefore still hold the old value
    // here, and may change only together with a rebuild.
    const int others = _shown->sizeHint().height() - rows_height(_row_height);
    int row = widest;
    // With 70 for the others and a room of 500, a row of 60 needs 541 and 55 needs 502; 54 needs
    // 494 and is taken. At MIN_ROW_HEIGHT it stops even if the sheet is still too tall, and the
    // rest has to be scrolled to.
    while (row > MIN_ROW_HEIGHT && others + rows_height(row) > _room) {
        --row;
    }
    return row;
}

// Built whole before it enters the layout; the old card is only hidden and goes at the frame's end.
void DiceSheet::_rebuild() {
    if (_shown) {
        _shown->hide();
        // Deleted later rather than at once, because a rebuild can follow from a click on one of
        // these rows, which must outlive its own signal.
        _shown->deleteLater();
    }
    _shown = _card(_board);
    layout()->addWidget(_shown);
    _shown->show();
}

QList<SheetRow*> DiceSheet::rows() const {
    // The search goes through all depths, as the rows sit inside the sheet lines. A replaced card
    // still waiting for deletion is not searched.
    return _shown ? _shown->findChildren<SheetRow*>() : QList<SheetRow*>();
}

SheetRow* DiceSheet::row(const QString& key) const {
    for (SheetRow* row : rows()) {
        if (row->key() == key) {
            return row;
        }
    }
    return nullptr;
}

QFrame* DiceSheet::_card(const DiceBoard& board) {
    const QStringList players = board.ordered_players();
    QList<QWidget*> lines;
    // A single player's column needs no avatar to tell it from others.
    if (players.size() > 1) {
        lines.append(new SheetLine(_heading(board, players), _heading(board, players)));
    }
    for (int line = 0; line < int(DiceBoard::LOWER.size()); ++line) {
        // The lower half has one category more than the upper, so the left side of the last line
        // is free for the bonus.
        QWidget* left = line < int(DiceBoard::UPPER.size())
                            ? _category_row(board, DiceBoard::UPPER[line], players)
                            : _bonus_row(board, players);
        lines.append(new SheetLine(left, _category_row(board, DiceBoard::LOWER[line], players)));
    }
    lines.append(_sums_line(board, players));
    QFrame* sheet = UI::card(lines);
    sheet->setObjectName("ScoreSheet");
    return sheet;
}

int DiceSheet::_column_width(const DiceBoard& board) const {
    // The number of players is held to the table's range and turned into an index from 0: two
    // players at scale 0.75 get 64 * 0.75 = 48.
    return qRound(_scale *
                  COLUMN_WIDTHS.value(qBound(1, board.player_count(), int(COLUMN_WIDTHS.size())) - 1));
}

int DiceSheet::_plain_text_size(const DiceBoard& board) {
    return board.player_count() <= 3 ? 24 : 22;
}

// Right-aligned over the points columns of its half.
QWidget* DiceSheet::_heading(const DiceBoard& board, const QStringList& players) const {
    auto* half = new QWidget;
    half->setFixedHeight(qRound(HEADING_HEIGHT * _scale));
    QHBoxLayout* line = half_line(half, _scale);
    line->addStretch(1);
    const int avatar_size = qRound(HEADING_AVATAR * _scale);
    for (const QString& id : players) {
        // As wide as the points column, so that the avatar stands centred above it.
        Avatar* avatar = Avatar::create(board.users.value(id, UserRecord{.id = id}), avatar_size);
        avatar->setFixedSize(_column_width(board), avatar_size);
        line->addWidget(avatar);
    }
    return half;
}

// Screen readers read the user's own cell as the row's name and the other players' cells after it.
SheetRow* DiceSheet::_category_row(const DiceBoard& board, const QString& key, const QStringList& players) {
    const QString name = DiceBoard::name_of_category(key);
    QList<SheetCell> cells;
    for (const QString& id : players) {
        if (id == board.my_id) {
            cells.append(_own_cell(board, key));
            continue;
        }
        // An open category leaves the cell blank but is spoken as "offen", so that a listener does
        // not meet a silent cell.
        const QString points = points_text(board.sheet_of(id).value(key));
        cells.append(
            {.kind = SheetCell::Kind::Plain,
             .text = points,
             .text_size = _plain_text_size(board),
             .spoken =
                 QString("%1, %2: %3").arg(board.short_name(id), name, points.isEmpty() ? "offen" : points)});
    }
    const SheetRow::Leading leading{.face = DiceBoard::UPPER_FACE.value(key),
                                    .text = DiceBoard::LABELS.value(key),
                                    .text_size = players.size() <= 2 ? 24 : 20};
    // Closed is tested first, so a key that is still selected but can no longer be scored does not
    // look selected.
    const SheetRow::Mode mode = !board.selectable(key)  ? SheetRow::Mode::Closed
                                : key == board.selected ? SheetRow::Mode::Selected
                                                        : SheetRow::Mode::Selectable;
    auto* row = new SheetRow(key, leading, cells, _column_width(board), _row_height, mode, _scale);
    // The user's column comes first, so their cell can name the row. For someone not playing, the
    // first cell would be another player's, so the category's name is given as title.
    _name_for_screen_readers(row, players.contains(board.my_id) ? QString() : name);
    connect(row, &SheetRow::clicked, this, [this, key] { emit picked(key); });
    return row;
}

SheetCell DiceSheet::_own_cell(const DiceBoard& board, const QString& key) {
    const QString name = DiceBoard::name_of_category(key);
    const QJsonObject mine = board.sheet_of(board.my_id);
    // Tested by key rather than by points, so a category entered with 0 counts as filled and is
    // not offered again.
    if (mine.contains(key)) {
        const QString points = points_text(mine.value(key));
        return {.kind = SheetCell::Kind::Filled,
                .text = points,
                .spoken = QString("%1: %2 eingetragen").arg(name, points)};
    }
    if (board.selectable(key)) {
        const bool selected = key == board.selected;
        const QString points = points_text(board.view().value("preview").toObject().value(key));
        return {.kind = selected ? SheetCell::Kind::Selected : SheetCell::Kind::Preview,
                .text = points,
                .spoken = QString("%1: %2 möglich%3").arg(name, points, selected ? ", ausgewählt" : "")};
    }
    return {.kind = SheetCell::Kind::Empty, .spoken = QString("%1: offen").arg(name)};
}

// The first cell's words name the row, unless a title is given; the other cells describe it.
void DiceSheet::_name_for_screen_readers(SheetRow* row, const QString& title) {
    QStringList spoken;
    for (const SheetCell& cell : row->cells()) {
        spoken.append(cell.spoken);
    }
    if (title.isEmpty() && !spoken.isEmpty()) {
        // Taken out of the list, so that the words used as the name are not read a second time in
        // the description.
        row->setAccessibleName(spoken.takeFirst());
    } else {
        row->setAccessibleName(title);
    }
    row->setAccessibleDescription(spoken.join("; "));
}

// Not tappable: per player the bonus once earned, else how far the upper points have come.
SheetRow* DiceSheet::_bonus_row(const DiceBoard& board, const QStringList& players) const {
    QList<SheetCell> cells;
    for (const QString& id : players) {
        const QJsonObject player = board.totals_of(id);
        const int bonus = player.value("bonus").toInt();
        // Until there is a bonus the cell shows progress: 41 upper points read as 41, a slash and
        // the threshold.
        SheetCell cell =
            bonus > 0
                ? SheetCell{.kind = SheetCell::Kind::Plain,
                            .text = QString::number(bonus),
                            .text_size = _plain_text_size(board)}
                : SheetCell{
                      .kind = SheetCell::Kind::Muted,
                      .text =
                          QString("%1/%2").arg(player.value("upper").toInt()).arg(DiceBoard::BONUS_THRESHOLD),
                      .text_size = HINT_TEXT_SIZE};
        // Set after the cell is built, so that the same line speaks either the bonus or the
        // progress.
        cell.spoken = QString("%1: %2").arg(board.short_name(id), cell.text);
        cells.append(cell);
    }
    const SheetRow::Leading leading{.text = "Bonus",
                                    .text_size = ThemeBuilder::SIZE_BODY,
                                    .bold = true,
                                    .hint = QString("ab %1 oben").arg(DiceBoard::BONUS_THRESHOLD),
                                    .hint_size = HINT_TEXT_SIZE};
    auto* row = new SheetRow("bonus", leading, cells, _column_width(board), _row_height,
                             SheetRow::Mode::Totals, _scale);
    row->setObjectName("BonusRow");
    _name_for_screen_readers(row, QString("Bonus ab %1 oben").arg(DiceBoard::BONUS_THRESHOLD));
    return row;
}

// Two- and three-digit sums must fit the narrow columns of four players, so the values take the
// plain cells' size, bold.
QWidget* DiceSheet::_sums_line(const DiceBoard& board, const QStringList& players) const {
    // Builds one half; value picks the sum out of one player's totals. It runs before the method
    // returns, so it may hold board and players by reference.
    auto half = [&](const QString& title, const std::function<int(const QJsonObject&)>& value) {
        QList<SheetCell> cells;
        for (const QString& id : players) {
            const QString sum = QString::number(value(board.totals_of(id)));
            cells.append({.kind = SheetCell::Kind::Sum,
                          .text = sum,
                          .text_size = _plain_text_size(board),
                          .spoken = QString("%1: %2").arg(board.short_name(id), sum)});
        }
        const SheetRow::Leading leading{.text = title, .text_size = ThemeBuilder::SIZE_BODY, .bold = true};
        // The title serves as key and object name as well. The height must be rounded as in
        // _row_height_for_room, or the height reckoned there differs from the one built.
        auto* row = new SheetRow(title, leading, cells, _column_width(board),
                                 qRound(_row_height * SUMS_ROW_SHARE), SheetRow::Mode::Totals, _scale);
        row->setObjectName(title);
        _name_for_screen_readers(row, title);
        return row;
    };
    // The upper sum includes the bonus: 65 points and a bonus of 35 show as 100.
    return new SheetLine(
        half("Oben",
             [](const QJsonObject& t) { return t.value("upper").toInt() + t.value("bonus").toInt(); }),
        half("Unten", [](const QJsonObject& t) { return t.value("lower").toInt(); }));
}
