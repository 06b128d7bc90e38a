#include "server.h"

#include <sodium.h>
#include <spdlog/spdlog.h>

#include <boost/asio/signal_set.hpp>

#include "auth/token_secret.h"
#include "match/match_api.h"
#include "social/account_api.h"
#include "store/migrations.h"

namespace tolvani {
namespace {

// Argon2id takes ~64 MiB a hash: a few at a time keep a burst of sign-ins from exhausting memory.
constexpr unsigned kConcurrentPasswordHashes = 4;

// libsodium must be ready before the first random id or hash.
Config initialised(Config config) {
    if (sodium_init() < 0) {
        throw std::runtime_error("libsodium could not be initialised");
    }
    return config;
}

}  // namespace

Server::Server(Config config)
    : config_(initialised(std::move(config))),
      io_(static_cast<int>(config_.threads)),
      database_(config_.database_url(), config_.database_threads),
      hasher_(kConcurrentPasswordHashes),
      sessions_(database_, TokenService(load_or_create_token_secret(config_.token_secret_path())),
                config_.access_token_lifetime, config_.refresh_token_lifetime),
      accounts_(database_, hasher_, sessions_,
                SignInLimits{config_.sign_in_attempts_per_email, config_.sign_in_attempts_per_address}),
      push_(database_, PushSettings{config_.push_credentials_file, config_.push_api_url, config_.push_token_url}),
      notices_(push_),
      matches_(database_, notices_),
      sweeper_(io_, database_, matches_,
               SweepSettings{config_.turn_timeout, config_.turn_reminder, config_.sweep_interval}),
      http_(io_, router_, nullptr) {
    add_routes();
    add_match_calls(rpc_, matches_, push_);
}

Server::~Server() {
    stop();
}

void Server::add_routes() {
    router_.add(http::verb::get, "/healthz", [](RequestContext& context) -> boost::asio::awaitable<Response> {
        co_return json_response(context.request, http::status::ok, boost::json::object{{"status", "ok"}});
    });
    add_account_routes(router_, accounts_, sessions_, config_.server_key);
    add_rpc_route(router_, rpc_, sessions_);
}

void Server::warn_about_default_key() const {
    boost::system::error_code error;
    auto address = boost::asio::ip::make_address(config_.listen_address, error);
    if (config_.uses_default_server_key() && (error || !address.is_loopback())) {
        spdlog::warn("listening beyond loopback with the factory-default server key; set --server-key");
    }
}

std::uint16_t Server::start() {
    apply_migrations(database_);
    warn_about_default_key();
    std::uint16_t port = http_.listen(config_.listen_address, config_.port);
    sweeper_.start();
    for (unsigned i = 0; i < config_.threads; ++i) {
        threads_.emplace_back([this] { io_.run(); });
    }
    spdlog::info("listening on {}:{}", config_.listen_address, port);
    return port;
}

void Server::stop() {
    sweeper_.stop();
    http_.close();
    io_.stop();
    for (std::thread& thread : threads_) {
        thread.join();
    }
    threads_.clear();
}

void Server::run_until_signalled() {
    boost::asio::io_context signals_io;
    boost::asio::signal_set signals(signals_io, SIGINT, SIGTERM);
    signals.async_wait(
        [&](const boost::system::error_code&, int signal) { spdlog::info("signal {}: stopping", signal); });
    signals_io.run();
    stop();
}

}  // namespace tolvani
