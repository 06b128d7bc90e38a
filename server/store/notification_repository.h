#pragma once

#include <soci/soci.h>

#include <string>
#include <vector>

namespace tolvani {

struct NotificationRow {
    std::string id;
    std::string user_id;
    int code = 0;
    std::string subject;
    std::string content;
    std::string sender_id;
    long long created_at = 0;  // microseconds
};

// Stored (persistent) notifications.
class NotificationRepository {
  public:
    explicit NotificationRepository(soci::session& session) : session_(session) {}

    // Stored notifications a user keeps; beyond, the oldest go, so others cannot fill the account.
    static constexpr int kMaxStoredPerUser = 200;

    // Inserts and drops the user's oldest beyond kMaxStoredPerUser.
    void insert(const NotificationRow& row);
    // Drops what `sender_id` sent the user with `code` before (a repeated friend request, for one).
    void remove_sent_by(const std::string& user_id, const std::string& sender_id, int code);
    std::vector<NotificationRow> newest(const std::string& user_id, int limit);
    // Deletes those of `ids` that belong to the user; others are left alone.
    void remove(const std::string& user_id, const std::vector<std::string>& ids);
    void remove_all_of(const std::string& user_id);

    // PostgreSQL: parts of a WITH clause that insert a row and apply the cap, for a statement of the
    // caller's own that stores the row with its other writes in one round trip. With a `guard` (the
    // name of an earlier part) both happen only if that part returned a row. StoredValues binds their
    // values, in order.
    static std::string stored_parts(const std::string& name, const std::string& guard);
    struct StoredValues {
        const NotificationRow& row;
        // How many of the user's rows the cap keeps. The parts of one PostgreSQL statement do not see the
        // new row, so there the cap keeps one fewer beside it.
        int kept = kMaxStoredPerUser - 1;
        // To a StatementValues or PostgresParams: the row's, then the cap's.
        template <class Values>
        void bind(Values& values) {
            bind_row(values);
            bind_cap(values);
        }
        template <class Values>
        void bind_row(Values& values) {
            values.add(row.id);
            values.add(row.user_id);
            values.add(row.code);
            values.add(row.subject);
            values.add(row.content);
            values.add(row.sender_id);
            values.add(row.created_at);
        }
        template <class Values>
        void bind_cap(Values& values) {
            values.add(row.user_id);
            values.add(row.user_id);
            values.add(kept);
        }
    };

  private:
    // PostgreSQL: the insert and the cap in one round trip.
    void insert_in_one_trip(const NotificationRow& row);

    soci::session& session_;
};

}  // namespace tolvani
