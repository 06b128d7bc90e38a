#pragma once

#include <QString>

struct ServerNotification;

// The match server's remote calls, made through Backend::call_rpc, with the keys of their
// payloads, and the rule by which a match page reacts to a notification. Only names; no instances.
class MatchCalls {
  public:
    MatchCalls() = delete;

    static inline const QString LIST_MATCHES = QStringLiteral("list_matches");
    static inline const QString LIST_FINISHED_MATCHES = QStringLiteral("list_finished_matches");
    static inline const QString LIST_CHATS = QStringLiteral("list_chats");
    static inline const QString GET_MATCH = QStringLiteral("get_match");
    static inline const QString GET_MATCH_HISTORY = QStringLiteral("get_match_history");
    static inline const QString CREATE_MATCH = QStringLiteral("create_match");
    static inline const QString SUBMIT_MOVE = QStringLiteral("submit_move");
    static inline const QString CANCEL_MATCH = QStringLiteral("cancel_match");
    static inline const QString MARK_CHAT_READ = QStringLiteral("mark_chat_read");
    static inline const QString REGISTER_PUSH_TOKEN = QStringLiteral("register_push_token");
    static inline const QString UNREGISTER_PUSH_TOKEN = QStringLiteral("unregister_push_token");
    static inline const QString DELETE_ACCOUNT = QStringLiteral("delete_account");
    static inline const QString NUDGE_PLAYER = QStringLiteral("nudge_player");

    // Payload keys.
    static inline const QString MATCH_ID = QStringLiteral("matchId");
    static inline const QString GAME_ID = QStringLiteral("gameId");
    static inline const QString OPPONENTS = QStringLiteral("opponents");
    static inline const QString TURN_HOURS = QStringLiteral("turnHours");
    static inline const QString EXPECTED_MOVE_COUNT = QStringLiteral("expectedMoveCount");
    static inline const QString MOVE = QStringLiteral("move");
    static inline const QString CHANNEL_ID = QStringLiteral("channelId");
    static inline const QString TOKEN = QStringLiteral("token");

    // Whether a page showing the match reloads: "your turn" and "game over" whose content names it.
    static bool concerns_match(const ServerNotification& notification, const QString& match_id);
};
