/*
 * Turns a match's history record into a flat list of widgets, ready to be put into a scrolling
 * list. build() walks the turns backwards and sets a round heading before each group; every turn
 * becomes a card with a head line and one row per roll. A fairness card goes in front when there
 * is a verdict to show. The user records passed to the constructor supply names and avatars. The
 * widgets come back without a parent, so the caller must add them to a layout, which then owns
 * them.
 */
#include "scenes/games/dice/dice_history_cards.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QLabel>
#include <QVBoxLayout>

#include "scenes/games/dice/dice_board.h"
#include "scenes/games/dice/dice_fairness_check.h"
#include "scenes/games/dice/die_slot.h"
#include "services/backend.h"
#include "services/services.h"
#include "ui/avatar.h"
#include "ui/elided_label.h"
#include "ui/palette.h"
#include "ui/ui.h"

namespace {

constexpr int CARD_INSET = 24;
constexpr int CARD_SPACING = 12;
constexpr int HEAD_SPACING = 16;
constexpr int DICE_SPACING = 4;
constexpr int DICE_PER_ROLL = 5;
// Three rolls at most, so one digit and the dot.
const QString WIDEST_ROLL_NUMBER = QStringLiteral("0.");

QLabel* styled_label(const QString& text, const QString& style) {
    auto* label = new QLabel(text);
    UI::set_variant(label, style);
    return label;
}

}  // namespace

DiceHistoryCards::DiceHistoryCards(QHash<QString, UserRecord> users) : _users(std::move(users)) {}

// Newest first: a heading whenever the round changes on the way back.
QList<QWidget*> DiceHistoryCards::build(const QJsonObject& history) const {
    // An empty or null history yields an empty array at the end of this chain, so it takes the
    // same path as a match without turns.
    const QJsonArray turns = history.value("history").toObject().value("turns").toArray();
    if (turns.isEmpty()) {
        return {UI::empty_state("Noch keine Züge.")};
    }
    QList<QWidget*> cards;
    if (QWidget* card = _fairness_card(history)) {
        cards.append(card);
    }
    // No round has this number, so the first turn visited always gets a heading. Turns of rounds
    // 1, 1, 2 come out as "Runde 2", its turn, "Runde 1", then the later and the earlier turn of
    // round 1.
    int heading_round = -1;
    for (qsizetype index = turns.size() - 1; index >= 0; --index) {
        const QJsonObject turn = turns[index].toObject();
        const int round = turn.value("round").toInt();
        if (round != heading_round) {
            cards.append(UI::section(QString("Runde %1").arg(round)));
            heading_round = round;
        }
        cards.append(_turn_card(turn));
    }
    return cards;
}

QWidget* DiceHistoryCards::_turn_card(const QJsonObject& turn) const {
    auto* card = new QFrame;
    UI::set_variant(card, "Card");
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(CARD_INSET, CARD_INSET, CARD_INSET, CARD_INSET);
    column->setSpacing(CARD_SPACING);
    column->addWidget(_head_line(turn));
    const QJsonArray rolls = turn.value("rolls").toArray();
    // Within a card the rolls run forwards, unlike the turns, and are numbered from 1.
    for (qsizetype index = 0; index < rolls.size(); ++index) {
        column->addWidget(_roll_row(int(index) + 1, rolls[index].toObject()));
    }
    return card;
}

QWidget* DiceHistoryCards::_head_line(const QJsonObject& turn) const {
    const QString player = turn.value("player").toString();
    auto* head = new QWidget;
    auto* line = new QHBoxLayout(head);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(HEAD_SPACING);
    line->addWidget(Avatar::create(_users.value(player, UserRecord{.id = player}), AVATAR_SIZE));
    // Only the name stretches and may be cut short, so the category and points beside it keep
    // their full width.
    auto* name = new ElidedLabel(_player_name(player));
    UI::set_variant(name, "HeadingLabel");
    line->addWidget(name, 1);
    const QJsonValue category = turn.value("category");
    // A turn without a category has not been entered yet, so there are no points to show and the
    // line ends with a note instead.
    if (!category.isString()) {
        line->addWidget(styled_label("würfelt noch …", "MutedLabel"));
        return head;
    }
    const QString key = category.toString();
    QLabel* outcome = styled_label(
        QString("%1 · %2").arg(DiceBoard::name_of_category(key)).arg(turn.value("points").toInt()),
        "HeadingLabel");
    outcome->setStyleSheet(QString("color: %1;").arg(Palette::PRIMARY.name()));
    line->addWidget(outcome);
    return head;
}

// The user is checked first and needs no record. A player without one is shown as "?", while the
// avatar falls back to a record with only the id.
QString DiceHistoryCards::_player_name(const QString& player_id) const {
    if (player_id == Services::backend().user_id()) {
        return "Du";
    }
    const auto user = _users.constFind(player_id);
    return user != _users.constEnd() ? Backend::name_of(*user) : "?";
}

QWidget* DiceHistoryCards::_roll_row(int number, const QJsonObject& roll) const {
    auto* row = new QWidget;
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(DICE_SPACING);
    QLabel* label = styled_label(QString("%1.").arg(number), "MutedLabel");
    // The style sheet sets the font.
    label->ensurePolished();
    // The same width for every number keeps the dice of all rolls in straight columns;
    // HEAD_SPACING is the gap after it.
    label->setFixedWidth(label->fontMetrics().horizontalAdvance(WIDEST_ROLL_NUMBER) + HEAD_SPACING);
    line->addWidget(label);
    const QJsonArray dice = roll.value("dice").toArray();
    const QJsonArray held = roll.value("held").toArray();
    QStringList spoken;
    // Runs over a fixed count and not the array's size. An index past the end reads as face 0 and
    // not held, so a short record still gives five slots and the rows stay equally wide.
    for (int index = 0; index < DICE_PER_ROLL; ++index) {
        auto* die = new DieSlot(dice.at(index).toInt(), held.at(index).toBool(), MINI_DIE);
        spoken.append(die->accessibleName());
        line->addWidget(die);
    }
    line->addStretch();
    // Screen readers would read the number and five unnamed dice.
    row->setAccessibleName(QString("%1. Wurf: %2").arg(number).arg(spoken.join("; ")));
    return row;
}

// Once the match is over: the commitment the server made at its start and whether every roll follows
// from the seed it revealed. Nothing for a running match or one from before commitments.
QWidget* DiceHistoryCards::_fairness_card(const QJsonObject& history) const {
    const DiceFairnessCheck::VerdictLine verdict = DiceFairnessCheck::verdict_line(history);
    if (verdict.text.isEmpty()) {
        return nullptr;
    }
    auto* card = new QFrame;
    UI::set_variant(card, "Card");
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(CARD_INSET, CARD_INSET, CARD_INSET, CARD_INSET);
    column->setSpacing(CARD_SPACING);
    QLabel* verdict_label = styled_label(verdict.text, "HeadingLabel");
    verdict_label->setWordWrap(true);
    if (!verdict.fair) {
        verdict_label->setStyleSheet(QString("color: %1;").arg(Palette::DANGER.name()));
    }
    column->addWidget(verdict_label);
    const QString commitment = history.value("fairness").toObject().value("commitment").toString();
    // Hex does not wrap by itself: two halves, one per line.
    QLabel* commitment_label = styled_label(
        QString("Zusage zu Beginn:\n%1\n%2").arg(commitment.left(32), commitment.mid(32)), "MutedLabel");
    commitment_label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    column->addWidget(commitment_label);
    return card;
}
