/*
 * Builds one node from its Config, runs it on a pool of threads over a single io_context and takes
 * it down in steps. The constructor wires services, remote calls and routes together; start()
 * prepares database, presence and bus, then listens, and starts the threads last. A signal leads
 * through run_until_signalled() to drain(), which lets requests, sockets and pushes share one
 * deadline, and on to stop(), which cuts off what is left and joins the threads. An ended session
 * reaches its sockets through the bus.
 */
#include "server.h"

#include <sodium.h>

#include <boost/asio/signal_set.hpp>

#include "auth/token_secret.h"
#include "core/ids.h"
#include "core/log.h"
#include "match/games/connect_four/connect_four_game.h"
#include "match/games/dice/dice_game.h"
#include "match/games/duel/duel_game.h"
#include "match/match_api.h"
#include "metrics/build_info.h"
#include "push/push_api.h"
#include "realtime/local_bus.h"
#include "realtime/postgres_bus.h"
#include "social/account_api.h"
#include "social/chat_calls.h"
#include "social/social_routes.h"
#include "store/migrations.h"
#include "store/postgres_url.h"

namespace tolvani {
namespace {

// While draining, a kept-alive connection that has waited this long for its next request is closed; after
// a shorter wait its next request may be on its way.
constexpr auto kIdleBeforeDrainClose = std::chrono::seconds(1);

// Argon2id takes ~64 MiB a hash: a few at a time keep a burst of sign-ins from exhausting memory.
constexpr unsigned kConcurrentPasswordHashes = 4;

// libsodium must be ready before the first random id or hash.
Config initialised(Config config) {
    // sodium_init gives 1 when the library is ready already, as for a second Server in the same
    // process, so only a negative result is a failure.
    if (sodium_init() < 0) {
        throw std::runtime_error("libsodium could not be initialised");
    }
    return config;
}

// Names the bus's listening connection, so that readiness can see it from the database; none on SQLite.
std::string bus_connection_name(const Database& database, const std::string& node_id) {
    // Both make_bus and the readiness check take the name from here, so the name set and the name
    // looked for cannot drift apart.
    return database.dialect() == Dialect::kSqlite ? "" : "tolvani-bus-" + node_id;
}

std::unique_ptr<Bus> make_bus(const Config& config, Database& database, boost::asio::io_context& io,
                              SocketRegistry& sockets, const std::string& node_id) {
    if (database.dialect() == Dialect::kSqlite) {
        return std::make_unique<LocalBus>(database, io, sockets);
    }
    // libpq takes the last of a repeated keyword.
    std::string conninfo = postgres_conninfo(config.database_url()) +
                           " application_name=" + bus_connection_name(database, node_id);
    return std::make_unique<PostgresBus>(database, io, sockets, std::move(conninfo), node_id);
}

// Waits, polling, until `done` or the deadline.
template <class Done>
void wait_until(Done done, std::chrono::steady_clock::time_point deadline) {
    // `done` is asked before the clock, so it runs at least once even when the deadline has
    // passed, and a condition that holds already costs no sleep.
    while (!done() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

std::vector<RouteLabels> route_labels(const Router& router, const RpcRegistry& rpc) {
    std::vector<RouteLabels> labels;
    for (auto& [method, pattern] : router.route_names()) {
        // Compared before the next line moves the pattern away. Only the remote calls' route lists
        // calls; the others get an empty list.
        std::vector<std::string> calls = pattern == kRpcRoutePattern ? rpc.ids() : std::vector<std::string>{};
        labels.push_back({std::move(method), std::move(pattern), std::move(calls)});
    }
    return labels;
}

std::unique_ptr<TlsCertificates> tls_certificates(const Config& config) {
    if (!config.uses_tls()) {
        return nullptr;
    }
    return std::make_unique<TlsCertificates>(config.tls_certificate_file, config.tls_key_file);
}

// Time enough to renew by hand when automatic renewal has stopped working.
constexpr auto kCertificateExpiryWarning = std::chrono::days(14);

double seconds_since_epoch(std::chrono::system_clock::time_point time) {
    return std::chrono::duration<double>(time.time_since_epoch()).count();
}

// Phones refuse an expired certificate, so a node that loads one (or one about to expire) says so.
void warn_of_expiry(const TlsCertificates& tls) {
    const auto left = tls.expires_at() - std::chrono::system_clock::now();
    const std::string file = tls.certificate_file().string();
    if (left <= std::chrono::seconds(0)) {
        log::server().warn("the TLS certificate {} has expired: clients refuse it; renew it and send SIGHUP",
                           file);
    } else if (left < kCertificateExpiryWarning) {
        // The ratio counts in days: 36 hours left are logged as 1.5 days. With 14 days or more
        // left nothing is logged.
        log::server().warn("the TLS certificate {} expires in {:.1f} days: renew it and send SIGHUP", file,
                           std::chrono::duration<double, std::ratio<86400>>(left).count());
    }
}

// The result goes into a const member, so a new game has to be added here; none can join while the
// node runs.
GameRegistry offered_games() {
    GameRegistry games;
    games.add(std::make_unique<dice::DiceGame>());
    games.add(std::make_unique<duel::DuelGame>());
    games.add(std::make_unique<connect_four::ConnectFourGame>());
    return games;
}

}  // namespace

// Members are built in the order server.h declares them, whatever the order written here. config_
// comes first, so libsodium is ready before the token secret and the node's random id are made.
// metrics_ is not listed but is declared before database_, which takes a pointer into it. rpc_ and
// router_ are filled by methods of this class, so what those methods hand out by reference must be
// declared above them.
Server::Server(Config config, const ExtraCalls& extra_calls)
    : config_(initialised(std::move(config))),
      tls_(tls_certificates(config_)),
      io_(static_cast<int>(config_.threads)),
      database_(config_.database_url(), config_.database_threads, &metrics_.database()),
      hasher_(kConcurrentPasswordHashes),
      sessions_(database_, TokenService(load_or_create_token_secret(config_.token_secret_path())),
                config_.access_token_lifetime, config_.refresh_token_lifetime,
                QuotaLimits{config_.requests_in_flight_per_user, config_.writes_per_minute_per_user,
                            config_.costly_reads_per_minute_per_user}),
      accounts_(database_, hasher_, sessions_,
                SignInLimits{config_.sign_in_failures_per_email, config_.sign_in_failures_per_address},
                RegistrationLimits{config_.registrations_per_address, config_.registrations_per_node}),
      presence_(database_, io_, random_uuid(), config_.presence_heartbeat),
      sockets_(presence_, config_.sockets_per_user),
      bus_(make_bus(config_, database_, io_, sockets_, presence_.node_id())),
      notifications_(database_, *bus_),
      friends_(database_, *bus_, notifications_, presence_),
      chats_(database_, *bus_, notifications_, config_.chat_messages_per_minute),
      leaderboards_(database_),
      social_(notifications_, *bus_),
      push_(database_,
            PushSettings{config_.push_credentials_file, config_.push_api_url, config_.push_token_url}),
      notices_(social_, push_),
      games_(offered_games()),
      matches_(database_, social_, notices_, games_, clock_),
      sweeper_(io_, database_, matches_, config_.sweep_interval, metrics_.sweeps()),
      deletion_(database_, sessions_, matches_, social_, notices_),
      socket_watch_(io_, sockets_, sessions_, config_.socket_idle_timeout, config_.session_check_interval),
      gateway_(sessions_, sockets_, socket_watch_, chats_, metrics_.sockets()),
      authenticator_(sessions_),
      rpc_(remote_calls(extra_calls)),
      router_(routes()),
      requests_(metrics_.registry(), route_labels(router_, rpc_)),
      http_(
          io_, router_,
          [this](AnyStream&& stream, Request request, std::string client, std::string unread) {
              return gateway_.serve(std::move(stream), std::move(request), std::move(client),
                                    std::move(unread));
          },
          HttpLimits{config_.max_connections, config_.connections_per_address, config_.http_idle_timeout,
                     TrustedProxies(config_.trusted_proxies)},
          tls_.get()),
      readiness_(database_, http_, bus_connection_name(database_, presence_.node_id())),
      metrics_endpoint_(io_, metrics_) {
    // sessions_ is built before the bus that its listener publishes on, so the listener is set
    // here, once both exist. No network thread runs yet.
    sessions_.set_revocation_listener(
        [this](std::string session_id) { return close_session_sockets(std::move(session_id)); });
    // Chat messages notify on their own; push hears them there.
    notifications_.on_sent([this](const Notification& notification) { push_.send({notification}); });
    if (config_.access_log) {
        http_.log_every_answer();
    }
    connect_metrics();
}

// Destroying a std::thread that was not joined ends the process, so a node still running is
// stopped first. After an earlier stop() this does nothing.
Server::~Server() {
    stop();
}

RpcCalls Server::remote_calls(const ExtraCalls& extra_calls) {
    RpcCalls calls;
    add_match_calls(calls, matches_, metrics_.moves());
    add_push_calls(calls, push_);
    add_chat_calls(calls, database_, social_);
    deletion_.register_call(calls);
    // ExtraCalls is empty by default, and calling an empty std::function throws.
    if (extra_calls) {
        extra_calls(calls, database_);
    }
    return calls;
}

Routes Server::routes() {
    Routes routes;
    // Looks at neither the database nor the bus: an answer shows that the node's threads serve
    // requests, and no more. /readyz tells whether the node has a problem.
    routes.add(http::verb::get, "/healthz", [](RequestContext& context) -> boost::asio::awaitable<Response> {
        co_return json_response(context.request, http::status::ok, boost::json::object{{"status", "ok"}});
    });
    // readiness_ is declared after router_ and so is not built yet when routes() runs. The handler
    // may use it because it goes through `this`, and only when a request comes.
    routes.add(
        http::verb::get, "/readyz", [this](RequestContext& context) -> boost::asio::awaitable<Response> {
            std::optional<std::string> problem = co_await readiness_.problem();
            if (problem) {
                co_return json_response(context.request, http::status::service_unavailable,
                                        boost::json::object{{"status", "not ready"}, {"reason", *problem}});
            }
            co_return json_response(context.request, http::status::ok,
                                    boost::json::object{{"status", "ready"}});
        });
    add_account_routes(routes, accounts_, sessions_, authenticator_, presence_, config_.server_key,
                       metrics_.sign_ins());
    add_friend_routes(routes, friends_, authenticator_);
    add_leaderboard_routes(routes, leaderboards_, authenticator_);
    add_chat_routes(routes, chats_, authenticator_);
    add_notification_routes(routes, notifications_, authenticator_);
    add_rpc_route(routes, rpc_, authenticator_);
    return routes;
}

// Published on the bus instead of being given to sockets_ directly, since the session's sockets
// may be connected to other nodes. The session round of SocketWatch looks for ended sessions as
// well, and closes with the same text. The id is taken by value, as a coroutine can run on after
// its caller's string is gone.
boost::asio::awaitable<void> Server::close_session_sockets(std::string session_id) {
    BusMessage message;
    message.session_id = std::move(session_id);
    message.close_reason = "Du wurdest abgemeldet.";
    co_await bus_->publish(std::move(message));
}

void Server::connect_metrics() {
    add_build_info(metrics_.registry());
    http_.on_answered(
        [this](const RequestContext& context, unsigned status, std::chrono::steady_clock::duration took) {
            // The route's one parameter, when it has one: for the remote calls' route, the call.
            std::string_view call;
            if (!context.path_parameters.empty()) {
                call = context.path_parameters.front();
            }
            // For other routes `call` may hold whatever their path parameter is, while
            // route_labels gave them no calls.
            requests_.observe(context.route, call, status, took);
        });
    // The samples are given functions instead of values, so a reading shows the state at the time
    // it is taken. They use `this`, as does the hook above.
    metrics_.sample("tolvani_sockets_open", "Realtime sockets open on this node",
                    [this] { return static_cast<double>(sockets_.size()); });
    metrics_.sample("tolvani_password_hash_queue_length",
                    "Argon2id hashes and checks waiting for a thread of their pool",
                    [this] { return static_cast<double>(hasher_.waiting()); });
    metrics_.sample("tolvani_database_connections_in_use",
                    "Pooled database connections held by work now; at most tolvani_database_connections",
                    [this] { return static_cast<double>(database_.connections_in_use()); });
    metrics_.sample("tolvani_database_connections", "Connections in the database pool, one a database thread",
                    [this] { return static_cast<double>(database_.connections()); });
    // Without TLS there is no date to give, so the metric is left out. With it the date is asked
    // of tls_ anew, so a certificate read again on SIGHUP shows without registering the metric
    // twice.
    if (tls_) {
        metrics_.sample("tolvani_tls_certificate_expiry_timestamp_seconds",
                        "When the TLS certificate in use expires, in seconds since the Unix epoch",
                        [this] { return seconds_since_epoch(tls_->expires_at()); });
    }
}

void Server::warn_about_default_key() const {
    boost::system::error_code error;
    auto address = boost::asio::ip::make_address(config_.listen_address, error);
    if (config_.uses_default_server_key() && (error || !address.is_loopback())) {
        log::server().warn("listening beyond loopback with the factory-default server key; set --server-key");
    }
}

std::uint16_t Server::start() {
    // The schema comes first, before presence, the bus and the services work with the database.
    apply_migrations(database_);
    presence_.start();
    bus_->start();
    warn_about_default_key();
    if (tls_) {
        warn_of_expiry(*tls_);
    }
    std::uint16_t port = http_.listen(config_.listen_address, config_.port);
    if (!config_.metrics_listen.address.empty()) {
        metrics_port_ = metrics_endpoint_.listen(config_.metrics_listen);
        log::server().info("metrics listening on {}:{}", config_.metrics_listen.address, metrics_port_);
    }
    sweeper_.start();
    socket_watch_.start();
    // Last, because io_.run() returns as soon as the context has no work: the listener and the
    // loops started above give the threads something to stay for.
    for (unsigned i = 0; i < config_.threads; ++i) {
        threads_.emplace_back([this] { io_.run(); });
    }
    log::server().info("listening on {}:{}{}", config_.listen_address, port, tls_ ? " (TLS)" : "");
    return port;
}

void Server::stop() {
    // Empty before start() and after a stop(), so a second call, as from the destructor after a
    // drain, returns at once. Must not be called on one of the network threads, since a thread
    // cannot join itself.
    if (threads_.empty()) {
        return;
    }
    // Sockets first: their writes hold them beyond their coroutines, which the HTTP server cancels.
    sockets_.abort_all();
    // Whatever keeps io_ in work has to be stopped before the join: one loop left running would
    // hold a thread in run(), and the join would not return.
    http_.stop();
    metrics_endpoint_.stop();
    sweeper_.stop();
    socket_watch_.stop();
    bus_->stop();
    presence_.stop_beating();
    // The threads return once the context has no work left: no coroutine outlives what it uses.
    for (std::thread& thread : threads_) {
        thread.join();
    }
    threads_.clear();
    // Presence stops in two steps. Its heartbeat ends before the join, so that the threads can
    // finish; the rest waits until after it, when no network thread is left to add or remove a
    // socket.
    presence_.stop();
}

void Server::drain() {
    using std::chrono::steady_clock;
    // One deadline covers all steps. With a drain_timeout of 20 s, requests get 15 s at most; the
    // sockets have the last 5 s and whatever the requests did not need.
    steady_clock::time_point deadline = steady_clock::now() + config_.drain_timeout;
    log::server().info("draining: {} HTTP connections, {} sockets", http_.open_connections(),
                       sockets_.size());
    http_.drain();
    // Requests first, so that socket closes keep some of the time.
    wait_until(
        [this] {
            // Repeated at each poll, about every 10 ms, since a connection that is busy now may
            // turn idle later in the drain.
            http_.close_idle(kIdleBeforeDrainClose);
            return http_.open_connections() == 0;
        },
        deadline - std::chrono::duration_cast<std::chrono::milliseconds>(config_.drain_timeout) / 4);
    sockets_.close_all(boost::beast::websocket::close_code::going_away, "Der Server wird beendet.");
    // The closes are carried out by the network threads, which therefore run on until stop().
    wait_until([this] { return sockets_.size() == 0; }, deadline);
    if (http_.open_connections() + sockets_.size() > 0) {
        log::server().warn("drain timeout: dropping {} HTTP connections and {} sockets",
                           http_.open_connections(), sockets_.size());
    }
    // Queued pushes go out in what is left of the drain time; the rest are dropped.
    push_.stop(deadline);
    stop();
}

void Server::run_until_signalled() {
    // Run by the calling thread alone, apart from io_, so that the drain below happens outside the
    // network threads and can join them.
    boost::asio::io_context signals_io;
    boost::asio::signal_set signals(signals_io, SIGINT, SIGTERM);
    signals.async_wait([&](const boost::system::error_code&, int signal) {
        log::server().info("signal {}: stopping", signal);
        // Needed for run() to return: the wait for SIGHUP is still pending and would keep this
        // context in work.
        signals_io.stop();
    });
    // Caught with or without TLS, so that a reload (systemctl reload) never ends the process.
    boost::asio::signal_set hangups(signals_io, SIGHUP);
    reload_on_hangup(hangups);
    signals_io.run();
    // Both signal sets stay registered until this function returns, so another SIGINT, SIGTERM or
    // SIGHUP during the drain is caught and does not cut it short.
    drain();
}

void Server::reload_on_hangup(boost::asio::signal_set& hangups) {
    // One async_wait answers one signal, so the handler ends by waiting again; a SIGHUP that comes
    // during the work is queued by the set. `hangups` is held by reference and must outlive the
    // run of its context.
    hangups.async_wait([this, &hangups](const boost::system::error_code& error, int) {
        // A cancelled wait arrives with an error, and not waiting again ends the chain.
        if (error) {
            return;
        }
        // The log comes first, so that what the TLS reload reports goes to the file just opened.
        reopen_log_file();
        reload_tls();
        reload_on_hangup(hangups);
    });
}

void Server::reopen_log_file() {
    // An exception let out of here would leave signals_io.run() and, with it,
    // run_until_signalled() before the drain.
    try {
        if (log::reopen_file()) {
            log::server().info("SIGHUP: log file opened again");
        }
    } catch (const std::exception& failure) {
        log::server().error("SIGHUP: still writing to the log file opened before: {}", failure.what());
    }
}

void Server::reload_tls() {
    if (!tls_) {
        log::server().info("SIGHUP: no TLS certificate to read again");
        return;
    }
    try {
        // Reloads within the same object: http_ was given the plain pointer at construction, so
        // replacing tls_ itself would leave it dangling.
        tls_->reload();
        log::server().info("SIGHUP: TLS certificate read again; new connections use it");
        // Files read again need not have been renewed, so the expiry is checked anew.
        warn_of_expiry(*tls_);
    } catch (const std::exception& failure) {
        log::server().error("SIGHUP: keeping the TLS certificate in use: {}", failure.what());
    }
}

}  // namespace tolvani
