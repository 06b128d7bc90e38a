// Behind a trusted proxy the client is the right-most untrusted address of X-Forwarded-For; anybody
// else's header is ignored.
#include <gtest/gtest.h>

#include <ostream>

#include "net/trusted_proxies.h"
#include "support/test_server.h"

namespace tolvani::testing {
namespace {

namespace bj = boost::json;

struct ForwardedCase {
    const char* peer;
    const char* forwarded_for;
    const char* client;
};

// gtest finds this by argument-dependent lookup and prints the row with it when a case fails.
void PrintTo(const ForwardedCase& row, std::ostream* out) {
    *out << row.peer << " forwarding \"" << row.forwarded_for << "\"";
}

class ClientAddress : public ::testing::TestWithParam<ForwardedCase> {};

TEST_P(ClientAddress, IsTheRightMostUntrustedHop) {
    TrustedProxies proxies({"127.0.0.5", "10.0.0.0/8", "2001:db8:1::/48"});
    const ForwardedCase& row = GetParam();
    EXPECT_EQ(proxies.client_address(boost::asio::ip::make_address(row.peer), row.forwarded_for), row.client);
}

// The cases also cover ports, brackets and an IPv4 peer written as IPv6. They are named by index
// because gtest allows no dots or colons in test names.
INSTANTIATE_TEST_SUITE_P(
    Cases, ClientAddress,
    ::testing::Values(ForwardedCase{"127.0.0.6", "203.0.113.7", "127.0.0.6"},  // untrusted peer
                      ForwardedCase{"127.0.0.5", "203.0.113.7", "203.0.113.7"},
                      ForwardedCase{"127.0.0.5", "6.6.6.6, 203.0.113.7, 10.1.2.3", "203.0.113.7"},
                      ForwardedCase{"127.0.0.5", "", "127.0.0.5"},
                      ForwardedCase{"127.0.0.5", "10.0.0.1, 10.0.0.2", "10.0.0.1"},  // all trusted
                      ForwardedCase{"127.0.0.5", "6.6.6.6, nonsense, 10.0.0.2", "10.0.0.2"},
                      ForwardedCase{"127.0.0.5", "203.0.113.7:4711", "203.0.113.7"},
                      ForwardedCase{"::ffff:127.0.0.5", "[2001:db8::9]:443", "2001:db8::9"},
                      ForwardedCase{"2001:db8:1:ffff::1", "2001:db8:2::1", "2001:db8:2::1"},
                      ForwardedCase{"2001:db8:2::1", "203.0.113.7", "2001:db8:2::1"}),
    [](const ::testing::TestParamInfo<ForwardedCase>& info) { return std::to_string(info.index); });

TEST(TrustedProxies, RefusesWhatIsNoAddressOrRange) {
    // A prefix may not exceed the address length, 32 bits for IPv4 and 128 for IPv6, nor be empty
    // or negative.
    for (const char* entry : {"proxy.example.org", "10.0.0.0/33", "10.0.0.0/", "::/129", "10.0.0.0/-1"}) {
        EXPECT_THROW(TrustedProxies({entry}), std::runtime_error) << entry;
    }
}

class ProxiedSignIn : public BackendTest {
  protected:
    void SetUp() override {
        BackendTest::SetUp();
        if (!IsSkipped()) {
            server_ = std::make_unique<TestServer>(GetParam(), [](Config& config) {
                config.sign_in_failures_per_email = 3;
                config.trusted_proxies = {"127.0.0.5", "10.0.0.0/8"};
            });
        }
    }

    // Gives the code of the answer: 0 when signed in, 16 for a wrong password, 8 once the limit of
    // 3 failures is reached.
    static int attempt(const HttpClient& client, const std::string& email, const std::string& password) {
        return client.post_with_key("/v1/auth/email", bj::object{{"email", email}, {"password", password}})
            .code();
    }

    std::unique_ptr<TestServer> server_;
};

TEST_P(ProxiedSignIn, TheLimitCountsTheForwardedAddress) {
    TestUser victim = server_->sign_up();
    HttpClient proxy = server_->http().from("127.0.0.5");
    for (int i = 0; i < 3; ++i) {
        // The left-most hop is the client's own claim and changes nothing.
        std::string hops = "6.6.6." + std::to_string(i) + ", 203.0.113.7, 10.1.2.3";
        EXPECT_EQ(attempt(proxy.forwarding(hops), victim.email, "falsch-123"), 16);
    }
    EXPECT_EQ(attempt(proxy.forwarding("203.0.113.7"), victim.email, victim.password), 8);
    EXPECT_EQ(attempt(proxy.forwarding("198.51.100.2"), victim.email, victim.password), 0)
        << "another client behind the same proxy has no failures";
}

TEST_P(ProxiedSignIn, AForgedHeaderFromAnUntrustedPeerChangesNothing) {
    TestUser victim = server_->sign_up();
    HttpClient attacker = server_->http().from("127.0.0.6");
    for (int i = 0; i < 3; ++i) {
        HttpClient forged = attacker.forwarding("198.51.100." + std::to_string(i));
        EXPECT_EQ(attempt(forged, victim.email, "falsch-123"), 16);
    }
    EXPECT_EQ(attempt(attacker.forwarding("198.51.100.99"), victim.email, victim.password), 8);
}

// A proxy carries many clients: only the total bounds its connections.
TEST(ProxiedConnections, AreNotBoundPerAddress) {
    TestServer server(Backend::kSqlite, [](Config& config) {
        config.connections_per_address = 1;
        config.trusted_proxies = {"127.0.0.5"};
    });
    for (const char* peer : {"127.0.0.5", "127.0.0.6"}) {
        SCOPED_TRACE(peer);
        // Kept alive, so it still occupies the one connection allowed per address when the second
        // client connects. It closes at the end of each pass.
        HttpClient held = HttpClient(server.port(), HttpClient::Connection::kKeptAlive).from(peer);
        ASSERT_EQ(held.get("/healthz", "").status, 200u);
        unsigned expected = std::string(peer) == "127.0.0.5" ? 200u : 503u;
        EXPECT_EQ(server.http().from(peer).get("/healthz", "").status, expected);
    }
}

TOLVANI_ON_EVERY_BACKEND(ProxiedSignIn);

}  // namespace
}  // namespace tolvani::testing
