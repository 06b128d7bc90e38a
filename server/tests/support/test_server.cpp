/*
 * Gives a test its own folder, database and in-process server, and builds the fixtures on top of
 * them. TestServer fills in a configuration, lets the test adjust it, and then starts a server
 * from it, which it can stop and start again on the same data. The fixtures first run the backend
 * check of their base and create nothing when that skipped or failed.
 */
#include "support/test_server.h"

#include <atomic>
#include <cstdlib>

#include "core/base64.h"
#include "core/ids.h"
#include "store/migrations.h"

namespace tolvani::testing {
namespace fs = std::filesystem;

TempFolder::TempFolder() : path_(fs::temp_directory_path() / ("tolvani-test-" + random_token(10))) {
    fs::create_directories(path_);
}

TempFolder::~TempFolder() {
    // The overload with an error code does not throw, as a destructor must not.
    std::error_code ignored;
    fs::remove_all(path_, ignored);
}

// `folder_` is declared before `database_`, so the folder exists when the database path is made
// and is removed after the database is gone.
TestServer::TestServer(Backend backend, Adjust adjust, Prepare prepare)
    : database_(backend, folder_.path()), prepare_(std::move(prepare)) {
    // Port 0 lets the system choose a free port; start() stores the one it got.
    config_.port = 0;
    config_.data_dir = folder_.path() / "data";
    config_.database = database_.url();
    config_.threads = 2;
    config_.database_threads = 2;
    // Tests fail many sign-ins from one address.
    config_.sign_in_failures_per_address = 100000;
    // ... and register many accounts from it.
    config_.registrations_per_address = 100000;
    config_.registrations_per_node = 100000;
    // Runs after the defaults above, so the test's own values win.
    if (adjust) {
        adjust(config_);
    }
    start();
}

TestServer::~TestServer() {
    stop();
}

// Builds a new Server each time. With port 0 a restart may end up on another port, so take http()
// or port() afresh afterwards.
void TestServer::start() {
    server_ = std::make_unique<Server>(config_, prepare_);
    port_ = server_->start();
}

// Until the next start there is no server, and server() must not be called.
void TestServer::stop() {
    server_.reset();
}

void TestServer::restart() {
    stop();
    start();
}

TestUser TestServer::sign_up(const std::string& username, const std::string& email) {
    // Shared by all servers in the process, so default addresses differ between them too.
    static std::atomic<int> counter{0};
    TestUser user;
    user.email =
        email.empty() ? "user" + std::to_string(++counter) + "-" + random_token(6) + "@example.org" : email;
    user.password = "geheim-" + random_token(8);
    boost::json::object body{{"email", user.email}, {"password", user.password}, {"create", true}};
    if (!username.empty()) {
        body["username"] = username;
    }
    HttpAnswer answer = http().post_with_key("/v1/auth/email", body);
    if (answer.status != 200) {
        throw std::runtime_error("sign-up failed: " + answer.body);
    }
    user.token = std::string(answer.json.at("token").as_string());
    user.refresh_token = std::string(answer.json.at("refresh_token").as_string());
    // The id and the username come from the token, which also reveals a username the server
    // generated.
    boost::json::object claims = token_claims(user.token);
    user.id = std::string(claims.at("sub").as_string());
    user.username = std::string(claims.at("usn").as_string());
    return user;
}

void BackendTest::SetUp() {
    if (TestDatabase::available(GetParam())) {
        return;
    }
    // CI always provides the cluster: a missing one there is a fault, not a reason to skip.
    if (std::getenv("CI") != nullptr) {
        FAIL() << "TOLVANI_TEST_POSTGRES is not set";
    }
    GTEST_SKIP() << "TOLVANI_TEST_POSTGRES is not set; scripts/test.sh provides it";
}

void DatabaseTest::SetUp() {
    BackendTest::SetUp();
    // GTEST_SKIP and FAIL return only from the base SetUp, so the outcome must be checked here.
    if (IsSkipped() || HasFatalFailure()) {
        return;
    }
    test_database_ = std::make_unique<TestDatabase>(GetParam(), folder_.path());
    database_ = std::make_unique<Database>(test_database_->url(), 2);
    apply_migrations(*database_);
}

void ServerTest::SetUp() {
    BackendTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) {
        return;
    }
    // The lambdas call the virtual hooks. SetUp runs on the complete object, so the overrides of a
    // derived fixture take effect.
    server_ = std::make_unique<TestServer>(
        GetParam(), [this](Config& config) { adjust(config); },
        [this](RpcCalls& calls, Database& database) { prepare(calls, database); });
}

std::string backend_test_name(const ::testing::TestParamInfo<Backend>& info) {
    return backend_name(info.param);
}

std::string text(const boost::json::value& value) {
    return value.is_string() ? std::string(value.get_string()) : std::string("<not text>");
}

boost::json::object token_claims(const std::string& token) {
    // In "h.p.s" the dots are at 1 and 3, so the payload is substr(2, 1), "p". A payload that does
    // not decode gives an empty object.
    std::size_t first = token.find('.');
    std::size_t second = token.find('.', first + 1);
    std::optional<std::string> payload =
        base64_decode(token.substr(first + 1, second - first - 1), Base64::kUrlSafeUnpadded);
    return boost::json::parse(payload.value_or("{}")).as_object();
}

}  // namespace tolvani::testing
