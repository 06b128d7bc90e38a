/*
 * Stores notifications and caps how many each user keeps, ranking them by time and then by id.
 * insert() picks its path by dialect: on PostgreSQL one statement built from stored_parts(),
 * otherwise an insert followed by a delete, both through run_kept(). StoredValues adds the values
 * in placeholder order, so the SQL and its add() calls must change together.
 */
#include "store/notification_repository.h"

#include "store/dialect.h"
#include "store/kept_statements.h"

namespace tolvani {

void NotificationRepository::insert(const NotificationRow& row) {
    if (dialect_of(session_) == Dialect::kPostgres) {
        insert_in_one_trip(row);
        return;
    }
    // Here the cap runs after the insert and counts the new row among those it keeps.
    StoredValues values{row, kMaxStoredPerUser};
    run_kept(session_,
             "INSERT INTO notifications (id, user_id, code, subject, content, sender_id, created_at) "
             "VALUES (:id, :user_id, :code, :subject, :content, :sender_id, :created_at)",
             [&](auto& bound) { values.bind_row(bound); });
    // With 200 rows stored, the insert above makes 201 and this leaves the newest 200. The user id
    // appears under two placeholder names, and bind_cap() adds it twice to match.
    run_kept(session_,
             "DELETE FROM notifications WHERE user_id = :user_id AND id NOT IN "
             "(SELECT id FROM notifications WHERE user_id = :same_user "
             "ORDER BY created_at DESC, id DESC LIMIT :kept)",
             [&](auto& bound) { values.bind_cap(bound); });
}

void NotificationRepository::insert_in_one_trip(const NotificationRow& row) {
    StoredValues values{row};
    // The SELECT 1 is only the main statement that a WITH clause needs; PostgreSQL runs the parts
    // that change data to their end even though nothing reads them.
    run_kept(session_, "WITH " + stored_parts("added", "") + " SELECT 1",
             [&](auto& bound) { values.bind(bound); });
}

std::string NotificationRepository::stored_parts(const std::string& name, const std::string& guard) {
    // The parts of a statement all see the table as it was before it, so the new row is not among
    // those that the cap counts or deletes: the newest kMaxStoredPerUser - 1 others stay beside it.
    std::string from_guard = guard.empty() ? "" : " FROM " + guard;
    // The insert selects from the guard part and so would add one row for each row the guard
    // returns: a guard must return at most one, or the id would repeat. The delete only asks
    // whether there is a row.
    std::string if_guard = guard.empty() ? "" : " AND EXISTS (SELECT 1 FROM " + guard + ")";
    // The prefix sets the part names, "added" giving added_stored and added_capped, so one
    // statement can hold several such pairs under different names.
    return name + "_stored AS (INSERT INTO notifications (id, user_id, code, subject, content, sender_id, " +
           "created_at) SELECT :id, :user_id, :code, :subject, :content, :sender_id, :created_at" +
           from_guard + "), " + name +
           "_capped AS (DELETE FROM notifications WHERE user_id = :same_user AND id NOT IN " +
           "(SELECT id FROM notifications WHERE user_id = :owner ORDER BY created_at DESC, id DESC " +
           "LIMIT :kept)" + if_guard + ")";
}

void NotificationRepository::remove_sent_by(const std::string& user_id, const std::string& sender_id,
                                            int code) {
    session_
        << "DELETE FROM notifications WHERE user_id = :user_id AND sender_id = :sender_id AND code = :code",
        soci::use(user_id), soci::use(sender_id), soci::use(code);
}

std::vector<NotificationRow> NotificationRepository::newest(const std::string& user_id, int limit) {
    std::vector<NotificationRow> rows;
    NotificationRow row;
    // Set once, since the query does not select the user id and it is the same for every row
    // returned.
    row.user_id = user_id;
    soci::statement select =
        (session_.prepare << "SELECT id, code, subject, content, sender_id, created_at FROM notifications "
                             "WHERE user_id = :user_id ORDER BY created_at DESC, id DESC LIMIT :limit",
         soci::use(user_id), soci::use(limit), soci::into(row.id), soci::into(row.code),
         soci::into(row.subject), soci::into(row.content), soci::into(row.sender_id),
         soci::into(row.created_at));
    select.execute();
    while (select.fetch()) {
        rows.push_back(row);
    }
    return rows;
}

void NotificationRepository::remove(const std::string& user_id, const std::vector<std::string>& ids) {
    std::string id;
    // Prepared once and bound to the variable `id`, so the loop must copy each asked id into it
    // before running the statement; an empty list deletes nothing.
    soci::statement remove =
        (session_.prepare << "DELETE FROM notifications WHERE id = :id AND user_id = :user_id", soci::use(id),
         soci::use(user_id));
    for (const std::string& asked : ids) {
        id = asked;
        remove.execute(true);
    }
}

void NotificationRepository::remove_all_of(const std::string& user_id) {
    session_ << "DELETE FROM notifications WHERE user_id = :user_id", soci::use(user_id);
}

}  // namespace tolvani
