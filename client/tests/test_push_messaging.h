#pragma once

#include "platform/push_messaging.h"

// The push plugin's messaging for tests: counts what is asked; the test delivers tokens itself.
class TestPushMessaging : public PushMessaging {
    Q_OBJECT
  public:
    using PushMessaging::PushMessaging;

    void initialize() override { initialized = true; }
    void request_permission() override { ++permission_requests; }
    void request_token() override { ++token_requests; }
    void deliver(const QString& token) { emit token_received(token); }

    bool initialized = false;
    int permission_requests = 0;
    int token_requests = 0;
};
