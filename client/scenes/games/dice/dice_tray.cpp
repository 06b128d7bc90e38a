/*
 * Holds the dice, the roll and score buttons and the lines of text for an active match. The
 * constructor makes the widgets once, and show_board then sets their state from the board without
 * building anything anew. Taps leave as die_tapped, roll_tapped and score_tapped and change
 * nothing here themselves; their effect shows with the next board. During a roll tumble moves the
 * dice that are not held, and show_board leaves faces and tilts alone while board.rolling is set.
 * Width drives the size of the dice in resizeEvent, while fit_height scales the vertical measures.
 */
#include "scenes/games/dice/dice_tray.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QLabel>
#include <QPushButton>
#include <QRandomGenerator>
#include <QVBoxLayout>

#include "scenes/games/dice/die_button.h"
#include "scenes/games/dice/reserved_label.h"
#include "ui/elided_button.h"
#include "ui/ui.h"

namespace {

constexpr int TRAY_INSET_X = 16;
constexpr int TRAY_INSET_Y = 14;
constexpr int TRAY_SPACING = 12;
constexpr int DICE_SPACING = 6;
constexpr double MAX_TILT = 0.25;
// Every text the info line can show but the rounds left, which are shorter.
const QStringList INFO_TEXTS = {"Zeile nochmal antippen zum Eintragen", "Würfel antippen, um sie zu halten",
                                "Zeile im Block antippen, um einzutragen"};

QLabel* line_label(const QString& style) {
    auto* label = new QLabel;
    UI::set_variant(label, style);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    return label;
}

}  // namespace

DiceTray::DiceTray(QWidget* parent) : QFrame(parent) {
    setObjectName("DiceTray");
    // The tab bar's look: a surface with a thin line along its top.
    UI::set_variant(this, "NavBar");
    // The dice follow its width rather than set it.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    auto* column = new QVBoxLayout(this);
    _column = column;
    column->setSizeConstraint(QLayout::SetNoConstraint);
    // The five dice with their badges' room take nearly all of a phone's width, so only the buttons
    // keep an inset at the sides.
    column->setContentsMargins(0, TRAY_INSET_Y, 0, TRAY_INSET_Y);
    column->setSpacing(TRAY_SPACING);
    auto* dice = new QHBoxLayout;
    dice->setSpacing(DICE_SPACING);
    dice->addStretch(1);
    for (int i = 0; i < DiceBoard::DICE; ++i) {
        auto* die = new DieButton(i, DIE_SIZE);
        // The index is captured by value, so each die reports its own position.
        connect(die, &DieButton::clicked, this, [this, i] { emit die_tapped(i); });
        _dice.append(die);
        dice->addWidget(die);
    }
    dice->addStretch(1);
    column->addLayout(dice);
    // The buttons on the user's turn, the status line on another's, in one place: the tray keeps
    // its height when the turn passes, and the sheet above it its room.
    auto* turn_slot = new QGridLayout;
    _buttons = new QWidget;
    _buttons->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    auto* buttons = new QHBoxLayout(_buttons);
    buttons->setContentsMargins(TRAY_INSET_X, 0, TRAY_INSET_X, 0);
    buttons->setSpacing(TRAY_SPACING);
    _roll_button = new ElidedButton("Würfeln");
    _score_button = new ElidedButton("Eintragen");
    connect(_roll_button, &QPushButton::clicked, this, &DiceTray::roll_tapped);
    connect(_score_button, &QPushButton::clicked, this, &DiceTray::score_tapped);
    for (QPushButton* button : {_roll_button, _score_button}) {
        // Equal halves whatever the texts; Tab reaches them, a tap leaves the focus where it was.
        button->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        button->setFocusPolicy(Qt::TabFocus);
        buttons->addWidget(button, 1);
    }
    // A hidden widget normally gives up its place in a layout. Keeping it holds the slot at the
    // buttons' height while the status line shows. sizePolicy() returns a copy, so the changed one
    // is set again.
    QSizePolicy keeps_room = _buttons->sizePolicy();
    keeps_room.setRetainSizeWhenHidden(true);
    _buttons->setSizePolicy(keeps_room);
    _status_line = line_label("HeadingLabel");
    // Both go into the same cell; show_board makes exactly one of them visible, by whose turn it
    // is.
    turn_slot->addWidget(_buttons, 0, 0);
    turn_slot->addWidget(_status_line, 0, 0);
    column->addLayout(turn_slot);
    _info_line = new ReservedLabel;
    UI::set_variant(_info_line, "MutedLabel");
    _info_line->setAlignment(Qt::AlignCenter);
    _info_line->set_reserved(INFO_TEXTS);
    column->addWidget(_info_line);
}

QLabel* DiceTray::info_line() const {
    return _info_line;
}

void DiceTray::resizeEvent(QResizeEvent* event) {
    QFrame::resizeEvent(event);
    // The gaps between the dice come off before the width is shared: at 400 wide, five dice with
    // four gaps of 6 get (400 - 24) / 5 = 75 each.
    const int room = (width() - (DiceBoard::DICE - 1) * DICE_SPACING) / DiceBoard::DICE;
    // The badge's overhang is taken off once per side. The size stays between MIN_DIE_SIZE and
    // DIE_SIZE, so a very narrow tray does not shrink the dice further.
    const int size = qBound(MIN_DIE_SIZE, room - 2 * DieButton::BADGE_OVERHANG, DIE_SIZE);
    for (DieButton* die : _dice) {
        die->set_size(size);
    }
}

void DiceTray::fit_height(double scale) {
    const int inset = qRound(TRAY_INSET_Y * scale);
    _column->setContentsMargins(0, inset, 0, inset);
    _column->setSpacing(qRound(TRAY_SPACING * scale));
    _roll_button->fit_height(scale);
    _score_button->fit_height(scale);
}

void DiceTray::show_board(const DiceBoard& board) {
    setVisible(board.active());
    // A hidden tray keeps its last contents; they are brought up to date with the next active
    // board.
    if (!board.active()) {
        return;
    }
    _show_dice(board);
    _show_roll_button(board);
    _show_score_button(board);
    _buttons->setVisible(board.my_turn());
    _status_line->setVisible(!board.my_turn());
    _status_line->setText(_status_text(board));
    _info_line->setText(_info_text(board));
}

void DiceTray::_show_dice(const DiceBoard& board) {
    bool last_turn_dice = false;
    const QList<int> faces = _shown_faces(board, last_turn_dice);
    for (int i = 0; i < int(_dice.size()); ++i) {
        DieButton* die = _dice[i];
        // A board arriving during a roll would otherwise set the tumbling dice upright and show
        // the record's faces too soon.
        if (!board.rolling) {
            // With fewer faces than dice, as before a match's first roll, value() gives 0 for the
            // rest.
            die->set_face(faces.value(i));
            die->set_tilt(0);
        }
        die->set_dimmed(last_turn_dice);
        // Holds count only once the turn has a roll, so marks on the previous turn's dimmed dice
        // do not show.
        die->set_held(board.held.value(i) && board.rolled());
        die->setEnabled(board.can_hold());
    }
}

void DiceTray::_show_roll_button(const DiceBoard& board) {
    const bool rolled = board.rolled();
    const int left = board.rolls_left();
    // Goes when no rolls are left, which leaves the score button the whole width.
    _roll_button->setVisible(board.my_turn() && left > 0);
    _roll_button->setEnabled(!board.busy);
    // The first roll shows no count. After it, one roll left reads "Würfeln (1)" and is spoken as
    // "Würfeln, noch 1 Wurf".
    _roll_button->setText(rolled ? QString("Würfeln (%1)").arg(left) : "Würfeln");
    _roll_button->setAccessibleName(
        rolled ? QString("Würfeln, noch %1 %2").arg(left).arg(left == 1 ? "Wurf" : "Würfe") : "Würfeln");
    // Restyling costs a polish, so only on a change.
    const QString roll_style = rolled ? "SecondaryButton" : "";
    // A property not yet set reads as an empty string, so a button without a variant already
    // matches the plain style.
    if (_roll_button->property("variant").toString() != roll_style) {
        UI::set_variant(_roll_button, roll_style);
    }
}

void DiceTray::_show_score_button(const DiceBoard& board) {
    const QString text = _score_button_text(board);
    _score_button->setVisible(board.my_turn() && board.rolled());
    // Visible from the first roll on but disabled until a category is selected, so its place does
    // not change with the selection.
    _score_button->setEnabled(!board.busy && !board.selected.isEmpty());
    _score_button->setText(text);
    _score_button->setAccessibleName(
        board.selected.isEmpty()
            ? "Eintragen"
            : QString("%1 als %2").arg(text, DiceBoard::name_of_category(board.selected)));
}

// The faces given here are just for the movement; the rolled ones come from the board in
// _show_dice once rolling has ended.
void DiceTray::tumble(const DiceBoard::Holds& hold) {
    QRandomGenerator* random = QRandomGenerator::global();
    for (int i = 0; i < int(_dice.size()); ++i) {
        if (!hold.value(i)) {
            // The upper end is excluded, so faces run from 1 to 6. The second draw lies between 0
            // and 0.5, which less 0.25 tilts a die to either side by at most 0.25.
            _dice[i]->tumble(random->bounded(1, 7), random->bounded(2 * MAX_TILT) - MAX_TILT);
        }
    }
}

void DiceTray::stand_upright() {
    for (DieButton* die : _dice) {
        die->set_tilt(0);
    }
}

// Leaves out held dice as tumble does, so the same holds must be passed for the rolled dice to be
// the ones that pop.
void DiceTray::pop(const DiceBoard::Holds& hold) {
    for (int i = 0; i < int(_dice.size()); ++i) {
        if (!hold.value(i)) {
            _dice[i]->pop();
        }
    }
}

// Before the turn's first roll the previous turn's last dice, dimmed; the record's dice otherwise.
QList<int> DiceTray::_shown_faces(const DiceBoard& board, bool& last_turn_dice) {
    const QJsonArray rolls = board.view().value("lastTurn").toObject().value("rolls").toArray();
    // Both are needed: in a match's first turn there is no previous roll to show, so the record's
    // dice are used, even if there are none yet.
    last_turn_dice = !board.rolled() && !rolls.isEmpty();
    const QJsonArray dice = last_turn_dice ? rolls.last().toObject().value("dice").toArray()
                                           : board.state().value("dice").toArray();
    QList<int> faces;
    for (const QJsonValue& face : dice) {
        faces.append(face.toInt());
    }
    return faces;
}

QString DiceTray::_score_button_text(const DiceBoard& board) {
    if (board.selected.isEmpty()) {
        return "Eintragen";
    }
    return QString("%1 eintragen").arg(board.preview_points(board.selected));
}

QString DiceTray::_status_text(const DiceBoard& board) {
    const QString name = board.short_name(board.match.value("currentPlayer").toString());
    return board.rolled() ? QString("%1 würfelt …").arg(name) : QString("%1 ist dran").arg(name);
}

// On the user's own turn after a roll it names the next step, a selected category before anything
// else. Otherwise it gives the rounds left.
QString DiceTray::_info_text(const DiceBoard& board) {
    if (board.my_turn() && board.rolled()) {
        if (!board.selected.isEmpty()) {
            return "Zeile nochmal antippen zum Eintragen";
        }
        const bool none_held =
            std::none_of(board.held.begin(), board.held.end(), [](bool held) { return held; });
        // Holding matters only if another roll can follow; after the last one the hint goes
        // straight to scoring.
        if (board.rolls_left() > 0 && none_held) {
            return "Würfel antippen, um sie zu halten";
        }
        return "Zeile im Block antippen, um einzutragen";
    }
    // The present round counts as left, so the last one gives 1 and "Letzte Runde". A missing
    // round reads as the first and gives the full number.
    const int rounds_left = DiceBoard::ROUNDS - board.state().value("round").toInt(1) + 1;
    return rounds_left == 1 ? "Letzte Runde" : QString("Noch %1 Runden").arg(rounds_left);
}
