#pragma once

#include <cstdint>

// The codes of the wire protocol, one enum per concept, shared by every module and the tests.
namespace tolvani {

// gRPC status codes, as the app tells failures apart by them.
enum class StatusCode : int {
    kInvalidArgument = 3,
    kNotFound = 5,
    kAlreadyExists = 6,
    kPermissionDenied = 7,
    kResourceExhausted = 8,
    kFailedPrecondition = 9,
    kAborted = 10,
    kUnimplemented = 12,
    kInternal = 13,
    kUnavailable = 14,
    kUnauthenticated = 16,
};

// In-app notification codes; the app reacts to them by code. Negative ones are the social service's.
enum class NotificationCode : int {
    kFriendAccepted = -3,
    kFriendRequest = -2,
    kInvite = 1,
    kYourTurn = 2,
    kGameOver = 3,
    kChatMessage = 4,
    kTurnReminder = 5,
    kNudge = 6,
};

// WebSocket close codes of the realtime connection: 4000 plus the status code that ended it.
enum class CloseCode : std::uint16_t {
    kTooManySockets = 4000 + static_cast<int>(StatusCode::kResourceExhausted),
    kSignedOut = 4000 + static_cast<int>(StatusCode::kUnauthenticated),
};

constexpr CloseCode close_code_for(StatusCode code) {
    return static_cast<CloseCode>(4000 + static_cast<int>(code));
}

constexpr int number_of(StatusCode code) {
    return static_cast<int>(code);
}
constexpr int number_of(NotificationCode code) {
    return static_cast<int>(code);
}
constexpr int number_of(CloseCode code) {
    return static_cast<int>(code);
}

}  // namespace tolvani
