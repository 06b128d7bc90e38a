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

    void insert(const NotificationRow& row);
    std::vector<NotificationRow> newest(const std::string& user_id, int limit);
    // Deletes those of `ids` that belong to the user; others are left alone.
    void remove(const std::string& user_id, const std::vector<std::string>& ids);
    void remove_all_of(const std::string& user_id);

  private:
    soci::session& session_;
};

}  // namespace tolvani
