#pragma once

#include "services/user_record.h"

// A user on the friends list, with the friendship state (Backend::FRIEND_MUTUAL …).
struct FriendEntry : UserRecord {
    int state = 0;
};
