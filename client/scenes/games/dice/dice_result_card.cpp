/*
 * Shows how a match ended and stays hidden for any other status. show_board drops the previous
 * content and builds one new widget, from _result for a finished match or from _cancel_text for a
 * cancelled one. _result stacks the title, the ranked rows and the rematch button, whose click
 * goes out as rematch_tapped. Title and rows both get their places from _place_of, so they agree
 * with each other.
 */
#include "scenes/games/dice/dice_result_card.h"

#include <QJsonArray>
#include <QLabel>
#include <QVBoxLayout>

#include "scenes/games/match_ui.h"
#include "services/backend.h"
#include "ui/avatar.h"
#include "ui/row.h"
#include "ui/tinted_button.h"
#include "ui/ui.h"

namespace {

constexpr int RESULT_AVATAR = 64;
constexpr int RESULT_SPACING = 20;

// Missing keys give empty objects down the chain, so a match without a result has no scores and a
// player missing here reads as 0.
QJsonObject scores_of(const DiceBoard& board) {
    return board.match.value("result").toObject().value("scores").toObject();
}

QJsonArray ranking_of(const DiceBoard& board) {
    return board.match.value("result").toObject().value("ranking").toArray();
}

}  // namespace

DiceResultCard::DiceResultCard(QWidget* parent) : QWidget(parent) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
}

void DiceResultCard::show_board(const DiceBoard& board) {
    const QString status = board.status();
    const bool ended = status == "finished" || status == "cancelled";
    setVisible(ended);
    // The old content goes before the check for an ended match, so a running one leaves nothing
    // behind that could reappear beside a later result.
    if (_shown) {
        _shown->hide();
        _shown->deleteLater();
    }
    if (!ended) {
        return;
    }
    _shown = status == "finished" ? _result(board) : _cancel_text(board);
    layout()->addWidget(_shown);
    _shown->show();
}

QWidget* DiceResultCard::_result(const DiceBoard& board) {
    auto* card = new QWidget;
    card->setObjectName("ResultCard");
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(RESULT_SPACING);
    auto* title = new QLabel(_title(board));
    UI::set_variant(title, "TitleLabel");
    title->setAlignment(Qt::AlignCenter);
    column->addWidget(title);
    const QJsonArray ranking = ranking_of(board);
    const QJsonObject scores = scores_of(board);
    // A lone player has no places to compare; the title gives the points instead.
    if (ranking.size() > 1) {
        QList<QWidget*> rows;
        for (const QJsonValue& value : ranking) {
            const QString id = value.toString();
            const UserRecord user = board.users.value(id, UserRecord{.id = id});
            QString name = QString("%1. %2").arg(_place_of(board, id)).arg(Backend::name_of(user));
            if (id == board.my_id) {
                name += " (du)";
            }
            Row* row = UI::row(name, QString("%1 Punkte").arg(scores.value(id).toInt()),
                               Avatar::create(user, RESULT_AVATAR));
            row->set_passive();
            rows.append(row);
        }
        column->addWidget(UI::card(rows));
    }
    const bool alone = board.player_count() <= 1;
    auto* rematch = new TintedButton("rematch", alone ? "Nochmal spielen" : "Revanche");
    rematch->setObjectName("RematchButton");
    connect(rematch, &QPushButton::clicked, this, &DiceResultCard::rematch_tapped);
    column->addWidget(rematch, 0, Qt::AlignHCenter);
    return card;
}

QWidget* DiceResultCard::_cancel_text(const DiceBoard& board) {
    auto* label = new QLabel(MatchUI::cancel_text(board.match, board.users));
    UI::set_variant(label, "MutedLabel");
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignCenter);
    return label;
}

// Ties share a place and the next place is skipped: 120, 95, 95, 80 give 1, 2, 2, 4.
int DiceResultCard::_place_of(const DiceBoard& board, const QString& user_id) {
    const QJsonObject scores = scores_of(board);
    const int score = scores.value(user_id).toInt();
    // One more than the number of ranked players with a strictly higher score, so the order of the
    // ranking does not matter. For 95 in the example only 120 is higher, the other 95 is not,
    // which gives 2.
    int place = 1;
    for (const QJsonValue& other : ranking_of(board)) {
        if (scores.value(other.toString()).toInt() > score) {
            ++place;
        }
    }
    return place;
}

// With one ranked player the title is the score. Otherwise place 1 reads as a win even when
// shared: two players tied at the top both see "Gewonnen!", and the next one "Platz 3 von 3".
QString DiceResultCard::_title(const DiceBoard& board) {
    const QJsonArray ranking = ranking_of(board);
    if (ranking.size() == 1) {
        return QString("%1 Punkte").arg(scores_of(board).value(board.my_id).toInt());
    }
    const int place = _place_of(board, board.my_id);
    return place == 1 ? "Gewonnen!" : QString("Platz %1 von %2").arg(place).arg(ranking.size());
}
