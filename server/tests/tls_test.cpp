// The server speaking HTTPS and WSS itself, with certificates from an authority made for the test.
#include <gtest/gtest.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <signal.h>

#include <algorithm>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core/buffers_to_string.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>
#include <boost/json.hpp>
#include <cstdio>
#include <fstream>
#include <regex>
#include <sstream>

#include "net/streams.h"
#include "support/eventually.h"
#include "support/prometheus_text.h"
#include "support/test_server.h"
#include "testing/server_process.h"
#include "testing/test_certificates.h"

namespace tolvani::testing {
namespace {
namespace asio = boost::asio;
namespace beast = boost::beast;
namespace ssl = asio::ssl;
namespace http = beast::http;
namespace websocket = beast::websocket;
namespace bj = boost::json;
namespace fs = std::filesystem;

// Gives the binary encoding, in which a certificate read from a file and one received in a
// handshake can be compared byte by byte. With a null pointer i2d_X509 allocates the buffer
// itself, so it is released with OPENSSL_free. A negative size, its sign of failure, becomes an
// empty string.
std::string der_of(X509* certificate) {
    unsigned char* bytes = nullptr;
    int size = i2d_X509(certificate, &bytes);
    std::string der(reinterpret_cast<const char*>(bytes), size > 0 ? size : 0);
    OPENSSL_free(bytes);
    return der;
}

std::string der_of_file(const fs::path& pem) {
    std::unique_ptr<BIO, decltype(&BIO_free)> file(BIO_new_file(pem.c_str(), "r"), BIO_free);
    std::unique_ptr<X509, decltype(&X509_free)> certificate(
        PEM_read_bio_X509(file.get(), nullptr, nullptr, nullptr), X509_free);
    return der_of(certificate.get());
}

// A client that trusts only the test authority and checks the name "localhost", as the app does.
class TlsClient {
  public:
    TlsClient(std::uint16_t port, const fs::path& authority) : port_(port) {
        context_.load_verify_file(authority.string());
        context_.set_verify_mode(ssl::verify_peer);
    }

    // Throws when the connection or the handshake fails.
    TlsStream connect() {
        // The stream works on `io_`, so it must not outlive this client; the tests declare the
        // client first.
        TlsStream stream(io_, context_);
        SSL_set_tlsext_host_name(stream.native_handle(), "localhost");
        stream.set_verify_callback(ssl::host_name_verification("localhost"));
        stream.next_layer().connect(asio::ip::tcp::endpoint(asio::ip::make_address("127.0.0.1"), port_));
        stream.next_layer().expires_after(std::chrono::seconds(10));
        stream.handshake(ssl::stream_base::client);
        return stream;
    }

    // The certificate a new connection is shown.
    std::string certificate_shown() {
        // Connects anew on each call, because a connection keeps the certificate of its own
        // handshake. SSL_get1_peer_certificate hands over a counted reference, which the pointer
        // releases.
        TlsStream stream = connect();
        std::unique_ptr<X509, decltype(&X509_free)> certificate(
            SSL_get1_peer_certificate(stream.native_handle()), X509_free);
        return der_of(certificate.get());
    }

    // On a connection of its own.
    http::response<http::string_body> send(http::verb method, const std::string& target,
                                           const std::string& authorization, const std::string& body = "") {
        TlsStream stream = connect();
        return exchange(stream, method, target, authorization, body);
    }

    // Sends one request and reads one response on a stream that is already connected. Bytes read
    // beyond the response are dropped with the local buffer.
    static http::response<http::string_body> exchange(TlsStream& stream, http::verb method,
                                                      const std::string& target,
                                                      const std::string& authorization,
                                                      const std::string& body = "") {
        // 11 is Beast's way to write HTTP/1.1.
        http::request<http::string_body> request(method, target, 11);
        request.set(http::field::host, "localhost");
        request.set(http::field::authorization, authorization);
        request.body() = body;
        // Sets Content-Length from the body, so it must come after the body is assigned.
        request.prepare_payload();
        http::write(stream, request);
        beast::flat_buffer buffer;
        http::response<http::string_body> response;
        http::read(stream, buffer, response);
        return response;
    }

    // The address is fixed, so this creates an account once per data folder.
    std::string sign_up() {
        auto answer =
            send(http::verb::post, "/v1/auth/email", basic("defaultkey"),
                 bj::serialize(bj::object{
                     {"email", "tls@example.org"}, {"password", "geheim-123456"}, {"create", true}}));
        // Records the body of a refused sign-up first; the line below then throws if the answer
        // carries no token.
        EXPECT_EQ(answer.result_int(), 200u) << answer.body();
        return std::string(bj::parse(answer.body()).at("token").as_string());
    }

  private:
    std::uint16_t port_;
    asio::io_context io_;
    ssl::context context_{ssl::context::tls_client};
};

// A realtime socket over TLS.
class TlsSocket {
  public:
    // Opens the TLS connection first and then upgrades it to a WebSocket. The constructor throws
    // if either step fails, so a constructed socket is connected.
    TlsSocket(TlsClient& client, const std::string& token) : stream_(client.connect()) {
        // The decorator edits the upgrade request, so it must be in place before the handshake
        // that sends it.
        stream_.set_option(websocket::stream_base::decorator([token](websocket::request_type& request) {
            request.set(http::field::authorization, bearer(token));
        }));
        stream_.handshake("localhost", "/v1/socket");
    }

    // A request and its answer: proof that the connection carries messages both ways.
    bool answers() {
        // Wrapping the literal in a string keeps its terminating zero byte out of the message,
        // which a buffer over the array would include.
        stream_.write(
            asio::buffer(std::string(R"({"type":"leave_chat","request_id":"r","channel_id":"c"})")));
        beast::flat_buffer buffer;
        boost::system::error_code error;
        // A failed read gives false, while a failed write throws. The next message to arrive must
        // be the reply: any other one gives false as well.
        stream_.read(buffer, error);
        if (error) {
            return false;
        }
        bj::object reply = bj::parse(beast::buffers_to_string(buffer.data())).as_object();
        return reply.at("type") == "result" && reply.at("request_id") == "r";
    }

  private:
    websocket::stream<TlsStream> stream_;
};

// Fixture that puts the authority's certificate and a server certificate for "localhost" on disk
// before the test body runs. Tests start their own server with tls_options() and may issue again
// to the same files, which the server then finds at the paths it was given.
class TlsServer : public ::testing::Test {
  protected:
    TlsServer() {
        authority_.write_certificate(authority_file_);
        authority_.issue("localhost", files_);
    }

    std::vector<std::string> tls_options() const {
        return {"--tls-cert", files_.certificate.string(), "--tls-key", files_.key.string()};
    }

    // Declared first, because the paths below are built from it; it is also the last to be
    // removed.
    TempFolder folder_;
    TestAuthority authority_;
    fs::path authority_file_ = folder_.path() / "authority.pem";
    CertificateFiles files_{folder_.path() / "server.pem", folder_.path() / "server.key"};
};

// Runs HTTPS requests, a WebSocket and a plain HTTP request against the same port. The plain
// request is followed by another HTTPS one, which shows that the failed connection did no harm
// beyond itself.
TEST_F(TlsServer, ServesHttpsAndTheRealtimeSocketButNotPlainHttp) {
    ServerProcess server(folder_.path() / "data", tls_options());
    TlsClient client(server.port(), authority_file_);
    std::string token = client.sign_up();
    auto account = client.send(http::verb::get, "/v1/account", bearer(token));
    EXPECT_EQ(account.result_int(), 200u) << account.body();
    TlsSocket socket(client, token);
    EXPECT_TRUE(socket.answers());

    EXPECT_FALSE(HttpClient(server.port()).try_send(http::verb::get, "/healthz", "", ""))
        << "plain HTTP on the TLS port gets no answer";
    EXPECT_EQ(client.send(http::verb::get, "/healthz", "").result_int(), 200u)
        << "and leaves the server serving TLS";
}

TEST_F(TlsServer, DropsAPeerThatNeverStartsTheHandshake) {
    std::vector<std::string> options = tls_options();
    // The idle timeout also has to cover the wait for a handshake, and one second keeps the test
    // short.
    options.insert(options.end(), {"--http-idle-timeout", "1"});
    ServerProcess server(folder_.path() / "data", options);
    asio::io_context io;
    beast::tcp_stream silent(io);
    silent.connect(asio::ip::tcp::endpoint(asio::ip::make_address("127.0.0.1"), server.port()));
    // The client's own deadline. If the server never closes the connection, the read ends with a
    // timeout instead of end-of-file, and the test fails rather than hangs.
    silent.expires_after(std::chrono::seconds(10));
    char byte = 0;
    boost::system::error_code error;
    // The deadline acts on asynchronous operations, so the read is only started here. io.run()
    // returns once the read or the deadline has finished it.
    silent.async_read_some(asio::buffer(&byte, 1),
                           [&](boost::system::error_code read_error, std::size_t) { error = read_error; });
    io.run();
    EXPECT_EQ(error, asio::error::eof) << "the server closes the connection: " << error.message();
}

// Reloads twice, first with a good certificate and then with a broken file, while one socket
// opened beforehand stays connected throughout.
TEST_F(TlsServer, SighupServesNewCertificatesToNewConnectionsAndKeepsOpenOnes) {
    fs::path log = folder_.path() / "server.log";
    ServerProcess server(folder_.path() / "data", tls_options(), 0, log);
    TlsClient client(server.port(), authority_file_);
    TlsSocket open_before(client, client.sign_up());

    // Overwrites the files the running server was started with; nothing changes for clients until
    // the signal.
    authority_.issue("localhost", files_);
    const std::string renewed = der_of_file(files_.certificate);
    server.signal(SIGHUP);
    // A signal is handled at some later moment, so this polls, each time over a new connection.
    EXPECT_TRUE(eventually([&] { return client.certificate_shown() == renewed; }));
    EXPECT_TRUE(open_before.answers()) << "a connection made before the reload keeps working";

    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // signal is sent.
    std::ofstream(files_.certificate) << "not a certificate\n";
    server.signal(SIGHUP);
    // The served certificate should not change this time, so looking at it alone would prove
    // nothing: it might be seen before the reload was tried. The log line shows that the attempt
    // is over.
    EXPECT_TRUE(eventually([&] {
        std::stringstream text;
        text << std::ifstream(log).rdbuf();
        return text.str().find("keeping the TLS certificate in use") != std::string::npos;
    }));
    EXPECT_EQ(client.certificate_shown(), renewed) << "a bad file keeps the certificate in use";
    EXPECT_TRUE(open_before.answers());
}

// A file that cannot be opened gives empty text, so a poll on a log simply tries again.
std::string text_of(const fs::path& file) {
    std::stringstream text;
    text << std::ifstream(file).rdbuf();
    return text.str();
}

// A TLS node with a metrics listener, logging to a file. Its warnings are in the log, as the node logs
// only those and worse.
class ObservedNode {
  public:
    // `log_` is declared before `server_` and so is filled first; the server's arguments read the
    // member, not the parameter that was moved from.
    ObservedNode(const fs::path& data_dir, std::vector<std::string> options, fs::path log)
        : log_(std::move(log)), server_(data_dir, with_metrics(std::move(options)), 0, log_) {}

    ServerProcess& server() { return server_; }
    std::string log_text() const { return text_of(log_); }

    // Makes a new plain HTTP request on each call, and throws if the answer is not well-formed
    // metrics text.
    PrometheusText scrape() const {
        return PrometheusText(HttpClient(metrics_port_of(server_)).get("/metrics", "").body);
    }
    // Asks for the sample without labels, and gives no value if the node does not serve it.
    std::optional<double> expiry_metric() const {
        return scrape().value("tolvani_tls_certificate_expiry_timestamp_seconds");
    }

  private:
    static std::vector<std::string> with_metrics(std::vector<std::string> options) {
        // Port 0 leaves the choice to the system; metrics_port_of() finds out which port it
        // became.
        options.insert(options.end(), {"--metrics-listen", "127.0.0.1:0"});
        return options;
    }

    fs::path log_;
    ServerProcess server_;
};

// Reads the clock when called, so call it right after issuing a certificate with the same
// duration.
double seconds_since_epoch_in(std::chrono::seconds from_now) {
    return std::chrono::duration<double>((std::chrono::system_clock::now() + from_now).time_since_epoch())
        .count();
}

TEST_F(TlsServer, TellsWhenTheCertificateExpiresAndWarnsWithinTwoWeeks) {
    struct Case {
        std::chrono::seconds valid_for;
        std::string warning;  // empty: none
    };
    // 24 hours lie within the two weeks and read as 1.0 days. Minus one hour is a certificate that
    // has already run out, with which the node must still start. 15 days lie one day beyond the
    // limit and must stay silent.
    const std::vector<Case> cases = {
        {std::chrono::hours(24), "expires in 1.0 days"},
        {-std::chrono::hours(1), "has expired"},
        {std::chrono::hours(24 * 15), ""},
    };
    for (const Case& expiring : cases) {
        SCOPED_TRACE(expiring.valid_for.count());
        // Replaces the fixture's certificate before the node starts. The node of the previous
        // round has ended by then, so the data folder is free again.
        authority_.issue("localhost", files_, expiring.valid_for);
        const double expires_at = seconds_since_epoch_in(expiring.valid_for);
        // Each case logs to its own file, such as "valid-86400.log" for 24 hours, so a warning
        // from an earlier case cannot satisfy a later one.
        ObservedNode watch(folder_.path() / "data", tls_options(),
                           folder_.path() / ("valid-" + std::to_string(expiring.valid_for.count()) + ".log"));
        // Five seconds cover the time between issuing and reading the clock. A missing metric
        // counts as 0, which is far from the expected time and fails.
        EXPECT_NEAR(watch.expiry_metric().value_or(0), expires_at, 5);
        // Read once without polling: the warning has to be there by the time the node has answered
        // the scrape.
        const std::string log = watch.log_text();
        if (expiring.warning.empty()) {
            // Looks for a mention of this certificate file, not for a certain wording, so a
            // differently phrased warning would fail too.
            EXPECT_EQ(log.find("TLS certificate " + files_.certificate.string()), std::string::npos) << log;
        } else {
            EXPECT_NE(log.find(expiring.warning), std::string::npos) << log;
        }
    }
}

TEST_F(TlsServer, WarnsOfAReloadedCertificateThatExpiresTomorrow) {
    ObservedNode watch(folder_.path() / "data", tls_options(), folder_.path() / "server.log");
    // The node has started with the fixture's certificate; this one is issued afterwards, so only
    // the reload can bring it in.
    authority_.issue("localhost", files_, std::chrono::hours(24));
    const double expires_at = seconds_since_epoch_in(std::chrono::hours(24));
    watch.server().signal(SIGHUP);
    // Waits for the warning before the metric is read, since a scrape right after the signal could
    // still show the old expiry.
    EXPECT_TRUE(eventually([&] { return watch.log_text().find("expires in 1.0 days") != std::string::npos; }))
        << watch.log_text();
    EXPECT_NEAR(watch.expiry_metric().value_or(0), expires_at, 5);
}

// The shipped rules must name series a node serves, with the labels it gives them; Prometheus would
// accept a renamed metric silently and the alert would never fire. A TLS node serves all of them.
TEST_F(TlsServer, AlertRulesNameOnlySeriesTheNodeServes) {
    ObservedNode node(folder_.path() / "data", tls_options(), folder_.path() / "server.log");
    // A request count appears with its first request.
    EXPECT_EQ(
        TlsClient(node.server().port(), authority_file_).send(http::verb::get, "/healthz", "").result_int(),
        200u);
    const PrometheusText metrics = node.scrape();
    const std::string rules = text_of(TOLVANI_ALERT_RULES);
    // Finds a metric name with an optional label block: `tolvani_x_total{code="500"}` gives the
    // name as group 1 and the braces with their content as group 2, which is empty for a bare
    // name.
    const std::regex selector(R"re(\b((?:tolvani|process)_[a-z_]+)(\{[^}]*\})?)re");
    // Matches equality only. In `code=~"5.."` or `code!="500"` the name is not directly followed
    // by `="`, so such matchers are passed over.
    const std::regex exact_label(R"re((\w+)="([^"]*)")re");
    // Types are declared per family, so `tolvani_x_seconds_bucket` is looked up as
    // `tolvani_x_seconds`.
    const std::regex histogram_part("_(bucket|count|sum)$");
    int selectors = 0;
    // The default-constructed `end` marks the end of both this loop and the inner one over the
    // labels.
    for (std::sregex_iterator found(rules.begin(), rules.end(), selector), end; found != end; ++found) {
        ++selectors;
        const std::string name = (*found)[1];
        EXPECT_NE(metrics.type_of(std::regex_replace(name, histogram_part, "")), "") << name;
        Labels labels;
        // A named string, because the label iterator keeps pointing into it during the loop.
        const std::string matchers = (*found)[2];
        for (std::sregex_iterator label(matchers.begin(), matchers.end(), exact_label); label != end;
             ++label) {
            if ((*label)[1] != "job") {  // Prometheus adds it
                labels[(*label)[1]] = (*label)[2];
            }
        }
        const auto& samples = metrics.samples();
        // A name without labels is settled by the type check above. Otherwise a single sample must
        // carry all the labels, and it may have more. std::includes needs both ranges sorted,
        // which maps provide by iterating in key order.
        EXPECT_TRUE(labels.empty() || std::any_of(samples.begin(), samples.end(),
                                                  [&](const Sample& sample) {
                                                      return sample.name == name &&
                                                             std::includes(sample.labels.begin(),
                                                                           sample.labels.end(),
                                                                           labels.begin(), labels.end());
                                                  }))
            << (*found)[0];
    }
    // An unreadable rules file gives empty text and the loop never runs; without this check the
    // test would pass.
    EXPECT_GT(selectors, 0) << "no metric found in " << TOLVANI_ALERT_RULES;
}

// Linux lists one entry per open descriptor in this folder, so counting the entries counts the
// descriptors.
std::size_t open_descriptors(pid_t pid) {
    auto entries = fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd");
    return static_cast<std::size_t>(std::distance(fs::begin(entries), fs::end(entries)));
}

// Silent TCP connects from one address, as an outsider without an account can make them: past the
// limits they must cost the server no handshake and no descriptor, so that others still get in.
TEST_F(TlsServer, SilentConnectionsPastTheLimitsAreClosedAtOnceWithoutAHandshake) {
    constexpr long kOpenFiles = 256;  // leaves 128 connections
    constexpr int kSilent = 600;
    // This process keeps its ends of all 600 connections open, so its own limit matters as well.
    raise_open_file_limit();
    std::vector<std::string> options = tls_options();
    // With 8 allowed per address, 592 of the 600 silent connections are past the limit.
    options.insert(options.end(), {"--connections-per-address", "8"});
    ServerProcess server(folder_.path() / "data", options, kOpenFiles);
    asio::io_context io;
    std::vector<asio::ip::tcp::socket> silent;
    for (int i = 0; i < kSilent; ++i) {
        // The reference is used in this round only, as the next emplace_back may move the sockets.
        asio::ip::tcp::socket& socket = silent.emplace_back(io);
        socket.open(asio::ip::tcp::v4());
        socket.bind({asio::ip::make_address("127.0.0.2"), 0});
        socket.connect({asio::ip::make_address("127.0.0.1"), server.port()});
    }

    // Accepted after all of them: once it is answered, the server has dealt with every silent one.
    TlsClient client(server.port(), authority_file_);
    EXPECT_EQ(client.send(http::verb::get, "/healthz", "").result_int(), 200u);
    // The bound is 128, half of the 256 files. It covers all the server's descriptors, not just
    // its connections.
    EXPECT_LT(open_descriptors(server.pid()), static_cast<std::size_t>(kOpenFiles / 2))
        << "silent connections hold descriptors";

    // One more from the full address gets no handshake (and so no answer) at all.
    ssl::context context(ssl::context::tls_client);
    // This context keeps OpenSSL's default for clients and does not verify the certificate, so an
    // error below cannot come from an unknown authority.
    TlsStream past_limit(io, context);
    // Opened and bound by hand, since TlsClient offers no choice of source address.
    past_limit.next_layer().socket().open(asio::ip::tcp::v4());
    past_limit.next_layer().socket().bind({asio::ip::make_address("127.0.0.2"), 0});
    past_limit.next_layer().connect(
        asio::ip::tcp::endpoint(asio::ip::make_address("127.0.0.1"), server.port()));
    past_limit.next_layer().expires_after(std::chrono::seconds(10));
    boost::system::error_code error;
    // Failure is the expected outcome here, so the overload that reports an error instead of
    // throwing is used.
    past_limit.handshake(ssl::stream_base::client, error);
    EXPECT_TRUE(error) << "a connection past the limit got a handshake";
}

// A reload (systemctl reload) must not end a server that has nothing to reload.
TEST_F(TlsServer, SighupDoesNotEndAPlainServer) {
    ServerProcess server(folder_.path() / "data", {});
    // By default SIGHUP ends a process, so the server has to handle it even without TLS files.
    server.signal(SIGHUP);
    EXPECT_EQ(HttpClient(server.port()).get("/healthz", "").status, 200u);
    server.signal(SIGTERM);
    EXPECT_EQ(server.wait_exit(std::chrono::seconds(20)), 0) << "ended by SIGTERM's drain, not by SIGHUP";
}

// The server's exit status and what it printed, for options that must keep it from starting.
std::pair<int, std::string> start_fails(const fs::path& data_dir, const std::vector<std::string>& options) {
    // `timeout` ends a server that starts after all, also with a non-zero status, so callers must
    // check the printed text as well.
    std::string command =
        "timeout 30 " TOLVANI_SERVER_BINARY " --port 0 --data-dir '" + data_dir.string() + "'";
    for (const std::string& option : options) {
        // Single quotes keep spaces in a path together; an option must not contain a single quote
        // itself.
        command += " '" + option + "'";
    }
    // popen captures standard output only, so errors are redirected into it.
    FILE* output = popen((command + " 2>&1").c_str(), "r");
    std::string printed;
    char chunk[512];
    while (std::size_t read = std::fread(chunk, 1, sizeof chunk, output)) {
        printed.append(chunk, read);
    }
    // pclose waits for the command and returns its wait status, from which WEXITSTATUS takes the
    // exit code. The output has been read to its end by then, so the command cannot be stuck on a
    // full pipe.
    return {WEXITSTATUS(pclose(output)), printed};
}

TEST_F(TlsServer, RefusesToStartWithIncompleteOrBadTlsFiles) {
    fs::path garbage = folder_.path() / "garbage.pem";
    std::ofstream(garbage) << "not a certificate\n";
    // A second valid pair for the same name, whose key does not belong to the first certificate.
    CertificateFiles other{folder_.path() / "other.pem", folder_.path() / "other.key"};
    authority_.issue("localhost", other);
    const std::string cert = files_.certificate.string();
    const std::string key = files_.key.string();
    struct Case {
        std::vector<std::string> options;
        std::string says;
    };
    // The cases go from a missing option through a missing file and unreadable content to a
    // readable key that does not match its certificate.
    const std::vector<Case> cases = {
        {{"--tls-cert", cert}, "tls-cert and tls-key go together"},
        {{"--tls-key", key}, "tls-cert and tls-key go together"},
        {{"--tls-cert", (folder_.path() / "missing.pem").string(), "--tls-key", key},
         "cannot read the TLS certificate"},
        {{"--tls-cert", garbage.string(), "--tls-key", key}, "bad TLS certificate " + garbage.string()},
        {{"--tls-cert", cert, "--tls-key", garbage.string()}, "bad TLS key " + garbage.string()},
        {{"--tls-cert", cert, "--tls-key", other.key.string()}, "TLS key"},
    };
    for (const Case& bad : cases) {
        auto [status, printed] = start_fails(folder_.path() / "data", bad.options);
        EXPECT_NE(status, 0) << printed;
        // The message shows that the server stopped for the intended reason and not for some other
        // one.
        EXPECT_NE(printed.find(bad.says), std::string::npos) << printed;
    }
}

}  // namespace
}  // namespace tolvani::testing
