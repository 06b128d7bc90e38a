/*
 * Stores sign-in sessions and guards the change of their refresh ids. A session is inserted,
 * looked up with find(), and moved from one refresh id to the next with rotate(), whose condition
 * is checked by the database in the same statement that writes. Revoking only sets a flag, so a
 * revoked session is still found, but can no longer rotate.
 */
#include "store/session_repository.h"

namespace tolvani {

void SessionRepository::insert(const SessionRow& row, long long now) {
    // The column holds 0 or 1, as the conditions in SQL expect; find() turns it back into a bool.
    int revoked = row.revoked ? 1 : 0;
    session_ << "INSERT INTO sessions (id, user_id, refresh_id, refresh_expires_at, revoked, created_at) "
                "VALUES (:id, :user_id, :refresh_id, :refresh_expires_at, :revoked, :now)",
        soci::use(row.id), soci::use(row.user_id), soci::use(row.refresh_id),
        soci::use(row.refresh_expires_at), soci::use(revoked), soci::use(now);
}

std::optional<SessionRow> SessionRepository::find(const std::string& id) {
    SessionRow row;
    int revoked = 0;
    session_ << "SELECT id, user_id, refresh_id, refresh_expires_at, revoked FROM sessions WHERE id = :id",
        soci::use(id), soci::into(row.id), soci::into(row.user_id), soci::into(row.refresh_id),
        soci::into(row.refresh_expires_at), soci::into(revoked);
    if (!session_.got_data()) {
        return std::nullopt;
    }
    row.revoked = revoked != 0;
    return row;
}

bool SessionRepository::rotate(const std::string& id, const std::string& expected, const std::string& next,
                               long long refresh_expires_at) {
    // Of two refreshes that both expect r1, the first writes r2; the second then matches no row
    // and gets false. An unknown or revoked session gives false too, so the caller cannot tell
    // these cases apart from the result alone.
    soci::statement update =
        (session_.prepare << "UPDATE sessions SET refresh_id = :next, refresh_expires_at = :expires "
                             "WHERE id = :id AND refresh_id = :expected AND revoked = 0",
         soci::use(next), soci::use(refresh_expires_at), soci::use(id), soci::use(expected));
    update.execute(true);
    return update.get_affected_rows() == 1;
}

void SessionRepository::revoke(const std::string& id) {
    session_ << "UPDATE sessions SET revoked = 1 WHERE id = :id", soci::use(id);
}

void SessionRepository::revoke_all_of_user(const std::string& user_id) {
    session_ << "UPDATE sessions SET revoked = 1 WHERE user_id = :user_id", soci::use(user_id);
}

}  // namespace tolvani
