#include "match/notice_sender.h"

namespace tolvani {

void NoticeSender::store(soci::session& session, const std::vector<Notification>& notices) {
    for (const Notification& notice : notices) {
        social_.notify(session, notice);
    }
}

void NoticeSender::push(std::vector<Notification> notices) {
    push_.send(std::move(notices));
}

}  // namespace tolvani
