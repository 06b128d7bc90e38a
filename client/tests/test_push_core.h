#pragma once

#include "platform/push_core.h"

// The push plugin's core for tests: counts starts; the test reports the outcome with started().
class TestPushCore : public PushCore {
    Q_OBJECT
  public:
    using PushCore::PushCore;

    void start() override { ++starts; }

    int starts = 0;
};
