#include "store/notification_repository.h"

namespace tolvani {

void NotificationRepository::insert(const NotificationRow& row) {
    session_ << "INSERT INTO notifications (id, user_id, code, subject, content, sender_id, created_at) "
                "VALUES (:id, :user_id, :code, :subject, :content, :sender_id, :created_at)",
        soci::use(row.id), soci::use(row.user_id), soci::use(row.code), soci::use(row.subject),
        soci::use(row.content), soci::use(row.sender_id), soci::use(row.created_at);
    int kept = kMaxStoredPerUser;
    session_ << "DELETE FROM notifications WHERE user_id = :user_id AND id NOT IN "
                "(SELECT id FROM notifications WHERE user_id = :same_user "
                "ORDER BY created_at DESC, id DESC LIMIT :kept)",
        soci::use(row.user_id), soci::use(row.user_id), soci::use(kept);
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
