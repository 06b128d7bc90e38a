/*
 * Adds the friend, leaderboard and chat-history calls to GameClient and creates its realtime
 * sockets. The calls follow the same path as the account calls: build a Request with the session's
 * bearer token, await _send, then pick the wanted part out of the answer. A failed call yields its
 * error along with an empty value, so an empty list alone does not prove success.
 */
#include "platform/game_client.h"
#include "platform/realtime_socket.h"

namespace {

// Writes a list as one query item per value: "ids" with "a" and "b" becomes ids=a&ids=b. An empty
// list leaves the query empty.
QUrlQuery repeated(const QString& name, const QStringList& values) {
    QUrlQuery query;
    for (const QString& value : values) {
        query.addQueryItem(name, value);
    }
    return query;
}

}  // namespace

std::shared_ptr<RealtimeSocket> GameClient::create_socket() const {
    // The socket has no QObject parent, so the shared pointer alone decides when it goes. The
    // custom deleter is why make_shared is not used, and the deferred deletion needs a running
    // event loop.
    return std::shared_ptr<RealtimeSocket>(new RealtimeSocket(_config),
                                           [](RealtimeSocket* socket) { socket->deleteLater(); });
}

QCoro::Task<ClientResult<QJsonArray>> GameClient::list_friends(Session session) {
    Request request{"GET", "/v1/friends", {}, {}, _bearer(session)};
    const auto answer = co_await _send(std::move(request));
    co_return ClientResult<QJsonArray>{.error = answer.error,
                                       .value = answer.value.value("friends").toArray()};
}

QCoro::Task<ClientResult<>> GameClient::add_friends(Session session, QStringList ids, QStringList usernames) {
    // Both keys are sent even when a list is empty, then as [], so a caller may use ids, names or
    // both.
    const QJsonObject body{{"ids", QJsonArray::fromStringList(ids)},
                           {"usernames", QJsonArray::fromStringList(usernames)}};
    Request request{"POST", "/v1/friends", {}, body, _bearer(session)};
    const auto answer = co_await _send(std::move(request));
    co_return ClientResult<>{.error = answer.error};
}

QCoro::Task<ClientResult<>> GameClient::delete_friends(Session session, QStringList ids) {
    // The ids go in the query and the request has no body, unlike in add_friends.
    Request request{"DELETE", "/v1/friends", repeated("ids", ids), {}, _bearer(session)};
    const auto answer = co_await _send(std::move(request));
    co_return ClientResult<>{.error = answer.error};
}

QCoro::Task<ClientResult<QJsonObject>> GameClient::list_leaderboard_records(Session session, QString board_id,
                                                                            QStringList owner_ids,
                                                                            int limit) {
    QUrlQuery query = repeated("owner_ids", owner_ids);
    query.addQueryItem("limit", QString::number(limit));
    Request request{"GET", "/v1/leaderboards/" + board_id, query, {}, _bearer(session)};
    // Passes the whole answer through, since callers need two lists from it; a missing list is not
    // noticed here.
    co_return co_await _send(std::move(request));
}

QCoro::Task<ClientResult<QJsonArray>> GameClient::list_channel_messages(Session session, QString channel_id,
                                                                        int limit) {
    QUrlQuery query;
    query.addQueryItem("limit", QString::number(limit));
    Request request{"GET", "/v1/chats/" + channel_id + "/messages", query, {}, _bearer(session)};
    const auto answer = co_await _send(std::move(request));
    co_return ClientResult<QJsonArray>{.error = answer.error,
                                       .value = answer.value.value("messages").toArray()};
}
