#pragma once

#include <soci/soci.h>

#include <vector>

#include "push/push_service.h"
#include "social/social_api.h"

namespace tolvani {

// Hands match notifications to the in-app notifications and to push.
class NoticeSender {
  public:
    NoticeSender(SocialApi& social, PushService& push) : social_(social), push_(push) {}

    // Inside the transaction of the change: stored with it, and delivered live once it commits.
    void store(soci::session& session, const std::vector<Notification>& notices);
    // store() in two steps, for a caller that stores batch.stored with its own statement.
    NotificationBatch batch(const std::vector<Notification>& notices);
    void deliver(soci::session& session, const NotificationBatch& batch);
    // After the commit: push to the recipients' devices.
    void push(std::vector<Notification> notices);

  private:
    SocialApi& social_;
    PushService& push_;
};

}  // namespace tolvani
