#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "core/config.h"
#include "server.h"
#include "support/test_database.h"
#include "testing/http_client.h"

namespace tolvani::testing {

// A folder under the system's temporary folder, removed with everything in it at the end.
class TempFolder {
  public:
    TempFolder();
    ~TempFolder();
    const std::filesystem::path& path() const { return path_; }

  private:
    std::filesystem::path path_;
};

struct TestUser {
    std::string id;
    std::string username;
    std::string email;
    std::string password;
    std::string token;
    std::string refresh_token;
};

// A real server in this process on a free loopback port, over a fresh database. `adjust` may change
// the configuration; `prepare` adds remote calls to each server started.
class TestServer {
  public:
    using Adjust = std::function<void(Config&)>;
    using Prepare = Server::ExtraCalls;

    explicit TestServer(Backend backend, Adjust adjust = {}, Prepare prepare = {});
    ~TestServer();

    void stop();
    // Stops and starts again on the same database and data folder, as after a crash or an update.
    void restart();

    Server& server() { return *server_; }
    const Config& config() const { return config_; }
    HttpClient http() const { return HttpClient(port_); }
    std::uint16_t port() const { return port_; }
    TestDatabase& database() { return database_; }

    // Registers a new account, by default with a unique e-mail address; the username is generated
    // when empty.
    TestUser sign_up(const std::string& username = "", const std::string& email = "");

  private:
    void start();

    TempFolder folder_;
    TestDatabase database_;
    Config config_;
    Prepare prepare_;
    std::unique_ptr<Server> server_;
    std::uint16_t port_ = 0;
};

// Base of tests that run once over SQLite and once over PostgreSQL.
class BackendTest : public ::testing::TestWithParam<Backend> {
  protected:
    void SetUp() override;
};

// Base of repository tests: a migrated database of its own per test on each backend, without a server.
class DatabaseTest : public BackendTest {
  protected:
    void SetUp() override;

    TempFolder folder_;
    std::unique_ptr<TestDatabase> test_database_;
    std::unique_ptr<Database> database_;
};

// Base of API tests: a fresh server per test on each database. Override `adjust` or `prepare` to
// configure it or register remote calls.
class ServerTest : public BackendTest {
  protected:
    void SetUp() override;
    virtual void adjust(Config&) {}
    virtual void prepare(RpcCalls&, Database&) {}

    std::unique_ptr<TestServer> server_;
};

std::string backend_test_name(const ::testing::TestParamInfo<Backend>& info);

// The text of a JSON value, or "<not text>", for comparisons in expectations.
std::string text(const boost::json::value& value);

// The claims of a token, read without verifying it, as the app does.
boost::json::object token_claims(const std::string& token);

}  // namespace tolvani::testing

#define TOLVANI_ON_EVERY_BACKEND(suite)                                                                  \
    INSTANTIATE_TEST_SUITE_P(                                                                            \
        Backends, suite,                                                                                 \
        ::testing::Values(::tolvani::testing::Backend::kSqlite, ::tolvani::testing::Backend::kPostgres), \
        ::tolvani::testing::backend_test_name)
