/*
 * Passes match notifications on to two channels: the social API, which works in the caller's
 * database session, and push, which needs no session and takes over the list.
 */
#include "match/notice_sender.h"

namespace tolvani {

void NoticeSender::store(soci::session& session, const std::vector<Notification>& notices) {
    for (const Notification& notice : notices) {
        social_.notify(session, notice);
    }
}

NotificationBatch NoticeSender::batch(const std::vector<Notification>& notices) {
    return social_.notification_batch(notices);
}

void NoticeSender::deliver(soci::session& session, const NotificationBatch& batch) {
    social_.deliver(session, batch);
}

void NoticeSender::push(std::vector<Notification> notices) {
    push_.send(std::move(notices));
}

}  // namespace tolvani
