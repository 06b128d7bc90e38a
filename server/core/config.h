#pragma once

#include <spdlog/common.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/log.h"

namespace tolvani {

// The factory-default server key, a build setting.
std::string_view default_server_key();

// An address and port to listen on, written ADDRESS:PORT ([ADDRESS]:PORT for IPv6).
struct ListenEndpoint {
    std::string address;  // empty: do not listen
    std::uint16_t port = 0;
};

struct Config {
    std::string listen_address = "127.0.0.1";
    std::uint16_t port = 7350;
    std::filesystem::path data_dir = "data";
    // "sqlite:PATH" or a PostgreSQL URL; empty means sqlite in the data folder.
    std::string database;
    std::string server_key = std::string(default_server_key());
    std::filesystem::path token_secret_file;  // empty: token_secret in the data folder
    std::chrono::seconds access_token_lifetime{2 * 60 * 60};
    std::chrono::seconds refresh_token_lifetime{30 * 24 * 60 * 60};
    unsigned threads = 4;
    unsigned database_threads = 4;
    // Failed sign-ins in a quarter of an hour before code 8: from one client address for one e-mail
    // address, and from one client address (an IPv6 /64) in all.
    unsigned sign_in_failures_per_email = 10;
    unsigned sign_in_failures_per_address = 60;
    // New accounts before code 8: from one client address (an IPv6 /64) in an hour, and on the node from
    // all addresses in a minute; either may come at once.
    unsigned registrations_per_address = 20;
    unsigned registrations_per_node = 60;
    // Each user's fair share: requests at once, and writes and costly reads (lists, lookups of many
    // users) per minute, which may come in a burst of that size.
    unsigned requests_in_flight_per_user = 16;
    unsigned writes_per_minute_per_user = 300;
    unsigned costly_reads_per_minute_per_user = 300;
    spdlog::level::level_enum log_level = spdlog::level::info;
    log::Format log_format = log::Format::kPlain;
    std::filesystem::path log_file;  // empty: standard output
    // Realtime sockets: a peer silent for this long is dropped; it is pinged after half of it.
    std::chrono::seconds socket_idle_timeout{30};
    // A node renews its presence this often; other nodes stop counting its users after three missed beats.
    std::chrono::seconds presence_heartbeat{5};
    // A burst of this many chat messages, refilled at this rate per minute.
    unsigned chat_messages_per_minute = 60;
    // Connections: 0 means as many as the open-file limit allows, less a reserve.
    unsigned max_connections = 0;
    unsigned connections_per_address = 256;
    // Proxies (addresses or CIDR ranges) whose X-Forwarded-For names the client.
    std::vector<std::string> trusted_proxies;
    // PEM files that make the server speak TLS; both or neither. Read again on SIGHUP.
    std::filesystem::path tls_certificate_file;
    std::filesystem::path tls_key_file;
    // A kept-alive HTTP connection waits this long for its next request.
    std::chrono::seconds http_idle_timeout{15};
    // Realtime sockets one user may hold on one node (a few devices, each reconnecting).
    unsigned sockets_per_user = 16;
    // A realtime socket's session is looked up again this often, and the socket closed once it is gone.
    std::chrono::seconds session_check_interval{60};
    // On SIGTERM or SIGINT, requests in flight and socket closes get this long before the process ends.
    std::chrono::seconds drain_timeout{10};
    // How often matches are looked at for timeouts and reminders; each match keeps its own turn time.
    std::chrono::milliseconds sweep_interval{60 * 1000};
    // Where GET /metrics is served, apart from the API and without authentication; off by default.
    ListenEndpoint metrics_listen;
    // Push through FCM; without a key file push is off.
    std::filesystem::path push_credentials_file;
    std::string push_api_url = "https://fcm.googleapis.com";
    std::string push_token_url;  // empty: the token_uri of the key file

    std::string database_url() const;
    std::filesystem::path token_secret_path() const;
    bool uses_default_server_key() const;
    bool uses_tls() const { return !tls_certificate_file.empty(); }
};

// Reads flags and, with --config FILE, a file of the same options as key=value lines; flags win.
// Returns nothing after --help and --version. Throws std::runtime_error with a text for the operator on bad
// options.
std::optional<Config> parse_config(int argc, const char* const* argv);

}  // namespace tolvani
