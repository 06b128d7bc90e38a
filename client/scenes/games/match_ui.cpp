/*
 * Lets a player end a running match for everybody and words the reason why a match was cancelled.
 * The button and the menu entry each ask a second time and then meet in cancel_match(), which
 * sends the call, shows the outcome as a toast and hands the returned record to the page's
 * callback. load_players() fills the page's map of player records. Both coroutines hold a QPointer
 * to the page's widget across their wait and test it before they touch the page again.
 */
#include "scenes/games/match_ui.h"

#include <QAbstractButton>
#include <QFrame>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QPointer>
#include <QPushButton>
#include <algorithm>

#include "scenes/games/match_host.h"
#include "scenes/pages/page.h"
#include "services/backend.h"
#include "services/services.h"
#include "ui/ui.h"

const QString MatchUI::CANCELLED_TOAST = "Partie beendet. Deine Mitspieler wurden informiert.";

namespace {

const QString END_MATCH = "Partie beenden";
const QString ABORTED = "Die Partie wurde abgebrochen.";
const QString SOMEONE = "Ein Mitspieler";
// 7 × 24. It is the fallback for a match without `turnHours` as well as the value that gets its
// own wording in turn_time().
constexpr int WEEK_HOURS = 168;
constexpr int HEADER_BUTTON_SPACING = 4;

// A page that has been popped is gone for its answers, though it is destroyed only at the end of
// the frame.
bool is_gone(const QPointer<QWidget>& host) {
    if (auto* page = qobject_cast<Page*>(host.data())) {
        return Page::is_gone(page);
    }
    // Reached by a host that is no Page, and by one already destroyed, since qobject_cast turns
    // null into null.
    return !host;
}

}  // namespace

QCoro::Task<bool> MatchUI::load_players(QWidget* page, QJsonObject match, QHash<QString, UserRecord>* users) {
    Backend& backend = Services::backend();
    QStringList ids;
    for (const QJsonValue& id : match.value("players").toArray()) {
        ids.append(id.toString());
    }
    // Both places have to know the player: a record in the page's map does not count if the
    // backend no longer knows that user.
    const bool user_missing = std::any_of(ids.begin(), ids.end(), [&](const QString& id) {
        return !users->contains(id) || !backend.knows_user(id);
    });
    // forget_deleted_player() stands first so that it runs on each call; behind `!user_missing` it
    // would be skipped whenever a player is missing. If it returns true, the players are fetched
    // even though none is missing.
    if (!backend.forget_deleted_player(match) && !user_missing) {
        co_return true;
    }
    const QPointer<QWidget> host(page);
    // Asks for all players, not just the missing ones, because the result replaces the whole map:
    // with A known and B missing, asking for B alone would lose A.
    QHash<QString, UserRecord> loaded = co_await backend.get_users(ids);
    if (is_gone(host)) {
        co_return false;
    }
    *users = std::move(loaded);
    co_return true;
}

MatchUI::Header MatchUI::header(const QString& title, std::function<void()> on_back,
                                std::function<void()> on_history, std::function<void()> on_menu) {
    auto* actions = new QWidget;
    auto* buttons = new QHBoxLayout(actions);
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->setSpacing(HEADER_BUTTON_SPACING);
    QAbstractButton* history = UI::icon_button("history", std::move(on_history));
    history->setAccessibleName("Verlauf");
    QAbstractButton* menu = UI::icon_button("menu", std::move(on_menu));
    menu->setAccessibleName("Menü");
    for (QAbstractButton* button : {history, menu}) {
        button->setFocusPolicy(Qt::TabFocus);
        buttons->addWidget(button);
    }
    QFrame* frame = UI::page_header(title, std::move(on_back), actions);
    // The header's first button.
    return Header{frame, frame->findChild<QAbstractButton*>(), menu};
}

QPushButton* MatchUI::cancel_button(MatchHost* page, const QString& match_id, OnCancelled on_cancelled) {
    auto* button = new QPushButton(END_MATCH);
    UI::set_variant(button, "SecondaryButton");
    // `armed` lives in the lambda's own copy, hence `mutable`, so each button counts its taps
    // separately. The first tap only changes the button's words and look, the second sends. `page`
    // is kept as a bare pointer and has to outlive the button.
    QObject::connect(button, &QPushButton::clicked, button,
                     [button, page, match_id, on_cancelled, armed = false]() mutable {
                         if (!armed) {
                             armed = true;
                             _arm(button);
                             return;
                         }
                         _send(button, page, match_id, on_cancelled);
                     });
    return button;
}

void MatchUI::_arm(QPushButton* button) {
    button->setText("Wirklich beenden? Nochmal tippen");
    UI::set_variant(button, "DangerButton");
}

// Disabled while the call runs, so that no second call starts; on success the page replaces the button.
QCoro::Task<> MatchUI::_send(QPushButton* button, MatchHost* page, QString match_id,
                             OnCancelled on_cancelled) {
    QPointer<QPushButton> guard(button);
    button->setEnabled(false);
    const bool cancelled = co_await cancel_match(page, match_id, std::move(on_cancelled));
    // False also comes back when the page has gone, and the button may have gone with it, so the
    // guard is tested before the button is enabled for another try.
    if (!cancelled && guard) {
        guard->setEnabled(true);
    }
}

// Nothing is sent when the entry is chosen; it opens the question of _confirm(). `page` and
// `anchor` are captured as bare pointers and must live as long as the entry can be chosen.
PopupItem MatchUI::cancel_menu_item(MatchHost* page, QWidget* anchor, const QString& match_id,
                                    OnCancelled on_cancelled) {
    return {.text = END_MATCH,
            .icon = "close",
            .danger = true,
            .callback = [page, anchor, match_id, on_cancelled] {
                _confirm(page, anchor, match_id, on_cancelled);
            }};
}

void MatchUI::_confirm(MatchHost* page, QWidget* anchor, const QString& match_id,
                       const OnCancelled& on_cancelled) {
    // The question itself is a label entry above the two answers. "Weiterspielen" has an empty
    // callback, so choosing it leaves the match as it is. The result of cancel_match() is not
    // needed here, since it reports a failure by toast itself.
    UI::popup_menu(
        anchor,
        {{.text =
              "Partie wirklich beenden? Sie wird für alle abgebrochen, deine Mitspieler werden informiert.",
          .label = true},
         {.text = "Ja, Partie beenden",
          .icon = "close",
          .danger = true,
          .callback = [page, match_id, on_cancelled] { cancel_match(page, match_id, on_cancelled); }},
         {.text = "Weiterspielen", .callback = [] {}}});
}

// `match_id` and `on_cancelled` are taken by value: the coroutine keeps its own copies, which
// outlast the menu or button that started it. References could dangle by the time the answer
// arrives.
QCoro::Task<bool> MatchUI::cancel_match(MatchHost* page, QString match_id, OnCancelled on_cancelled) {
    // Fetched before the wait, because afterwards `page` itself may dangle. MatchHost is no
    // QObject, so only its widget can be watched by a QPointer.
    const QPointer<QWidget> open(page->page_widget());
    // GCC 12 miscompiles brace-initialised temporaries inside a co_await expression.
    QJsonObject payload{{"matchId", match_id}};
    const CallResult result = co_await Services::backend().call_rpc("cancel_match", std::move(payload));
    // False here says nothing about the match: the server may well have cancelled it, but there is
    // no page left to tell.
    if (is_gone(open)) {
        co_return false;
    }
    if (!result.ok) {
        page->toast(result.error);
        co_return false;
    }
    // The toast precedes the callback, which is free to rebuild the page's content.
    page->toast(CANCELLED_TOAST);
    on_cancelled(result.data.value_or(QJsonValue()).toObject());
    co_return true;
}

QString MatchUI::turn_time(const QJsonObject& match) {
    const int hours = match.value("turnHours").toInt(WEEK_HOURS);
    if (hours == WEEK_HOURS) {
        return "eine Woche";
    }
    // 72 hours give "3 Tage", 36 give "36 Stunden". A single day stays in hours, which avoids "1
    // Tage".
    return hours % 24 == 0 && hours > 24 ? QString("%1 Tage").arg(hours / 24)
                                         : QString("%1 Stunden").arg(hours);
}

QString MatchUI::short_cancel_text(const QJsonObject& match) {
    // A missing `cancel` or `reason` yields an empty string at the end of the chain, and so
    // "Abgebrochen".
    const bool timed_out = match.value("cancel").toObject().value("reason").toString() == "timeout";
    return timed_out ? "Zeit abgelaufen" : "Abgebrochen";
}

QString MatchUI::cancel_text(const QJsonObject& match, const QHash<QString, UserRecord>& users) {
    const QJsonValue cancel = match.value("cancel");
    if (!cancel.isObject()) {
        return ABORTED;
    }
    const QString reason = cancel.toObject().value("reason").toString();
    const QString by = cancel.toObject().value("by").toString();
    const bool me = by == Services::backend().user_id();
    // SOMEONE stands in when the map has no record for the player in `by`.
    const QString name = users.contains(by) ? Backend::name_of(users.value(by)) : SOMEONE;
    if (reason == "timeout") {
        const QString time = turn_time(match);
        // With `turnHours` at 72 the user's own timeout reads "weil du 3 Tage nicht gezogen hast".
        // Passing name and time in one arg() call keeps a "%2" inside a name from being taken for
        // a placeholder.
        return me ? QString("Die Partie wurde beendet, weil du %1 nicht gezogen hast.").arg(time)
                  : QString("Die Partie wurde beendet, weil %1 %2 nicht gezogen hat.").arg(name, time);
    }
    if (reason == "abandoned") {
        return me ? "Du hast die Partie abgebrochen." : QString("%1 hat die Partie abgebrochen.").arg(name);
    }
    // Names nobody and leaves `by` unused.
    if (reason == "account_deleted") {
        return "Die Partie wurde abgebrochen, weil ein Mitspieler sein Konto gelöscht hat.";
    }
    // A reason not handled above still gets the general sentence.
    return ABORTED;
}
