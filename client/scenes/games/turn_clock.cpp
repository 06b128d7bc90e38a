#include "scenes/games/turn_clock.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>

#include "scenes/games/match_host.h"
#include "services/match_calls.h"
#include "services/services.h"
#include "ui/elided_button.h"
#include "ui/ui.h"

const QString TurnClock::NUDGE = "Anstupsen";

namespace {

double now_ms() {
    return double(QDateTime::currentMSecsSinceEpoch());
}

}  // namespace

TurnClock::TurnClock(MatchHost* page, QString match_id, QWidget* parent)
    : QWidget(parent), _page(page), _match_id(std::move(match_id)) {
    auto* line = new QHBoxLayout(this);
    line->setContentsMargins(UI::LIST_INSET_X, 0, UI::LIST_INSET_X, 0);
    _time_left = new QLabel;
    UI::set_variant(_time_left, "MutedLabel");
    line->addWidget(_time_left, 1);
    // On a narrow window the nudge's time is cut before the line grows wider than the page.
    _nudge_button = new ElidedButton(NUDGE);
    UI::set_variant(_nudge_button, "SecondaryButton");
    _nudge_button->setMinimumWidth(1);
    connect(_nudge_button, &QPushButton::clicked, this, [this] { _nudge(); });
    // The line keeps the button's height on the player's own turn too, so the page below does not move.
    QSizePolicy keep_place = _nudge_button->sizePolicy();
    keep_place.setRetainSizeWhenHidden(true);
    _nudge_button->setSizePolicy(keep_place);
    line->addWidget(_nudge_button);
    _countdown.setInterval(COUNTDOWN_MS);
    connect(&_countdown, &QTimer::timeout, this, &TurnClock::_render);
    _countdown.start();
    connect(&Services::backend(), &Backend::match_answered, this, [this](const QJsonObject& match) {
        if (match.value("matchId").toString() == _match_id) {
            show_match(match);
        }
    });
    // Until the first record is known.
    setVisible(false);
}

void TurnClock::fit_height(double scale) {
    _nudge_button->fit_height(scale);
}

void TurnClock::show_match(const QJsonObject& match) {
    _match = match;
    _render();
}

// The nudge is offered only while another player is on turn and the server names a time for it;
// before that time it shows when it will be possible.
void TurnClock::_render() {
    const QJsonValue deadline = _match.value("turnDeadline");
    const bool running = _match.value("status").toString() == "active" && deadline.isDouble();
    setVisible(running);
    if (!running) {
        return;
    }
    _time_left->setText(UI::time_left((deadline.toDouble() - now_ms()) / 1000));
    const QJsonValue next_nudge = _match.value("nextNudgeAt");
    const bool offered = !_match.value("isMyTurn").toBool() && next_nudge.isDouble();
    _nudge_button->setVisible(offered);
    const bool possible = offered && next_nudge.toDouble() <= now_ms();
    _nudge_button->setEnabled(possible);
    _nudge_button->setText(possible || !offered
                               ? NUDGE
                               : QString("%1 ab %2").arg(NUDGE, UI::clock(next_nudge.toDouble() / 1000)));
}

QCoro::Task<> TurnClock::_nudge() {
    const QPointer<TurnClock> self(this);
    _nudge_button->setEnabled(false);
    QJsonObject payload{{MatchCalls::MATCH_ID, _match_id}};
    const CallResult result =
        co_await Services::backend().call_rpc(MatchCalls::NUDGE_PLAYER, std::move(payload));
    if (!self) {
        co_return;
    }
    if (!result.ok) {
        _page->toast(result.error);
        _render();
        co_return;
    }
    _match.insert("nextNudgeAt", result.data.value_or(QJsonValue()).toObject().value("nextNudgeAt"));
    _render();
    const QString player = _match.value("currentPlayer").toString();
    const QStringList ids{player};
    const QHash<QString, UserRecord> users = co_await Services::backend().get_users(ids);
    if (self) {
        _page->toast(QString("%1 wurde angestupst.").arg(Backend::name_of(users.value(player))));
    }
}
