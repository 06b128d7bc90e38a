#pragma once

#include <boost/asio/io_context.hpp>
#include <boost/asio/signal_set.hpp>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "account_deletion.h"
#include "auth/password_hasher.h"
#include "auth/session_service.h"
#include "core/config.h"
#include "match/game_registry.h"
#include "match/match_service.h"
#include "match/notice_sender.h"
#include "match/sweeper.h"
#include "metrics/metrics.h"
#include "metrics/request_metrics.h"
#include "metrics_endpoint.h"
#include "net/http_server.h"
#include "net/router.h"
#include "net/rpc_registry.h"
#include "push/push_service.h"
#include "readiness.h"
#include "realtime/bus.h"
#include "realtime/presence_tracker.h"
#include "realtime/realtime_gateway.h"
#include "realtime/socket_registry.h"
#include "realtime/socket_watch.h"
#include "session_authenticator.h"
#include "social/account_service.h"
#include "social/chat_service.h"
#include "social/friend_service.h"
#include "social/leaderboard_service.h"
#include "social/notification_service.h"
#include "social/social_api.h"
#include "store/database.h"

namespace tolvani {

// One node of the service: storage, services and the HTTP listener, wired from a Config.
class Server {
  public:
    // Remote calls beyond the server's own, as tests add them.
    using ExtraCalls = std::function<void(RpcCalls& calls, Database& database)>;

    explicit Server(Config config, const ExtraCalls& extra_calls = {});
    ~Server();

    Database& database() { return database_; }
    SocialApi& social() { return social_; }
    // What turn clocks, nudges and the sweeper go by.
    Clock& clock() { return clock_; }

    // Applies migrations, binds, starts the network threads; gives the bound port.
    std::uint16_t start();
    // The bound port of /metrics once started; 0 without --metrics-listen.
    std::uint16_t metrics_port() const { return metrics_port_; }
    // Ends every connection and all background work, each on its own executor, waits for the network
    // threads to run out of work, then takes the node's users offline. Members are destroyed only after.
    void stop();
    // Stops accepting, lets requests in flight finish and closes every socket with 1001 within the
    // drain timeout, then stops: at once when nothing is left open.
    void drain();
    // Blocks until SIGINT or SIGTERM, then drains. SIGHUP reads the TLS certificate files again.
    void run_until_signalled();

  private:
    RpcCalls remote_calls(const ExtraCalls& extra_calls);
    Routes routes();
    boost::asio::awaitable<void> close_session_sockets(std::string session_id);
    void warn_about_default_key() const;
    void connect_metrics();
    void reload_on_hangup(boost::asio::signal_set& hangups);
    void reopen_log_file();
    void reload_tls();

    Config config_;
    std::unique_ptr<TlsCertificates> tls_;  // null: plain HTTP
    boost::asio::io_context io_;
    Metrics metrics_;
    Database database_;
    PasswordHasher hasher_;
    SessionService sessions_;
    AccountService accounts_;
    PresenceTracker presence_;
    SocketRegistry sockets_;
    std::unique_ptr<Bus> bus_;
    NotificationService notifications_;
    FriendService friends_;
    ChatService chats_;
    LeaderboardService leaderboards_;
    SocialApi social_;
    PushService push_;
    NoticeSender notices_;
    const GameRegistry games_;
    Clock clock_;
    MatchService matches_;
    Sweeper sweeper_;
    AccountDeletion deletion_;
    SocketWatch socket_watch_;
    RealtimeGateway gateway_;
    SessionAuthenticator authenticator_;
    const RpcRegistry rpc_;
    const Router router_;
    RequestMetrics requests_;
    HttpServer http_;
    const Readiness readiness_;
    MetricsEndpoint metrics_endpoint_;
    std::uint16_t metrics_port_ = 0;
    std::vector<std::thread> threads_;
};

}  // namespace tolvani
