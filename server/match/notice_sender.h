#pragma once

#include <soci/soci.h>

#include <vector>

#include "match/notice.h"
#include "match/push_service.h"

namespace tolvani {

// Hands match notices to the in-app notifications and to push.
class NoticeSender {
  public:
    explicit NoticeSender(PushService& push);

    // Inside the transaction of the change: stores the notices as in-app notifications.
    void store(soci::session& session, const std::vector<Notice>& notices);
    // After the commit: live delivery to connected users and push to their devices.
    void deliver(std::vector<Notice> notices);

  private:
    PushService& push_;
};

}  // namespace tolvani
