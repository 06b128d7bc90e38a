/*
 * Lists, adds and removes friends and reads leaderboards. Each request to the service comes after
 * a session check: a failed check is answered by _session_error, a failed request by _error,
 * except that an unknown username gets a text of its own. The service takes lists of ids or
 * usernames, while the methods here pass one entry at a time. Only list_friends writes to the user
 * cache.
 */
#include <QCollator>
#include <QJsonArray>

#include "services/backend.h"

namespace {

const QString MYSELF = QStringLiteral("Das bist du selbst.");

// Names compare without regard to case, and runs of digits by their value: anna2 before anna10.
void sort_by_name(QList<FriendEntry>& friends) {
    // German collation puts ä next to a, where plain character order would put it after z.
    QCollator collator(QLocale(QLocale::German, QLocale::Germany));
    collator.setNumericMode(true);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::sort(friends.begin(), friends.end(), [&](const FriendEntry& a, const FriendEntry& b) {
        // Sorting uses the name that name_of gives, so a friend without a display name is placed
        // by username.
        return collator.compare(Backend::name_of(a), Backend::name_of(b)) < 0;
    });
}

}  // namespace

QCoro::Task<CallResult> Backend::list_friends() {
    const bool checked = co_await _ensure_session();
    if (!checked) {
        co_return _session_error();
    }
    const auto listed = co_await client->list_friends(*_session);
    if (!listed.ok()) {
        co_return _error(*listed.error);
    }
    CallResult result = CallResult::success();
    for (const QJsonValue& value : listed.value) {
        const UserRecord user = _user_dict(value["user"].toObject());
        // The whole cached record is replaced, online flag included, whatever the friendship
        // state.
        _users.insert(user.id, user);
        // A missing state reads as 0, which is FRIEND_MUTUAL.
        result.friends.append(FriendEntry{user, value["state"].toInt()});
    }
    sort_by_name(result.friends);
    co_return result;
}

QString Backend::_normalized_username(const QString& typed) {
    // Trimming comes first so that the @ is found at the start: " @Anna " becomes "anna". Only one
    // @ is removed.
    const QString username = typed.trimmed().toLower();
    return username.startsWith('@') ? username.mid(1) : username;
}

QCoro::Task<CallResult> Backend::add_friend_by_username(QString username) {
    const bool checked = co_await _ensure_session();
    if (!checked) {
        co_return _session_error();
    }
    const QString normalized = _normalized_username(username);
    // This works only once the account is loaded; without _me the request goes to the service.
    // Both sides must be in normalized form to match.
    if (_me && normalized == _me->username) {
        co_return CallResult::failure(MYSELF);
    }
    const QStringList no_ids;
    const QStringList usernames{normalized};
    const auto added = co_await client->add_friends(*_session, no_ids, usernames);
    if (added.ok()) {
        co_return CallResult::success();
    }
    // Both codes are taken to mean that nobody has this name. They are caught before _error, which
    // would show the service's own message.
    if (added.error->code == ClientError::INVALID_ARGUMENT || added.error->code == ClientError::NOT_FOUND) {
        co_return CallResult::failure(
            QStringLiteral("Niemanden mit dem Nutzernamen „%1“ gefunden.").arg(normalized));
    }
    co_return _error(*added.error);
}

// Unlike adding by username, an unknown id has no text of its own here: the failure goes through
// _error.
QCoro::Task<CallResult> Backend::add_friend_by_id(QString user_id) {
    const bool checked = co_await _ensure_session();
    if (!checked) {
        co_return _session_error();
    }
    const QStringList ids{user_id};
    const QStringList no_usernames;
    const auto added = co_await client->add_friends(*_session, ids, no_usernames);
    co_return added.ok() ? CallResult::success() : _error(*added.error);
}

// The cached user record stays, so the name can still be shown; the changed list comes with the
// next list_friends.
QCoro::Task<CallResult> Backend::remove_friend(QString user_id) {
    const bool checked = co_await _ensure_session();
    if (!checked) {
        co_return _session_error();
    }
    const QStringList ids{user_id};
    const auto removed = co_await client->delete_friends(*_session, ids);
    co_return removed.ok() ? CallResult::success() : _error(*removed.error);
}

QCoro::Task<CallResult> Backend::get_leaderboard(QString leaderboard_id, int limit) {
    const bool checked = co_await _ensure_session();
    if (!checked) {
        co_return _session_error();
    }
    // Naming the user as owner asks for their record separately from the top ones: with a limit of
    // 10, a user at rank 57 can still be given as mine.
    const QStringList owners{_session->user_id};
    const auto listed = co_await client->list_leaderboard_records(*_session, leaderboard_id, owners, limit);
    if (!listed.ok()) {
        co_return _error(*listed.error);
    }
    CallResult result = CallResult::success();
    const QJsonArray top = listed.value["records"].toArray();
    for (const QJsonValue& record : top) {
        result.records.append(_record_dict(record.toObject()));
    }
    const QJsonArray own = listed.value["owner_records"].toArray();
    // A user without a record on this board leaves mine at its default.
    if (!own.isEmpty()) {
        result.mine = _record_dict(own.last().toObject());
    }
    co_return result;
}

LeaderboardRecord Backend::_record_dict(const QJsonObject& record) {
    return LeaderboardRecord{
        .owner_id = record["owner_id"].toString(),
        .score = record["score"].toInteger(),
        .rank = record["rank"].toInteger(),
    };
}
