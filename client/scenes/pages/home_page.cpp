// Loading the home tab and laying out its sections.
#include "scenes/pages/home_page.h"

#include <QFrame>
#include <QLabel>
#include <QLayout>
#include <QVBoxLayout>

#include "platform/realtime_socket.h"
#include "scenes/pages/navigator.h"
#include "services/match_calls.h"
#include "services/services.h"
#include "ui/row.h"
#include "ui/ui.h"

namespace {

const QString EMPTY_TEXT =
    QStringLiteral("Gerade läuft keine Partie.\nFordere Freunde heraus oder spiel eine Runde allein.");

// Missing data, a value that is no object, an unknown key and a value that is no array all end as
// an empty array, so callers need no checks of their own.
QJsonArray answer_list(const CallResult& result, const QString& key) {
    return result.data.value_or(QJsonValue()).toObject().value(key).toArray();
}

// The first of the three answers, in the order they were asked for, that failed.
const CallResult* first_failure(const CallResult& matches, const CallResult& chats,
                                const CallResult& finished) {
    // The result points at one of the caller's answers and is valid only as long as that answer
    // is; null means that all three succeeded.
    for (const CallResult* result : {&matches, &chats, &finished}) {
        if (!result->ok) {
            return result;
        }
    }
    return nullptr;
}

}  // namespace

HomePage::HomePage(QWidget* parent) : Page(parent) {}

QString HomePage::page_title() const {
    return "Start";
}

QWidget* HomePage::header_action() {
    return UI::icon_button("plus", [this] { shell()->show_tab(Navigator::TAB_GAMES); });
}

void HomePage::build() {
    _list = UI::scroll_list(this);
}

void HomePage::on_shown() {
    refresh();
}

void HomePage::on_notification(const ServerNotification& notification) {
    switch (notification.code) {
        // These four codes trigger a load of the lists; other notifications leave the page as it
        // is.
        case Backend::NOTIFY_INVITE:
        case Backend::NOTIFY_YOUR_TURN:
        case Backend::NOTIFY_GAME_OVER:
        case Backend::NOTIFY_CHAT_MESSAGE:
            refresh();
            break;
        default:
            break;
    }
}

// All three calls are made, one after the other; the answers of a load that is no longer the
// latest are dropped, after the calls and again after the user lookup.
QCoro::Task<> HomePage::refresh() {
    // A later refresh() raises _load_id, so this load can tell from its own number that it has
    // been overtaken.
    const int load = ++_load_id;
    const QPointer<Page> self(this);
    Backend& backend = Services::backend();
    const CallResult matches = co_await backend.call_rpc(MatchCalls::LIST_MATCHES);
    if (is_gone(self)) {
        co_return;
    }
    const CallResult chats = co_await backend.call_rpc(MatchCalls::LIST_CHATS);
    if (is_gone(self)) {
        co_return;
    }
    const CallResult finished = co_await backend.call_rpc(MatchCalls::LIST_FINISHED_MATCHES);
    if (is_gone(self) || load != _load_id) {
        co_return;
    }
    // One failed call is enough to give up the whole load, so the page never shows some lists as
    // empty merely because their call failed. keep_after_failure() is told whether lists are on
    // screen and decides if they stay or the error panel takes over.
    if (const CallResult* failed = first_failure(matches, chats, finished)) {
        if (!keep_after_failure(_shows_lists, failed->error)) {
            _show_error(failed->error);
        }
        co_return;
    }
    // The finished matches also arrive under the key "matches", in an answer of their own.
    Lists lists{.matches = answer_list(matches, "matches"),
                .chats = answer_list(chats, "chats"),
                .finished = answer_list(finished, "matches")};
    for (const QJsonValue& match : lists.finished) {
        backend.forget_deleted_player(match.toObject());
    }
    const QStringList ids = _user_ids(lists);
    lists.users = co_await backend.get_users(ids);
    // The lookup suspends the coroutine again, so the page may have gone or a newer load may have
    // started since the last check.
    if (is_gone(self) || load != _load_id) {
        co_return;
    }
    note_loaded();
    _show(lists);
}

// Repeats do no harm: the lookup answers each id once.
QStringList HomePage::_user_ids(const Lists& lists) {
    // Gathers the players of open and finished matches and the partners of the chats, so that a
    // single lookup serves all the rows.
    QStringList ids;
    for (const QJsonArray& matches : {lists.matches, lists.finished}) {
        for (const QJsonValue& match : matches) {
            for (const QJsonValue& player : match.toObject().value("players").toArray()) {
                ids.append(player.toString());
            }
        }
    }
    for (const QJsonValue& chat : lists.chats) {
        ids.append(chat.toObject().value("userId").toString());
    }
    return ids;
}

int HomePage::_badge_count(const QList<QJsonObject>& my_turn, const QJsonArray& chats) {
    // Two matches on the user's turn and chats with 3 and 1 unread messages give 6. A chat without
    // the field adds 0.
    int count = int(my_turn.size());
    for (const QJsonValue& chat : chats) {
        count += chat.toObject().value("unread").toInt();
    }
    return count;
}

// The badge keeps its last value.
void HomePage::_show_error(const QString& text) {
    UI::replace_content(_list, _content, UI::error_state(text, [this] { refresh(); }));
}

void HomePage::_show(const Lists& lists) {
    QList<QJsonObject> my_turn;
    QList<QJsonObject> waiting;
    // Splits the open matches in two and keeps their order within both groups. A match without the
    // "isMyTurn" flag counts as waiting.
    for (const QJsonValue& value : lists.matches) {
        const QJsonObject match = value.toObject();
        (match.value("isMyTurn").toBool() ? my_turn : waiting).append(match);
    }
    // Sent before the empty case returns, so a page that has become empty also brings the badge
    // down to 0.
    emit badge_changed(_badge_count(my_turn, lists.chats));
    _shows_lists = true;
    if (lists.matches.isEmpty() && lists.chats.isEmpty() && lists.finished.isEmpty()) {
        UI::replace_content(_list, _content, UI::empty_state(EMPTY_TEXT, "Neues Spiel", [this] {
                                shell()->show_tab(Navigator::TAB_GAMES);
                            }));
        return;
    }
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(_list->layout()->spacing());
    if (!my_turn.isEmpty()) {
        QList<QWidget*> rows;
        for (const QJsonObject& match : my_turn) {
            rows.append(_match_row(match, lists));
        }
        // The count in the heading is the number of matches, without the unread messages that the
        // badge adds.
        _add_section(column, QString("Du bist dran (%1)").arg(my_turn.size()), rows);
    } else if (lists.matches.isEmpty()) {
        // The new game card appears only if there is no open match at all. When matches are merely
        // waiting for others, the page has neither this card nor the section for the user's turn.
        column->addWidget(_new_game_card());
    }
    if (!lists.chats.isEmpty()) {
        QList<QWidget*> rows;
        for (const QJsonValue& chat : lists.chats) {
            rows.append(_chat_row(chat.toObject(), lists));
        }
        _add_section(column, "Chats", rows);
    }
    if (!waiting.isEmpty()) {
        QList<QWidget*> rows;
        for (const QJsonObject& match : waiting) {
            rows.append(_match_row(match, lists));
        }
        _add_section(column, QString("Warten auf andere (%1)").arg(waiting.size()), rows);
    }
    if (!lists.finished.isEmpty()) {
        _add_section(column, "Beendet", _finished_rows(lists));
    }
    // The sections are built completely before they take the place of the old content.
    UI::replace_content(_list, _content, content);
}

void HomePage::_add_section(QVBoxLayout* column, const QString& heading, const QList<QWidget*>& rows) {
    column->addWidget(UI::section(heading));
    column->addWidget(UI::card(rows));
}

QList<QWidget*> HomePage::_finished_rows(const Lists& lists) {
    // With a preview of 3, five finished matches give three rows and the button, while two give
    // two rows and no button. Once _show_all_finished is set, all five appear and the button is
    // gone.
    const qsizetype shown =
        _show_all_finished ? lists.finished.size() : qMin<qsizetype>(FINISHED_PREVIEW, lists.finished.size());
    QList<QWidget*> rows;
    for (qsizetype i = 0; i < shown; ++i) {
        rows.append(_finished_row(lists.finished.at(i).toObject(), lists));
    }
    if (shown < lists.finished.size()) {
        rows.append(UI::text_button(
            "Mehr anzeigen", [this] { _show_all(); }, "FlatButton"));
    }
    return rows;
}

// Stays set for the life of the page, so later loads show every finished match too.
void HomePage::_show_all() {
    // Set before the load, since _finished_rows() reads it when the new lists are drawn. The page
    // keeps no copy of the lists it has shown, so the longer section needs a fresh load and not
    // just a redraw.
    _show_all_finished = true;
    refresh();
}
