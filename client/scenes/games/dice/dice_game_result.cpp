// The dice page's result card for a finished match: places with ties, and the rematch.
#include <QJsonArray>
#include <QLabel>
#include <QVBoxLayout>

#include "scenes/games/dice/dice_game.h"
#include "services/backend.h"
#include "ui/avatar.h"
#include "ui/row.h"
#include "ui/tinted_button.h"
#include "ui/ui.h"

namespace {

constexpr int RESULT_AVATAR = 64;
constexpr int RESULT_SPACING = 20;

// A record without a result gives an empty object, from which each score then reads as 0.
QJsonObject scores_of(const QJsonObject& match) {
    return match.value("result").toObject().value("scores").toObject();
}

QJsonArray ranking_of(const QJsonObject& match) {
    return match.value("result").toObject().value("ranking").toArray();
}

}  // namespace

// Builds a new card from the current match record on each call. It has no parent yet, so the
// caller has to place it in a layout or own it.
QWidget* DiceGamePage::_result_card() {
    auto* card = new QWidget;
    card->setObjectName("ResultCard");
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(RESULT_SPACING);
    auto* title = new QLabel(_result_title());
    UI::set_variant(title, "TitleLabel");
    title->setAlignment(Qt::AlignCenter);
    column->addWidget(title);
    const QJsonArray ranking = ranking_of(_match);
    const QJsonObject scores = scores_of(_match);
    // A list of places needs at least two ranked players; with one, the title already carries the
    // points.
    if (ranking.size() > 1) {
        QList<QWidget*> rows;
        for (const QJsonValue& value : ranking) {
            const QString id = value.toString();
            // A player whose record is not loaded still gets a row, from a record that holds just
            // the id.
            const UserRecord user = _users.value(id, UserRecord{.id = id});
            // The place comes from the scores, not from the row's position, so tied players show
            // the same number.
            QString name = QString("%1. %2").arg(_place_of(id)).arg(Backend::name_of(user));
            if (id == _my_id()) {
                name += " (du)";
            }
            Row* row = UI::row(name, QString("%1 Punkte").arg(scores.value(id).toInt()),
                               Avatar::create(user, RESULT_AVATAR));
            row->set_passive();
            rows.append(row);
        }
        column->addWidget(UI::card(rows));
    }
    // Counted from the match's players rather than the ranking; it changes only the button's
    // wording, as both cases start the same rematch.
    const bool alone = _match.value("players").toArray().size() <= 1;
    auto* rematch = new TintedButton("rematch", alone ? "Nochmal spielen" : "Revanche");
    rematch->setObjectName("RematchButton");
    connect(rematch, &QPushButton::clicked, this, [this] { _rematch(); });
    column->addWidget(rematch, 0, Qt::AlignHCenter);
    return card;
}

// Ties share a place and the next place is skipped: 120, 95, 95, 80 give 1, 2, 2, 4.
int DiceGamePage::_place_of(const QString& user_id) const {
    const QJsonObject scores = scores_of(_match);
    const int score = scores.value(user_id).toInt();
    int place = 1;
    for (const QJsonValue& other : ranking_of(_match)) {
        // Strictly greater, so neither the player's own entry nor a tie counts. For 80 among 120,
        // 95, 95, 80 three scores are higher, which gives 1 + 3 = 4.
        if (scores.value(other.toString()).toInt() > score) {
            ++place;
        }
    }
    return place;
}

QString DiceGamePage::_result_title() const {
    const QJsonArray ranking = ranking_of(_match);
    if (ranking.size() == 1) {
        return QString("%1 Punkte").arg(scores_of(_match).value(_my_id()).toInt());
    }
    const int place = _place_of(_my_id());
    // Tied leaders all have place 1 and each read that they won; with the scores 120, 95, 95, 80 a
    // user on 95 reads "Platz 2 von 4".
    return place == 1 ? "Gewonnen!" : QString("Platz %1 von %2").arg(place).arg(ranking.size());
}
