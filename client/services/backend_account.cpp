/*
 * Loads and changes the signed-in user's account, answers user records through the cache, and
 * makes remote calls. Every service request follows a passed session check. Failures come back as
 * a CallResult, except in the user lookup, which swallows them. Records from account loads and
 * lookups land in _users, where get_users reads them. Other code may run during a co_await, so the
 * methods that cache an answer look at _session again first.
 */
#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>

#include "services/backend.h"

namespace {

// Qt's JSON document holds only objects and arrays; a remote call may answer any JSON value.
std::optional<QJsonValue> decode_any(const QString& text) {
    QJsonParseError parse_error;
    // The brackets make an array document of any single value: 42 is parsed as [42] and comes back
    // as 42.
    const QJsonDocument wrapped = QJsonDocument::fromJson(("[" + text + "]").toUtf8(), &parse_error);
    // The size check refuses text that is valid only inside the brackets: empty text gives no
    // element, and 1,2 gives two.
    if (parse_error.error != QJsonParseError::NoError || wrapped.array().size() != 1) {
        return std::nullopt;
    }
    return wrapped.array().first();
}

}  // namespace

QCoro::Task<CallResult> Backend::load_account() {
    const bool checked = co_await _ensure_session();
    if (!checked) {
        co_return _session_error();
    }
    const auto answer = co_await client->get_account(*_session);
    if (!answer.ok()) {
        co_return _error(*answer.error);
    }
    // A sign-out during the request clears the session; a late answer must not bring the account
    // back.
    if (!_session) {
        co_return _session_error();
    }
    UserRecord account = _user_dict(answer.value.user);
    // The email stands beside the user object, so _user_dict cannot fill it. verify_password later
    // takes it from _me.
    account.email = answer.value.email;
    _me = account;
    _users.insert(account.id, account);
    co_return CallResult::success();
}

QCoro::Task<CallResult> Backend::update_account(std::optional<QString> username,
                                                std::optional<QString> display_name,
                                                std::optional<QString> avatar_url) {
    const bool checked = co_await _ensure_session();
    if (!checked) {
        co_return _session_error();
    }
    const auto answer = co_await client->update_account(*_session, username, display_name, avatar_url);
    if (!answer.ok()) {
        co_return answer.error->code == ClientError::ALREADY_EXISTS ? CallResult::failure(USERNAME_TAKEN)
                                                                    : _error(*answer.error);
    }
    // The reload renews both _me and the cached record. If it fails, the caller gets that failure
    // although the change was accepted.
    co_return co_await load_account();
}

QCoro::Task<QHash<QString, UserRecord>> Backend::get_users(QStringList ids) {
    QStringList missing;
    // The set drops repeated ids, so each one is requested once.
    for (const QString& id : QSet<QString>(ids.begin(), ids.end())) {
        if (!_users.contains(id)) {
            missing.append(id);
        }
    }
    if (!missing.isEmpty()) {
        co_await _fetch_users(missing);
    }
    QHash<QString, UserRecord> found;
    for (const QString& id : ids) {
        // The fallback is not stored, so an id whose lookup failed is asked for again next time.
        found.insert(id, _users.value(id, _placeholder(id)));
    }
    co_return found;
}

bool Backend::forget_deleted_player(const QJsonObject& match) {
    const QJsonObject cancel = match.value("cancel").toObject();
    const QString by = cancel.value("by").toString();
    // Only the placeholder has no username.
    const bool known_gone = _users.contains(by) && _users.value(by).username.isEmpty();
    // A match record may arrive repeatedly; only the first one naming this player answers true. An
    // id not cached before counts as a change too.
    if (cancel.value("reason").toString() != "account_deleted" || by.isEmpty() || by == user_id() ||
        known_gone) {
        return false;
    }
    _users.insert(by, _placeholder(by));
    return true;
}

// Silent: a failing session check or lookup leaves the ids uncached, to be asked for again. The service
// answers at most 100 ids per request.
QCoro::Task<> Backend::_fetch_users(QStringList ids) {
    constexpr qsizetype IDS_PER_REQUEST = 100;
    const bool checked = co_await _ensure_session();
    if (!checked) {
        co_return;
    }
    // 250 ids go out as 100, 100 and 50. If a later request fails, the batches before it stay
    // cached.
    for (qsizetype first = 0; first < ids.size(); first += IDS_PER_REQUEST) {
        const QStringList batch = ids.mid(first, IDS_PER_REQUEST);
        const auto answer = co_await client->get_users(*_session, batch);
        // Dropped when local state was forgotten meanwhile, so no record outlives the session.
        if (!answer.ok() || !_session) {
            co_return;
        }
        for (const QJsonValue& user : answer.value) {
            const UserRecord record = _user_dict(user.toObject());
            _users.insert(record.id, record);
        }
        // An id the service answered without is a deleted account for good.
        for (const QString& id : batch) {
            if (!_users.contains(id)) {
                _users.insert(id, _placeholder(id));
            }
        }
    }
}

UserRecord Backend::_placeholder(const QString& id) {
    // The username must stay empty, since forget_deleted_player recognises a placeholder by it.
    return UserRecord{.id = id, .display_name = DELETED_ACCOUNT_NAME};
}

QString Backend::name_of(const UserRecord& user) {
    if (!user.display_name.isEmpty()) {
        return user.display_name;
    }
    // A record that holds no user at all reads "?"; an empty username is given as it is.
    if (user.id.isEmpty() && user.username.isEmpty()) {
        return "?";
    }
    return user.username;
}

QCoro::Task<CallResult> Backend::call_rpc(QString id, QJsonObject payload) {
    const bool checked = co_await _ensure_session();
    if (!checked) {
        co_return _session_error();
    }
    const QString text = QString::fromUtf8(QJsonDocument(payload).toJson(QJsonDocument::Compact));
    const auto answer = co_await client->rpc(*_session, id, text);
    if (!answer.ok()) {
        co_return _error(*answer.error);
    }
    CallResult result = CallResult::success();
    result.data = decode_any(answer.value);
    // toObject gives an empty object for an array or a number, so these emit nothing.
    if (const QJsonObject match = result.data->toObject();
        match.contains("matchId") && match.contains("status")) {
        emit match_answered(match);
    }
    co_return result;
}
