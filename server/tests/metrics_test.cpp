// GET /metrics: only on the listener --metrics-listen names, in a format Prometheus reads, with counts
// that follow what the node did.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <future>
#include <set>
#include <thread>

#include "core/config.h"
#include "support/eventually.h"
#include "support/match_client.h"
#include "support/prometheus_text.h"
#include "support/test_server.h"
#include "testing/server_process.h"
#include "testing/socket_client.h"

namespace tolvani::testing {
namespace {

namespace bj = boost::json;

// Reads the metrics page over HTTP and compares its numbers with what the tests made the server
// do. For counters, one scrape is taken before the actions and one after, and Delta gives the
// difference, so earlier requests from the set-up don't matter. Gauges are read directly, by
// polling where the server needs time to follow. The later tests start the server as a process of
// its own, to look at its ports and its process figures from outside.
PrometheusText scrape(std::uint16_t port) {
    HttpAnswer answer = HttpClient(port).get("/metrics", "");
    EXPECT_EQ(answer.status, 200u) << answer.body;
    return PrometheusText(answer.body);
}

// A scrape before and one after, and what changed between them.
struct Delta {
    PrometheusText before;
    PrometheusText after;

    // Sums the series that match the given labels, so fewer labels take in more series. Without
    // labels it gives the total of the whole metric.
    double of(const std::string& name, const Labels& labels = {}) const {
        return after.sum(name, labels) - before.sum(name, labels);
    }
};

class Metrics : public TwoFriendsTest {
  protected:
    // Port 0 lets the system choose a free port; scrape() asks the running server which one it
    // got.
    void adjust(Config& config) override { config.metrics_listen = {"127.0.0.1", 0}; }

    // The qualified name reaches the free function, which this member would otherwise hide.
    PrometheusText scrape() const { return testing::scrape(server_->server().metrics_port()); }

    HttpAnswer sign_in(const std::string& email, const std::string& password,
                       const std::string& server_key = "defaultkey") const {
        return server_->http().post_with_key(
            "/v1/auth/email", bj::object{{"email", email}, {"password", password}}, server_key);
    }
};

TEST_P(Metrics, FollowWhatTheNodeDid) {
    const Labels sign_in_route{{"method", "POST"}, {"route", "/v1/auth/email"}};
    // Takes the labels by value, so the shared route labels stay as they are while one more is
    // added.
    auto with = [](Labels labels, const std::string& key, const std::string& value) {
        labels[key] = value;
        return labels;
    };
    // Taken after the fixture has signed both players up; those requests drop out of the
    // differences.
    PrometheusText before = scrape();

    // Four sign-ins with four different outcomes, so that each status and each reason for refusal
    // can be counted as exactly one.
    EXPECT_EQ(sign_in(anna_->user().email, anna_->user().password).status, 200u);
    EXPECT_EQ(sign_in(anna_->user().email, "falsch-falsch").status, 401u);
    EXPECT_EQ(sign_in("niemand@example.org", "egal-egal").status, 404u);
    EXPECT_EQ(sign_in(anna_->user().email, anna_->user().password, "fremd").status, 403u);
    // Ids in a path stay out of the labels: the route's pattern counts.
    server_->http().get("/v1/leaderboards/board-4711?limit=5", anna_->user().token);
    // The made-up names in these requests all contain 471, which the scan over the labels below
    // looks for.
    EXPECT_EQ(server_->http().get("/v1/nowhere/id-4712", "").status, 404u);

    SocketClient socket(server_->port(), ben_->user().token);
    RpcResult created = anna_->create({ben_->id()});
    ASSERT_TRUE(created.ok()) << created.message;
    // Waits for the push, so that at least one message has been sent before the second scrape.
    ASSERT_TRUE(socket.take_push("notification"));
    ASSERT_TRUE(anna_->roll(created.data).ok());
    // The same view as the roll before, now one move behind: one move is applied and one refused.
    EXPECT_EQ(anna_->roll(created.data).code, static_cast<int>(StatusCode::kAborted));  // a stale move count
    // A name from outside the registry must not add a series of its own.
    EXPECT_EQ(server_->http().rpc(anna_->user().token, "no_such_call_4713", bj::object()).code,
              static_cast<int>(StatusCode::kNotFound));

    // before is moved from here and must not be used again; delta.before takes its place.
    Delta delta{std::move(before), scrape()};
    const Labels rpc_route{{"method", "POST"}, {"route", "/v1/rpc/{}"}};
    // The refused roll counts as well, since the duration is taken for each request whatever its
    // outcome.
    EXPECT_EQ(delta.of("tolvani_http_request_duration_seconds_count", with(rpc_route, "call", "submit_move")),
              2);
    EXPECT_EQ(
        delta.of("tolvani_http_request_duration_seconds_count", with(rpc_route, "call", "create_match")), 1);
    // Unregistered names are gathered under one label value, so callers can't add series by
    // inventing names.
    EXPECT_EQ(delta.of("tolvani_http_request_duration_seconds_count", with(rpc_route, "call", "unknown")), 1);
    EXPECT_TRUE(delta.after.value("tolvani_http_request_duration_seconds_count",
                                  with(rpc_route, "call", "list_matches")))
        << "every registered call has its series from the start";
    auto latency_series = [](const PrometheusText& text) {
        return std::count_if(text.samples().begin(), text.samples().end(), [](const Sample& sample) {
            return sample.name == "tolvani_http_request_duration_seconds_count";
        });
    };
    // Compares the number of series, not their values: the requests in between added none.
    EXPECT_EQ(latency_series(delta.after), latency_series(delta.before));
    EXPECT_EQ(delta.of("tolvani_http_requests_total", with(sign_in_route, "status", "200")), 1);
    EXPECT_EQ(delta.of("tolvani_http_requests_total", with(sign_in_route, "status", "401")), 1);
    EXPECT_EQ(delta.of("tolvani_http_requests_total", with(sign_in_route, "status", "404")), 1);
    EXPECT_EQ(delta.of("tolvani_http_requests_total", with(sign_in_route, "status", "403")), 1);
    // The durations carry no status label, so the four sign-ins meet in one series.
    EXPECT_EQ(delta.of("tolvani_http_request_duration_seconds_count", sign_in_route), 4);
    EXPECT_EQ(delta.of("tolvani_http_requests_total", {{"route", "/v1/leaderboards/{}"}}), 1);
    EXPECT_EQ(delta.of("tolvani_http_requests_total", {{"route", "unmatched"}, {"status", "404"}}), 1);
    for (const Sample& sample : delta.after.samples()) {
        for (const auto& [label, value] : sample.labels) {
            EXPECT_EQ(value.find("471"), std::string::npos) << sample.name << " " << label << "=" << value;
        }
    }

    EXPECT_EQ(delta.of("tolvani_sign_in_refusals_total", {{"reason", "wrong_password"}}), 1);
    EXPECT_EQ(delta.of("tolvani_sign_in_refusals_total", {{"reason", "unknown_email"}}), 1);
    EXPECT_EQ(delta.of("tolvani_sign_in_refusals_total", {{"reason", "wrong_server_key"}}), 1);
    // The total equals the three reasons above, so the successful sign-in added nothing and no
    // other reason was counted.
    EXPECT_EQ(delta.of("tolvani_sign_in_refusals_total"), 3);

    EXPECT_EQ(delta.of("tolvani_moves_applied_total"), 1);
    EXPECT_EQ(delta.of("tolvani_moves_refused_total", {{"code", "10"}}), 1);
    EXPECT_EQ(delta.of("tolvani_moves_refused_total"), 1);

    // Ben's socket is still in scope and the only one opened.
    EXPECT_EQ(delta.after.value("tolvani_sockets_open"), 1);
    EXPECT_GE(delta.of("tolvani_socket_messages_sent_total"), 1);
    EXPECT_EQ(delta.of("tolvani_socket_messages_dropped_total"), 0);
    EXPECT_EQ(delta.after.value("tolvani_password_hash_queue_length"), 0);
    EXPECT_GT(delta.of("tolvani_database_wait_seconds_count"), 0);
    if (GetParam() == Backend::kSqlite) {
        // The sign-in, the match, the move and the sessions were written in groups of at least one.
        EXPECT_GT(delta.of("tolvani_sqlite_commit_group_writes_count"), 0);
        EXPECT_EQ(delta.after.type_of("tolvani_sqlite_commit_group_writes"), "histogram");
    } else {
        EXPECT_EQ(delta.after.type_of("tolvani_sqlite_commit_group_writes"), "") << "SQLite's only";
    }

    for (const auto& [family, type] :
         std::map<std::string, std::string>{{"tolvani_http_requests_total", "counter"},
                                            {"tolvani_http_request_duration_seconds", "histogram"},
                                            {"tolvani_database_wait_seconds", "histogram"},
                                            {"tolvani_sockets_open", "gauge"},
                                            {"tolvani_password_hash_queue_length", "gauge"}}) {
        EXPECT_EQ(delta.after.type_of(family), type) << family;
    }
}

TEST_P(Metrics, CountPooledConnectionsWhileWorkHoldsThem) {
    // A missing metric reads as -1, so it can't pass for zero connections in use.
    auto in_use = [this] { return scrape().value("tolvani_database_connections_in_use").value_or(-1); };
    EXPECT_EQ(scrape().value("tolvani_database_connections"), server_->config().database_threads);
    std::promise<void> release;
    std::thread holder([&] {
        // Keeps a pooled connection busy until the promise is fulfilled. It runs on a second
        // thread because with_session would block this one.
        auto hold = [&](soci::session&) { release.get_future().wait(); };
        server_->server().database().with_session(hold);
    });
    // EXPECT and not ASSERT: returning here would destroy a thread that was not joined, which ends
    // the whole program. The release and the join must be reached.
    EXPECT_TRUE(eventually([&] { return in_use() >= 1; }));
    release.set_value();
    holder.join();
    // Polled, as the figure need not be back at zero the moment the thread is joined.
    EXPECT_TRUE(eventually([&] { return in_use() == 0; }));
}

// The inner block ends the client's life and with it the connection. The server learns of that a
// little later, so both states are polled.
TEST_P(Metrics, ASocketGoneIsNoLongerOpen) {
    {
        SocketClient socket(server_->port(), ben_->user().token);
        EXPECT_TRUE(eventually([&] { return scrape().value("tolvani_sockets_open") == 1; }));
    }
    EXPECT_TRUE(eventually([&] { return scrape().value("tolvani_sockets_open") == 0; }));
}

TOLVANI_ON_EVERY_BACKEND(Metrics);

class MetricsListener : public ::testing::Test {
  protected:
    // A fresh folder for each test. As a member it outlives the server process, which is local to
    // the test body.
    TempFolder data_dir_;
};

TEST_F(MetricsListener, NothingListensWithoutTheOption) {
    ServerProcess server(data_dir_.path(), {});
    // Compares the full set of listening ports, so any extra listener would fail it.
    EXPECT_EQ(listening_ports(server.pid()), std::set<std::uint16_t>{server.port()});
    EXPECT_EQ(HttpClient(server.port()).get("/metrics", "").status, 404u);
}

TEST_F(MetricsListener, ServesOnlyMetricsOnAPortOfItsOwn) {
    ServerProcess server(data_dir_.path(), {"--metrics-listen", "127.0.0.1:0"});
    // Fatal, because the metrics port can't be asked for when there is no second listener.
    ASSERT_EQ(listening_ports(server.pid()).size(), 2u);
    std::uint16_t metrics_port = metrics_port_of(server);

    PrometheusText metrics = scrape(metrics_port);
    EXPECT_EQ(metrics.type_of("tolvani_http_requests_total"), "counter");
    // The separation holds both ways: no other route on the metrics port, and no metrics on the
    // main one. A POST gets 405 because the path exists there but not for that method.
    EXPECT_EQ(HttpClient(metrics_port).get("/healthz", "").status, 404u);
    EXPECT_EQ(HttpClient(metrics_port).post("/metrics", bj::object(), "").status, 405u);
    EXPECT_EQ(HttpClient(server.port()).get("/metrics", "").status, 404u);
}

TEST_F(MetricsListener, TellTheProcessesOwnFigures) {
    // A limit set by the test, so the reported maximum can be compared exactly.
    constexpr long kOpenFiles = 512;
    // Read before the process starts; the reported start may differ by up to two seconds.
    const double started =
        std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
    ServerProcess server(data_dir_.path(), {"--metrics-listen", "127.0.0.1:0"}, kOpenFiles);
    PrometheusText metrics = scrape(metrics_port_of(server));

    EXPECT_EQ(metrics.value("process_max_fds"), kOpenFiles);
    const auto open_now =
        std::distance(std::filesystem::directory_iterator("/proc/" + std::to_string(server.pid()) + "/fd"),
                      std::filesystem::directory_iterator());
    // Sockets and files come and go between the scrape and this count, hence the margin of 3.
    EXPECT_NEAR(metrics.value("process_open_fds").value_or(0), open_now, 3);
    const double resident = static_cast<double>(server.resident_kib()) * 1024;
    // Memory use moves between the two readings, so a quarter either way is allowed. The process's
    // own figure is in KiB and is turned into bytes first.
    EXPECT_NEAR(metrics.value("process_resident_memory_bytes").value_or(0), resident, resident / 4);
    // /proc gives the boot time in whole seconds.
    EXPECT_NEAR(metrics.value("process_start_time_seconds").value_or(0), started, 2);
    EXPECT_EQ(metrics.type_of("process_cpu_seconds_total"), "counter");
}

TEST(MetricsListenOption, TakesAnAddressAndAPort) {
    auto parsed = [](const char* value) {
        // The program's name comes first, as in main, so the option and its value make three
        // arguments.
        const char* argv[] = {"tolvani-server", "--metrics-listen", value};
        return parse_config(3, argv)->metrics_listen;
    };
    EXPECT_EQ(parsed("127.0.0.1:9100").address, "127.0.0.1");
    EXPECT_EQ(parsed("127.0.0.1:9100").port, 9100);
    // The brackets around an IPv6 address set it apart from the port and are not part of the
    // result.
    EXPECT_EQ(parsed("[::1]:0").address, "::1");
    // In turn: no port, an empty port, no address, one above the highest port 65535, a negative
    // port, and a number with a letter after it.
    for (const char* bad :
         {"127.0.0.1", "127.0.0.1:", ":9100", "127.0.0.1:65536", "127.0.0.1:-1", "127.0.0.1:91a"}) {
        EXPECT_THROW(parsed(bad), std::runtime_error) << bad;
    }
}

}  // namespace
}  // namespace tolvani::testing
