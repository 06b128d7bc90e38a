#include "match/notice_sender.h"

namespace tolvani {

NoticeSender::NoticeSender(PushService& push) : push_(push) {}

void NoticeSender::store(soci::session&, const std::vector<Notice>&) {}

void NoticeSender::deliver(std::vector<Notice> notices) {
    push_.send(std::move(notices));
}

}  // namespace tolvani
