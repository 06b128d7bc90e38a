/*
 * Builds the server's Config from the command line and an optional file. The describe functions
 * bind each option to a field of Config, or to a local of parse_config where the field is a
 * duration or a path. parse_config then stores both sources, lets notify fill the bound variables,
 * checks them and converts the locals. Most defaults are read from a fresh Config, so its
 * initialisers are the place to change them. Errors leave as std::runtime_error.
 */
#include "core/config.h"

#include <boost/algorithm/string/split.hpp>
#include <boost/algorithm/string/trim.hpp>
#include <boost/program_options.hpp>
#include <charconv>
#include <fstream>
#include <iostream>

#include "core/log.h"
#include "core/version.h"

#ifndef TOLVANI_DEFAULT_SERVER_KEY
// Takes effect only when the build defines no key of its own.
#define TOLVANI_DEFAULT_SERVER_KEY "defaultkey"
#endif

namespace tolvani {
namespace po = boost::program_options;

std::string_view default_server_key() {
    return TOLVANI_DEFAULT_SERVER_KEY;
}

std::string Config::database_url() const {
    // With the default data folder this gives sqlite:data/tolvani.db.
    return database.empty() ? "sqlite:" + (data_dir / "tolvani.db").string() : database;
}

std::filesystem::path Config::token_secret_path() const {
    return token_secret_file.empty() ? data_dir / "token_secret" : token_secret_file;
}

bool Config::uses_default_server_key() const {
    // Compares values, so it is also true when the operator passes the built-in key explicitly.
    return server_key == default_server_key();
}

// Reads ADDRESS:PORT for program_options, which finds it by argument-dependent lookup.
void validate(boost::any& value, const std::vector<std::string>& texts, ListenEndpoint*, int) {
    // Refuses a second endpoint from the same source instead of letting the last one win.
    po::validators::check_first_occurrence(value);
    const std::string& text = po::validators::get_single_string(texts);
    // The last colon separates the port, because an IPv6 address has colons of its own: [::1]:9100
    // splits into [::1] and 9100. A colon at the very start is refused, since an empty address in
    // ListenEndpoint means not to listen.
    std::size_t colon = text.rfind(':');
    if (colon == std::string::npos || colon == 0) {
        throw po::invalid_option_value(text);
    }
    std::string address = text.substr(0, colon);
    // The brackets belong to the notation and not to the address, so [::1] is stored as ::1.
    if (address.size() > 2 && address.front() == '[' && address.back() == ']') {
        address = address.substr(1, address.size() - 2);
    }
    std::string_view port = std::string_view(text).substr(colon + 1);
    std::uint16_t number = 0;
    // Parsing straight into 16 bits makes 70000 an out-of-range error instead of a wrapped port,
    // and comparing end with the end of the text refuses leftovers such as 80x.
    auto [end, error] = std::from_chars(port.data(), port.data() + port.size(), number);
    if (port.empty() || error != std::errc() || end != port.data() + port.size()) {
        throw po::invalid_option_value(text);
    }
    value = ListenEndpoint{std::move(address), number};
}

namespace {

// Options given in seconds (or milliseconds), before they become durations.
struct Seconds {
    // Signed, so that a negative number is still negative when require_positive sees it.
    std::int64_t access_token = 0;
    std::int64_t refresh_token = 0;
    std::int64_t socket_idle = 0;
    std::int64_t http_idle = 0;
    std::int64_t session_check = 0;
    std::int64_t drain = 0;
    std::int64_t presence_heartbeat = 0;
    // Counted in milliseconds, unlike the fields above, and converted accordingly at the end of
    // parse_config.
    std::int64_t sweep_interval_ms = 0;
};

void describe_match_options(po::options_description& options, Config& config, Seconds& seconds,
                            std::string& push_credentials) {
    // The sweep default comes from config's own value, 60 * 1000 milliseconds, and so shows as
    // 60000 in the help. push-credentials has no default: left out, its string stays empty, and so
    // does the path made from it.
    options.add_options()  //
        ("sweep-interval-ms",
         po::value(&seconds.sweep_interval_ms)->default_value(config.sweep_interval.count()),
         "milliseconds between two sweeps for timeouts and reminders")  //
        ("push-credentials", po::value(&push_credentials),
         "service-account key file (JSON) for push messages; without it push is off")  //
        ("push-api-url", po::value(&config.push_api_url)->default_value(config.push_api_url),
         "base URL of the FCM HTTP v1 API")  //
        ("push-token-url", po::value(&config.push_token_url),
         "OAuth2 token endpoint (default: the token_uri of the key file)");
}

void describe_connection_options(po::options_description& options, Config& config, Seconds& seconds) {
    // trusted-proxy is composing: entries from the command line and the config file add up,
    // whereas for other options the command line replaces the file. The entries arrive here
    // unsplit, and parse_config passes them through split_list. metrics-listen is read by validate
    // above; without the option its address stays empty and nothing is listened on.
    options.add_options()  //
        ("max-connections", po::value(&config.max_connections)->default_value(config.max_connections),
         "open connections in all (0: the open-file limit less a reserve)")  //
        ("connections-per-address",
         po::value(&config.connections_per_address)->default_value(config.connections_per_address),
         "open connections from one client address")  //
        ("trusted-proxy", po::value(&config.trusted_proxies)->composing(),
         "a proxy (address or CIDR range; repeat, or separate by commas) whose X-Forwarded-For names the "
         "client")  //
        ("http-idle-timeout", po::value(&seconds.http_idle)->default_value(config.http_idle_timeout.count()),
         "seconds a kept-alive HTTP connection may wait for its next request")  //
        ("sockets-per-user", po::value(&config.sockets_per_user)->default_value(config.sockets_per_user),
         "realtime sockets one user may hold on one node")  //
        ("session-check-interval",
         po::value(&seconds.session_check)->default_value(config.session_check_interval.count()),
         "seconds between two checks of an open realtime socket's session")  //
        ("drain-timeout", po::value(&seconds.drain)->default_value(config.drain_timeout.count()),
         "seconds that requests in flight and socket closes get on SIGTERM or SIGINT")  //
        ("metrics-listen", po::value(&config.metrics_listen)->value_name("ADDRESS:PORT"),
         "serve GET /metrics (Prometheus text format, no authentication) there; keep it private");
}

void describe_tls_options(po::options_description& options, std::string& certificate, std::string& key) {
    // Neither option has a default, so an empty string stands for one not given; parse_config
    // relies on that to find a certificate without its key.
    options.add_options()  //
        ("tls-cert", po::value(&certificate),
         "certificate chain (PEM) for HTTPS and WSS; with tls-key; both are read again on SIGHUP")  //
        ("tls-key", po::value(&key), "private key (PEM) of tls-cert");
}

// An unknown name stops the start: the server would otherwise run without any log at all.
auto set_log_level(Config& config) {
    // The lambda runs inside po::notify, for the default level as well as a given one. It holds
    // config by reference, so config must outlive that call. The std::runtime_error it throws is
    // no po::error and passes parse_config's handler unchanged.
    return [&config](const std::string& name) {
        std::optional<spdlog::level::level_enum> level = log::level_named(name);
        if (!level) {
            throw std::runtime_error("log-level " + name + " is not one of " + std::string(log::kLevelNames));
        }
        config.log_level = *level;
    };
}

auto set_log_format(Config& config) {
    // Works as set_log_level does: called by po::notify, it turns the name into an enum value in
    // config or throws with the list of accepted names.
    return [&config](const std::string& name) {
        std::optional<log::Format> format = log::format_named(name);
        if (!format) {
            throw std::runtime_error("log-format " + name + " is not one of " +
                                     std::string(log::kFormatNames));
        }
        config.log_format = *format;
    };
}

void describe_log_options(po::options_description& options, Config& config, std::string& log_file) {
    options.add_options()  //
        ("log-format", po::value<std::string>()->default_value("plain")->notifier(set_log_format(config)),
         "plain (for people) or json (one object a line, for a log system)")  //
        ("log-file", po::value(&log_file),
         "append the log to this file instead of standard output; opened afresh on SIGHUP");
}

po::options_description describe_options(Config& config, Seconds& seconds, std::string& data_dir,
                                         std::string& secret_file, std::string& push_credentials) {
    // The option descriptions keep the addresses of the variables given here and write to them
    // only in po::notify, so those variables must stay alive and in place until then. Folder and
    // file names are bound as strings, because stream extraction of a std::filesystem::path stops
    // at a space unless the text is quoted.
    po::options_description options("tolvani-server options");
    options.add_options()                                                                        //
        ("help", "show this help")                                                               //
        ("version", "show the version and commit of this build")                                 //
        ("config", po::value<std::string>(), "read further options from this file (key=value)")  //
        ("listen", po::value(&config.listen_address)->default_value(config.listen_address),
         "listen address")                                                                               //
        ("port", po::value(&config.port)->default_value(config.port), "listen port (0: any free port)")  //
        ("data-dir", po::value(&data_dir)->default_value("data"), "data folder")                         //
        ("database", po::value(&config.database),
         "sqlite:PATH or a PostgreSQL URL (default: SQLite in the data folder)")  //
        ("server-key", po::value(&config.server_key)->default_value(std::string(default_server_key())),
         "key the app presents to sign in")  //
        ("token-secret-file", po::value(&secret_file),
         "file holding the token signing secret (default: token_secret in the data folder, made on first "
         "start)")  //
        ("access-token-lifetime",
         po::value(&seconds.access_token)->default_value(config.access_token_lifetime.count()),
         "seconds")  //
        ("refresh-token-lifetime",
         po::value(&seconds.refresh_token)->default_value(config.refresh_token_lifetime.count()),
         "seconds")                                                                                //
        ("threads", po::value(&config.threads)->default_value(config.threads), "network threads")  //
        ("database-threads", po::value(&config.database_threads)->default_value(config.database_threads),
         "database threads and connections")  //
        ("sign-in-attempts-per-email",
         po::value(&config.sign_in_failures_per_email)->default_value(config.sign_in_failures_per_email),
         "failed sign-ins in 15 minutes from one client address for one e-mail address")  //
        ("sign-in-attempts-per-address",
         po::value(&config.sign_in_failures_per_address)->default_value(config.sign_in_failures_per_address),
         "failed sign-ins in 15 minutes from one client address (IPv6: one /64)")  //
        ("registrations-per-address",
         po::value(&config.registrations_per_address)->default_value(config.registrations_per_address),
         "accounts one client address (IPv6: one /64) may create on one node in an hour")  //
        ("registrations-per-node",
         po::value(&config.registrations_per_node)->default_value(config.registrations_per_node),
         "accounts one node creates in a minute from all addresses")  //
        ("requests-in-flight-per-user",
         po::value(&config.requests_in_flight_per_user)->default_value(config.requests_in_flight_per_user),
         "requests one user may have in flight on one node; beyond, code 8")  //
        ("writes-per-minute-per-user",
         po::value(&config.writes_per_minute_per_user)->default_value(config.writes_per_minute_per_user),
         "writes one user may make per minute on one node, in a burst of that size at most")  //
        ("costly-reads-per-minute-per-user",
         po::value(&config.costly_reads_per_minute_per_user)
             ->default_value(config.costly_reads_per_minute_per_user),
         "lists and lookups of many users one user may make per minute on one node")  //
        ("log-level", po::value<std::string>()->default_value("info")->notifier(set_log_level(config)),
         std::string(log::kLevelNames).c_str())  //
        ("socket-idle-timeout",
         po::value(&seconds.socket_idle)->default_value(config.socket_idle_timeout.count()),
         "seconds of silence after which a realtime socket is dropped; pinged after half of them")  //
        ("presence-heartbeat",
         po::value(&seconds.presence_heartbeat)->default_value(config.presence_heartbeat.count()),
         "seconds between presence heartbeats; a node missing three counts as gone")  //
        ("chat-messages-per-minute",
         po::value(&config.chat_messages_per_minute)->default_value(config.chat_messages_per_minute),
         "chat messages one user may write at once on one node; the allowance refills at this rate per "
         "minute");
    // These calls add to the same description, so parsing, the config file and the help treat all
    // groups as one set of options.
    describe_connection_options(options, config, seconds);
    describe_match_options(options, config, seconds, push_credentials);
    return options;
}

// Each entry may itself be a comma-separated list.
std::vector<std::string> split_list(const std::vector<std::string>& entries) {
    std::vector<std::string> items;
    for (const std::string& entry : entries) {
        std::vector<std::string> parts;
        boost::algorithm::split(parts, entry, [](char c) { return c == ','; });
        for (std::string& part : parts) {
            // Trimming comes before the empty test, so that a part of spaces only is dropped too.
            // A trailing comma or an empty entry likewise adds nothing.
            boost::algorithm::trim(part);
            if (!part.empty()) {
                items.push_back(std::move(part));
            }
        }
    }
    return items;
}

// The 64-bit parameter holds both the signed counts of Seconds and the unsigned fields of Config
// without loss. The name is the option's, as the operator typed it.
void require_positive(std::int64_t value, const char* name) {
    if (value <= 0) {
        throw std::runtime_error(std::string(name) + " must be positive");
    }
}

}  // namespace

std::optional<Config> parse_config(int argc, const char* const* argv) {
    Config config;
    Seconds seconds;
    std::string data_dir;
    std::string secret_file;
    std::string push_credentials;
    // The description points into the locals declared above, which therefore live as long as it
    // does. The TLS and log strings below are bound in the same way, and all options must be added
    // before the first parse, which would refuse an unknown one.
    po::options_description options =
        describe_options(config, seconds, data_dir, secret_file, push_credentials);
    std::string tls_certificate;
    std::string tls_key;
    describe_tls_options(options, tls_certificate, tls_key);
    std::string log_file;
    describe_log_options(options, config, log_file);

    po::variables_map values;
    try {
        // Stored before the file, because a later store does not replace a value that was given,
        // only one that was defaulted. With --port 8000 and port=9000 in the file the result is
        // 8000; without the flag it is 9000, and with neither 7350.
        po::store(po::parse_command_line(argc, argv, options), values);
        // Answered before the config file is opened and before the notifiers run, so an unreadable
        // file or an unknown log level does not keep the help or the version from showing.
        if (values.count("help")) {
            std::cout << options << "\n";
            return std::nullopt;
        }
        if (values.count("version")) {
            std::cout << version_line("tolvani-server") << "\n";
            return std::nullopt;
        }
        // Looked at once, after the command line alone, so a config line inside the file does not
        // lead to a further file.
        if (values.count("config")) {
            std::string path = values["config"].as<std::string>();
            std::ifstream file(path);
            if (!file) {
                throw std::runtime_error("cannot read config file " + path);
            }
            po::store(po::parse_config_file(file, options), values);
        }
        // Up to here config, seconds and the strings still hold their initial values. This call
        // fills them and runs the log notifiers, so every check and conversion has to come after
        // it.
        po::notify(values);
    } catch (const po::error& error) {
        // po::error derives from std::logic_error; rethrowing its text as std::runtime_error
        // leaves callers one type to expect for bad options.
        throw std::runtime_error(error.what());
    }

    // Done on the raw numbers, before they become durations, so that the message can name the
    // option. max-connections and port are left out on purpose of their meaning: 0 is a valid
    // choice for both.
    require_positive(seconds.access_token, "access-token-lifetime");
    require_positive(seconds.refresh_token, "refresh-token-lifetime");
    require_positive(seconds.socket_idle, "socket-idle-timeout");
    require_positive(seconds.presence_heartbeat, "presence-heartbeat");
    require_positive(config.chat_messages_per_minute, "chat-messages-per-minute");
    require_positive(config.connections_per_address, "connections-per-address");
    require_positive(config.registrations_per_address, "registrations-per-address");
    require_positive(config.registrations_per_node, "registrations-per-node");
    require_positive(seconds.http_idle, "http-idle-timeout");
    require_positive(config.sockets_per_user, "sockets-per-user");
    require_positive(seconds.session_check, "session-check-interval");
    require_positive(seconds.drain, "drain-timeout");
    require_positive(seconds.sweep_interval_ms, "sweep-interval-ms");
    if (config.threads == 0 || config.database_threads == 0) {
        throw std::runtime_error("threads and database-threads must be positive");
    }
    // The option has a default, so the key is empty only when a source sets it to nothing.
    if (config.server_key.empty()) {
        throw std::runtime_error("server-key must not be empty");
    }
    // Unequal means that exactly one of the two was given. Once this has passed, Config::uses_tls
    // can tell from the certificate alone whether there is a key as well.
    if (tls_certificate.empty() != tls_key.empty()) {
        throw std::runtime_error("tls-cert and tls-key go together: give both or neither");
    }
    config.access_token_lifetime = std::chrono::seconds(seconds.access_token);
    config.refresh_token_lifetime = std::chrono::seconds(seconds.refresh_token);
    config.socket_idle_timeout = std::chrono::seconds(seconds.socket_idle);
    config.http_idle_timeout = std::chrono::seconds(seconds.http_idle);
    config.session_check_interval = std::chrono::seconds(seconds.session_check);
    config.drain_timeout = std::chrono::seconds(seconds.drain);
    config.trusted_proxies = split_list(config.trusted_proxies);
    config.presence_heartbeat = std::chrono::seconds(seconds.presence_heartbeat);
    config.data_dir = data_dir;
    // An option not given leaves an empty path here, which token_secret_path reads as the default
    // file in the data folder. The push, TLS and log paths below keep the same convention of empty
    // for not set.
    config.token_secret_file = secret_file;
    config.sweep_interval = std::chrono::milliseconds(seconds.sweep_interval_ms);
    config.push_credentials_file = push_credentials;
    config.tls_certificate_file = tls_certificate;
    config.tls_key_file = tls_key;
    config.log_file = log_file;
    return config;
}

}  // namespace tolvani
