// The dice tray below the scrolling content: the five dice, the roll and score buttons, the status
// line and the info line. A tap on a die renders only this.
#include <QFrame>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "scenes/games/dice/dice_game.h"
#include "scenes/games/dice/die_button.h"
#include "ui/ui.h"

namespace {

constexpr int TRAY_INSET_X = 16;
constexpr int TRAY_INSET_Y = 14;
constexpr int TRAY_SPACING = 12;
constexpr int DICE_SPACING = 6;

QLabel* line_label(const QString& style) {
    auto* label = new QLabel;
    UI::set_variant(label, style);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    return label;
}

}  // namespace

// Built once: the dice keep their faces and tilts between renderings, which the animation needs.
QFrame* DiceGamePage::_build_tray() {
    auto* tray = new QFrame;
    tray->setObjectName("DiceTray");
    // The tab bar's look: a surface with a thin line along its top.
    UI::set_variant(tray, "NavBar");
    auto* column = new QVBoxLayout(tray);
    // The five dice with their badges' room take nearly all of a phone's width, so only the buttons
    // keep an inset at the sides.
    column->setContentsMargins(0, TRAY_INSET_Y, 0, TRAY_INSET_Y);
    column->setSpacing(TRAY_SPACING);
    auto* dice = new QHBoxLayout;
    dice->setSpacing(DICE_SPACING);
    dice->addStretch(1);
    for (int i = 0; i < DICE; ++i) {
        auto* die = new DieButton(i, DIE_SIZE);
        connect(die, &DieButton::clicked, this, [this, i] { _toggle_hold(i); });
        _dice.append(die);
        dice->addWidget(die);
    }
    dice->addStretch(1);
    column->addLayout(dice);
    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(TRAY_INSET_X, 0, TRAY_INSET_X, 0);
    buttons->setSpacing(TRAY_SPACING);
    _roll_button = UI::text_button("Würfeln", [this] { _roll(); });
    _score_button = UI::text_button("Eintragen", [this] { _score(); });
    for (QPushButton* button : {_roll_button, _score_button}) {
        // Equal halves whatever the texts; Tab reaches them, a tap leaves the focus where it was.
        button->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        button->setFocusPolicy(Qt::TabFocus);
        buttons->addWidget(button, 1);
    }
    column->addLayout(buttons);
    _status_line = line_label("HeadingLabel");
    _info_line = line_label("MutedLabel");
    column->addWidget(_status_line);
    column->addWidget(_info_line);
    return tray;
}

void DiceGamePage::_show_tray() {
    const bool my_turn = _my_turn();
    const bool rolled = _rolled();
    bool last_turn_dice = false;
    const QList<int> faces = _shown_faces(last_turn_dice);
    for (int i = 0; i < int(_dice.size()); ++i) {
        DieButton* die = _dice[i];
        if (!_rolling) {
            die->set_face(faces.value(i));
            die->set_tilt(0);
        }
        die->set_dimmed(last_turn_dice);
        die->set_held(_held[i] && rolled);
        die->setEnabled(_can_hold());
    }
    _roll_button->setVisible(my_turn && _rolls_left() > 0);
    _roll_button->setEnabled(!_busy);
    _roll_button->setText(rolled ? QString("Würfeln (%1)").arg(_rolls_left()) : "Würfeln");
    _roll_button->setAccessibleName(
        rolled ? QString("Würfeln, noch %1 %2").arg(_rolls_left()).arg(_rolls_left() == 1 ? "Wurf" : "Würfe")
               : "Würfeln");
    // Restyling costs a polish, so only on a change.
    const QString roll_style = rolled ? "SecondaryButton" : "";
    if (_roll_button->property("variant").toString() != roll_style) {
        UI::set_variant(_roll_button, roll_style);
    }
    _score_button->setVisible(my_turn && rolled);
    _score_button->setEnabled(!_busy && !_selected.isEmpty());
    _score_button->setText(_score_button_text());
    _score_button->setAccessibleName(
        _selected.isEmpty()
            ? "Eintragen"
            : QString("%1 als %2").arg(_score_button_text(), NAMES.value(_selected, _selected)));
    _status_line->setVisible(!my_turn);
    _status_line->setText(_status_text());
    _info_line->setText(_info_text());
}

// Before the turn's first roll the previous turn's last dice, dimmed; the record's dice otherwise.
QList<int> DiceGamePage::_shown_faces(bool& last_turn_dice) const {
    const QJsonArray rolls =
        _match.value("view").toObject().value("lastTurn").toObject().value("rolls").toArray();
    last_turn_dice = !_rolled() && !rolls.isEmpty();
    const QJsonArray dice =
        last_turn_dice ? rolls.last().toObject().value("dice").toArray() : _state().value("dice").toArray();
    QList<int> faces;
    for (const QJsonValue& face : dice) {
        faces.append(face.toInt());
    }
    return faces;
}

QString DiceGamePage::_score_button_text() const {
    if (_selected.isEmpty()) {
        return "Eintragen";
    }
    const int points = _match.value("view").toObject().value("preview").toObject().value(_selected).toInt();
    return QString("%1 eintragen").arg(points);
}

QString DiceGamePage::_status_text() const {
    const QString name = _short_name(_match.value("currentPlayer").toString());
    return _rolled() ? QString("%1 würfelt …").arg(name) : QString("%1 ist dran").arg(name);
}

QString DiceGamePage::_info_text() const {
    if (_my_turn() && _rolled()) {
        if (!_selected.isEmpty()) {
            return "Zeile nochmal antippen zum Eintragen";
        }
        const bool none_held = std::none_of(_held.begin(), _held.end(), [](bool held) { return held; });
        if (_rolls_left() > 0 && none_held) {
            return "Würfel antippen, um sie zu halten";
        }
        return "Zeile im Block antippen, um einzutragen";
    }
    const int rounds_left = ROUNDS - _state().value("round").toInt(1) + 1;
    return rounds_left == 1 ? "Letzte Runde" : QString("Noch %1 Runden").arg(rounds_left);
}
