/*
 * Shows the players and the last turn's score while a match runs. show_board builds a new widget
 * of player items from the board, collects them in _items and has _place_players arrange them in a
 * grid; resizeEvent calls the same placing, which does nothing while the number per line stays the
 * same. The sentence label is made once and gets new text with each running board. _per_line joins
 * the two paths: 0 means that the present items have no grid yet, so show_board resets it before
 * placing.
 */
#include "scenes/games/dice/dice_players_strip.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QLabel>
#include <QVBoxLayout>

#include "scenes/games/dice/reserved_label.h"
#include "ui/avatar.h"
#include "ui/palette.h"
#include "ui/ui.h"

namespace {

constexpr int STRIP_AVATAR = 64;
constexpr int STRIP_SPACING = 28;
constexpr int STRIP_NAME_GAP = 12;
// As far from the strip as the sheet is from the sentence.
constexpr int SENTENCE_GAP = 20;
// The longest name of a category and points of two digits.
const QString LONGEST_CATEGORY = QStringLiteral("smallStraight");
constexpr int LONGEST_POINTS = 50;

QLabel* styled_label(const QString& text, const QString& style) {
    auto* label = new QLabel(text);
    UI::set_variant(label, style);
    return label;
}

// The verb follows whether the turn is the user's own, the noun whether the points are exactly 1:
// 1 gives "Punkt", 0 and 25 give "Punkte".
QString sentence(const QString& name, bool mine, int points, const QString& category) {
    return QString("%1 %2 %3 %4 als %5 eingetragen.")
        .arg(name, mine ? "hast" : "hat")
        .arg(points)
        .arg(points == 1 ? "Punkt" : "Punkte", DiceBoard::name_of_category(category));
}

}  // namespace

DicePlayersStrip::DicePlayersStrip(QWidget* parent) : QWidget(parent) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(SENTENCE_GAP);
    _sentence = new ReservedLabel;
    UI::set_variant(_sentence, "MutedLabel");
    _sentence->setAlignment(Qt::AlignCenter);
    column->addWidget(_sentence);
}

void DicePlayersStrip::show_board(const DiceBoard& board) {
    const QString status = board.status();
    // Everything but the two ended states counts as running, so an empty or unknown status shows
    // the strip too.
    const bool running = status != "finished" && status != "cancelled";
    setVisible(running);
    if (!running) {
        return;
    }
    // Built whole before it enters the layout; the old strip is only hidden and goes at the frame's end.
    if (_players) {
        _players->hide();
        _players->deleteLater();
    }
    _players = new QWidget;
    // Its lines follow the strip's width rather than set it.
    _players->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    // The old items are children of the old players widget and are deleted with it, so their
    // pointers must leave the list now.
    _items.clear();
    for (const QJsonValue& value : board.match.value("players").toArray()) {
        _items.append(_player(board, value.toString()));
    }
    // _place_players bounds its count to at least 1, so 0 matches no result and the new items get
    // a grid even when as many fit as before.
    _per_line = 0;
    _place_players();
    // Index 0 puts the players above the sentence, which the constructor added first. The cast
    // relies on the column layout set there.
    static_cast<QVBoxLayout*>(layout())->insertWidget(0, _players);
    _players->show();
    // The reserved sentences contain the players' short names, so they are worked out again for
    // each running board.
    _sentence->set_reserved(_longest_sentences(board));
    _sentence->setText(_last_turn_sentence(board));
}

void DicePlayersStrip::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // A resize can come before the first board, when there is nothing to place; _place_players
    // then returns at once.
    _place_players();
}

// In match order, unlike the sheet, centred on each line.
void DicePlayersStrip::_place_players() {
    if (!_players || _items.isEmpty()) {
        return;
    }
    int widest = 0;
    for (QWidget* item : _items) {
        widest = qMax(widest, item->sizeHint().width());
    }
    // n items need n * widest + (n - 1) * spacing, so one more spacing on the width makes it a
    // plain division. At width 640 with a widest item of 180, 668 / 208 gives 3: three need 596, a
    // fourth would need 804.
    const int fitting = (width() + STRIP_SPACING) / (widest + STRIP_SPACING);
    // A strip too narrow for one item still gets one per line, and there are no more columns than
    // players, so that no empty column pushes them off centre.
    const int per_line = qBound(1, fitting, int(_items.size()));
    if (per_line == _per_line) {
        return;
    }
    _per_line = per_line;
    // A widget takes a new layout only once the old one is gone. Deleting a layout leaves its
    // widgets alive as children of _players, ready for the new grid.
    delete _players->layout();
    auto* grid = new QGridLayout(_players);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(STRIP_SPACING);
    grid->setVerticalSpacing(STRIP_NAME_GAP);
    // Stretching columns at both ends centre the players.
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(per_line + 1, 1);
    for (int i = 0; i < int(_items.size()); ++i) {
        // Column 0 is the left stretch, so players start at column 1: with 3 per line, i = 4 goes
        // to row 1, column 2.
        grid->addWidget(_items[i], i / per_line, 1 + i % per_line);
    }
    grid->setSizeConstraint(QLayout::SetNoConstraint);
}

QWidget* DicePlayersStrip::_player(const DiceBoard& board, const QString& id) const {
    const bool at_turn = id == board.match.value("currentPlayer").toString();
    const int total = board.totals_of(id).value("total").toInt();
    auto* item = new QWidget;
    item->setObjectName("StripItem");
    auto* line = new QHBoxLayout(item);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(STRIP_NAME_GAP);
    // A player without a record in board.users gets one with just the id, so that there is still
    // an avatar to build.
    line->addWidget(Avatar::create(board.users.value(id, UserRecord{.id = id}), STRIP_AVATAR));
    auto* texts = new QVBoxLayout;
    texts->setSpacing(0);
    QLabel* total_label = styled_label(QString::number(total), "TitleLabel");
    QLabel* name = styled_label(board.short_name(id), "MutedLabel");
    if (at_turn) {
        // Rich text rather than a style sheet of its own, which would cost a style per label.
        for (QLabel* label : {total_label, name}) {
            // The span turns the label into rich text, so a name with "<" or "&" has to be escaped
            // or it would be read as markup.
            label->setText(QString("<span style=\"color: %1\">%2</span>")
                               .arg(Palette::PRIMARY.name(), label->text().toHtmlEscaped()));
        }
    }
    texts->addWidget(total_label);
    texts->addWidget(name);
    line->addLayout(texts);
    item->setAccessibleName(
        QString("%1: %2 Punkte%3").arg(board.short_name(id)).arg(total).arg(at_turn ? ", am Zug" : ""));
    return item;
}

// Empty when there was no last turn or it carries no category; the label then shows nothing.
QString DicePlayersStrip::_last_turn_sentence(const DiceBoard& board) {
    const QJsonValue last = board.view().value("lastTurn");
    const QJsonValue category = last.toObject().value("category");
    if (!last.isObject() || !category.isString()) {
        return {};
    }
    const QString player = last.toObject().value("player").toString();
    return sentence(board.short_name(player), player == board.my_id, last.toObject().value("points").toInt(),
                    category.toString());
}

QStringList DicePlayersStrip::_longest_sentences(const DiceBoard& board) {
    QStringList sentences;
    for (const QJsonValue& player : board.match.value("players").toArray()) {
        const QString id = player.toString();
        sentences.append(sentence(board.short_name(id), id == board.my_id, LONGEST_POINTS, LONGEST_CATEGORY));
    }
    return sentences;
}
