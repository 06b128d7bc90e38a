#include "scenes/games/dice/dice_players_strip.h"

#include <QHBoxLayout>
#include <QJsonArray>
#include <QLabel>
#include <QVBoxLayout>

#include "ui/avatar.h"
#include "ui/palette.h"
#include "ui/ui.h"

namespace {

constexpr int STRIP_AVATAR = 64;
constexpr int STRIP_SPACING = 28;
constexpr int STRIP_NAME_GAP = 12;
// As far from the strip as the sheet is from the sentence.
constexpr int SENTENCE_GAP = 20;

QLabel* styled_label(const QString& text, const QString& style) {
    auto* label = new QLabel(text);
    UI::set_variant(label, style);
    return label;
}

}  // namespace

DicePlayersStrip::DicePlayersStrip(QWidget* parent) : QWidget(parent) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(SENTENCE_GAP);
    _sentence = styled_label(QString(), "MutedLabel");
    _sentence->setWordWrap(true);
    _sentence->setAlignment(Qt::AlignCenter);
    column->addWidget(_sentence);
}

void DicePlayersStrip::show_board(const DiceBoard& board) {
    const QString status = board.status();
    const bool running = status != "finished" && status != "cancelled";
    setVisible(running);
    if (!running) {
        return;
    }
    // Built whole before it enters the layout; the old strip is only hidden and goes at the frame's end.
    if (_strip) {
        _strip->hide();
        _strip->deleteLater();
    }
    _strip = _players(board);
    static_cast<QVBoxLayout*>(layout())->insertWidget(0, _strip);
    _strip->show();
    const QString sentence = _last_turn_sentence(board);
    _sentence->setText(sentence);
    _sentence->setVisible(!sentence.isEmpty());
}

// In match order, unlike the sheet.
QWidget* DicePlayersStrip::_players(const DiceBoard& board) const {
    auto* strip = new QWidget;
    auto* items = new QHBoxLayout(strip);
    items->setContentsMargins(0, 0, 0, 0);
    items->setSpacing(STRIP_SPACING);
    items->addStretch(1);
    for (const QJsonValue& value : board.match.value("players").toArray()) {
        items->addWidget(_player(board, value.toString()));
    }
    items->addStretch(1);
    return strip;
}

QWidget* DicePlayersStrip::_player(const DiceBoard& board, const QString& id) const {
    const bool at_turn = id == board.match.value("currentPlayer").toString();
    const int total = board.totals_of(id).value("total").toInt();
    auto* item = new QWidget;
    item->setObjectName("StripItem");
    auto* line = new QHBoxLayout(item);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(STRIP_NAME_GAP);
    line->addWidget(Avatar::create(board.users.value(id, UserRecord{.id = id}), STRIP_AVATAR));
    auto* texts = new QVBoxLayout;
    texts->setSpacing(0);
    QLabel* total_label = styled_label(QString::number(total), "TitleLabel");
    QLabel* name = styled_label(board.short_name(id), "MutedLabel");
    if (at_turn) {
        // Rich text rather than a style sheet of its own, which would cost a style per label.
        for (QLabel* label : {total_label, name}) {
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

QString DicePlayersStrip::_last_turn_sentence(const DiceBoard& board) {
    const QJsonValue last = board.view().value("lastTurn");
    const QJsonValue category = last.toObject().value("category");
    if (!last.isObject() || !category.isString()) {
        return {};
    }
    const QString player = last.toObject().value("player").toString();
    const int points = last.toObject().value("points").toInt();
    return QString("%1 %2 %3 %4 als %5 eingetragen.")
        .arg(board.short_name(player), player == board.my_id ? "hast" : "hat")
        .arg(points)
        .arg(points == 1 ? "Punkt" : "Punkte", DiceBoard::name_of_category(category.toString()));
}
