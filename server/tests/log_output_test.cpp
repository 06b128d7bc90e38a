// The log as an operator's tools take it: both formats keep one entry a line, JSON lines carry their
// fields, and a log file moved away by logrotate is followed by a new one on SIGHUP.
#include <gtest/gtest.h>
#include <signal.h>
#include <spdlog/sinks/ostream_sink.h>

#include <algorithm>
#include <boost/json.hpp>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "core/log.h"
#include "support/eventually.h"
#include "support/test_database.h"
#include "support/test_server.h"
#include "testing/http_client.h"
#include "testing/server_process.h"

namespace tolvani::testing {
namespace {

namespace bj = boost::json;

// Reads back what a logger or a whole server process wrote and checks it line by line. The format
// tests log through a logger in memory; the others start a server, send it requests or disturb its
// database or log file, and then search the file. Where a test needs the finished log, the
// ServerProcess sits in a block of its own, so that it is gone before the file is read; tests that
// poll a running server use eventually. A file that does not exist reads as empty text here, which
// lets such polling begin early.
std::string file_text(const std::filesystem::path& path) {
    std::ifstream file(path);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// The newline that ends the last entry adds no empty line: "a\nb\n" gives two lines. The number of
// lines is therefore the number of entries.
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);) {
        lines.push_back(line);
    }
    return lines;
}

// What one line logged with the fields of a failed push, in `format`, comes out as.
std::string logged(log::Format format, const std::string& message) {
    // A logger of its own, writing to memory: its name "database" is what the JSON line shows as
    // the area. The message goes in as an argument to "{}", so braces in it are not taken for a
    // format.
    std::ostringstream output;
    auto sink = std::make_shared<spdlog::sinks::ostream_sink_st>(output);
    sink->set_formatter(log::make_formatter(format));
    spdlog::logger logger("database", sink);
    log::with_fields(logger, spdlog::level::err, {{"user_id", "u-17"}, {"status", 503}}, "{}", message);
    return output.str();
}

// A database's error text, as PostgreSQL gives it.
constexpr const char* kMultiLineError = "ERROR:  relation \"x\" does not exist\nLINE 1: SELECT 1 FROM x\n";

TEST(LogFormat, AMultiLineMessageIsOneEntryInBothFormats) {
    for (log::Format format : {log::Format::kPlain, log::Format::kJson}) {
        std::vector<std::string> lines = lines_of(logged(format, kMultiLineError));
        ASSERT_EQ(lines.size(), 1u) << logged(format, kMultiLineError);
        EXPECT_NE(lines[0].find("does not exist"), std::string::npos) << lines[0];
        EXPECT_NE(lines[0].find("SELECT 1 FROM x"), std::string::npos) << lines[0];
    }
    // The raw string looks for a backslash followed by an n: the plain format writes the break out
    // as two characters instead of dropping it.
    EXPECT_NE(logged(log::Format::kPlain, kMultiLineError).find(R"(exist\nLINE 1)"), std::string::npos);
}

TEST(LogFormat, AJsonLineCarriesItsFieldsApartFromTheText) {
    bj::object line = bj::parse(logged(log::Format::kJson, kMultiLineError)).as_object();
    // Parsing turns the escape back into a real line break inside the message. The break at the
    // very end of the input is gone, so the text ends in "x".
    EXPECT_EQ(line["message"], "ERROR:  relation \"x\" does not exist\nLINE 1: SELECT 1 FROM x");
    EXPECT_EQ(line["level"], "error");
    EXPECT_EQ(line["area"], "database");
    EXPECT_EQ(line["user_id"], "u-17");
    EXPECT_EQ(line["status"], 503);
    // The whole value must match: a UTC time with exactly six digits of a second's fraction.
    EXPECT_TRUE(std::regex_match(std::string(line["time"].as_string()),
                                 std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{6}Z)")))
        << line["time"];
    // The plain format keeps its values in the text only.
    EXPECT_EQ(logged(log::Format::kPlain, "x").find("u-17"), std::string::npos);
}

// Parsing is part of the check: a line that is not a JSON object throws and fails the test, so
// stray plain text in the output is noticed too.
TEST(LogFormat, EveryLineOfAServerInJsonIsAnObjectAndTheFirstNamesTheBuild) {
    TempFolder folder;
    const std::filesystem::path log_file = folder.path() / "server.log";
    {
        ServerProcess server(folder.path() / "data", {"--log-format", "json", "--log-level", "info"}, 0,
                             log_file);
    }
    std::vector<std::string> lines = lines_of(file_text(log_file));
    // At least two lines, so that the loop has entries besides the first, which is looked at on
    // its own below.
    ASSERT_GE(lines.size(), 2u) << file_text(log_file);
    for (const std::string& text : lines) {
        bj::object line = bj::parse(text).as_object();
        for (const char* key : {"time", "level", "area", "message"}) {
            EXPECT_TRUE(line.contains(key)) << key << " in " << text;
        }
    }
    bj::object first = bj::parse(lines.front()).as_object();
    EXPECT_EQ(first["area"], "server");
    EXPECT_TRUE(first["version"].is_string()) << lines.front();
    EXPECT_TRUE(first["commit"].is_string()) << lines.front();
}

// Before, libpq wrote "NOTICE: relation "schema_migrations" already exists" raw to standard error at
// every start after the first.
TEST(LogFormat, PostgresNoticesBecomeDatabaseEntries) {
    // The notices come from PostgreSQL, so without a test database there is nothing to check.
    if (!TestDatabase::available(Backend::kPostgres)) {
        GTEST_SKIP() << "needs TOLVANI_TEST_POSTGRES";
    }
    TempFolder folder;
    TestDatabase database(Backend::kPostgres, folder.path());
    const std::filesystem::path log_file = folder.path() / "server.log";
    // Both starts use the same database, and the second finds the tables that the first one made.
    // That is what brings out the notice.
    for (int start = 0; start < 2; ++start) {
        ServerProcess server(folder.path() / "data",
                             {"--database", database.url(), "--log-format", "json", "--log-level", "debug",
                              "--presence-heartbeat", "1"},
                             0, log_file);
    }
    bool notice_logged = false;
    for (const std::string& text : lines_of(file_text(log_file))) {
        bj::object line = bj::parse(text).as_object();
        // Once found it stays found; the entry may be anywhere among the lines.
        notice_logged =
            notice_logged || (line["area"] == "database" &&
                              line["message"].as_string().find("already exists") != bj::string::npos);
    }
    EXPECT_TRUE(notice_logged) << file_text(log_file);
}

// Throws when a line is not a JSON object, which fails the test that asked.
std::vector<bj::object> json_lines_of(const std::filesystem::path& log_file) {
    std::vector<bj::object> lines;
    for (const std::string& text : lines_of(file_text(log_file))) {
        lines.push_back(bj::parse(text).as_object());
    }
    return lines;
}

// The area must match exactly, the message only has to contain the text. Both keys must be there,
// as at() throws for a missing one.
bool says(const bj::object& line, std::string_view area, std::string_view text) {
    return line.at("area").as_string() == area &&
           line.at("message").as_string().find(text) != bj::string::npos;
}

// Before, every pooled connection and the bus logged each failed reconnect: some nine lines a second.
TEST(LogFormat, ADatabaseOutageIsALineWhenItBeginsAndOneWithItsCountWhenItEnds) {
    if (!TestDatabase::available(Backend::kPostgres)) {
        GTEST_SKIP() << "needs TOLVANI_TEST_POSTGRES";
    }
    TempFolder folder;
    TestDatabase database(Backend::kPostgres, folder.path());
    const std::filesystem::path log_file = folder.path() / "server.log";
    // Counts the line that begins an outage and the repeated ones alike, since "is out of reach"
    // and "still out of reach" both contain the text.
    auto database_failures = [&] {
        auto lines = json_lines_of(log_file);
        return std::count_if(lines.begin(), lines.end(),
                             [](const bj::object& line) { return says(line, "database", "out of reach"); });
    };
    // Presence reaches the database on its own heartbeat, set to one second below, so its entry
    // has to be waited for separately from those that the /readyz requests cause.
    auto presence_failed = [&] {
        auto lines = json_lines_of(log_file);
        return std::any_of(lines.begin(), lines.end(),
                           [](const bj::object& line) { return says(line, "presence", "out of reach"); });
    };
    {
        ServerProcess server(folder.path() / "data",
                             {"--database", database.url(), "--log-format", "json", "--log-level", "debug",
                              "--presence-heartbeat", "1"},
                             0, log_file);
        HttpClient http(server.port());
        // Only after the server is up, so that the log shows a working database being lost and not
        // a failed start.
        database.set_reachable(false);
        // Each look of /readyz at the database fails once more.
        ASSERT_TRUE(eventually([&] {
            http.get("/readyz", "");
            return database_failures() >= 4 && presence_failed();
        })) << file_text(log_file);
        database.set_reachable(true);
        // The server has to see the database return before the block ends, or there would be no
        // closing entry to check.
        ASSERT_TRUE(eventually([&] { return http.get("/readyz", "").status == 200; }));
    }
    std::vector<bj::object> lines = json_lines_of(log_file);
    std::vector<bj::object> began, ended, still;
    // Sorts the database's entries into the one that begins the outage, the repeats and the one
    // that ends it.
    for (const bj::object& line : lines) {
        if (says(line, "database", "is out of reach")) {
            began.push_back(line);
        } else if (says(line, "database", "still out of reach")) {
            still.push_back(line);
        } else if (says(line, "database", "reachable again")) {
            ended.push_back(line);
        }
        // The bus and presence may each warn with their own "is out of reach" line. Anything else
        // from these three areas has to stay at debug or info, the repeats included.
        const bool about_connections =
            line.at("area") == "database" || line.at("area") == "bus" || line.at("area") == "presence";
        if (about_connections && line.at("level") != "debug" && line.at("level") != "info") {
            EXPECT_TRUE(says(line, "database", "is out of reach") || says(line, "bus", "is out of reach") ||
                        says(line, "presence", "is out of reach"))
                << "a warning besides the outage's first line: " << bj::serialize(line);
        }
    }
    ASSERT_EQ(began.size(), 1u) << file_text(log_file);
    EXPECT_EQ(began[0].at("level"), "warning");
    ASSERT_EQ(ended.size(), 1u) << file_text(log_file);
    EXPECT_EQ(ended[0].at("level"), "info");
    // The closing entry counts the first failure and every repeat: one opening line and three
    // repeats must give 4.
    EXPECT_EQ(ended[0].at("failures"), static_cast<std::int64_t>(1 + still.size()));
    EXPECT_GT(ended[0].at("outage_ms").as_int64(), 0);
}

// The parameter is the log format, so the same requests and the same expectations run against
// plain text and JSON.
class AccessLog : public ::testing::TestWithParam<log::Format> {};

// Whatever a request carries besides its route must stay out: tokens (also refused ones), passwords,
// query strings.
TEST_P(AccessLog, NamesRouteStatusDurationAndUserButNoTokenPasswordOrQuery) {
    const bool json = GetParam() == log::Format::kJson;
    TempFolder folder;
    const std::filesystem::path log_file = folder.path() / "server.log";
    // Values that are easy to recognise and would not turn up in a log by chance, so finding one
    // means that it leaked.
    const std::string password = "geheim-passwort-4711";
    const std::string query_value = "query-value-0815";
    const std::string forged_token = "forged.token.abcdef";
    // Outside the block, because the log is searched for it after the server has gone.
    std::string token;
    {
        ServerProcess server(folder.path() / "data",
                             {"--access-log", "--log-level", "info", "--log-format", json ? "json" : "plain"},
                             0, log_file);
        HttpClient http(server.port());
        HttpAnswer signed_up = http.post_with_key(
            "/v1/auth/email",
            bj::object{{"email", "anna@example.org"}, {"password", password}, {"create", true}});
        ASSERT_EQ(signed_up.status, 200u) << signed_up.body;
        token = std::string(signed_up.json.at("token").as_string());
        // The same query value goes to a known route and, below, to an unknown one, as the two are
        // logged under different route names.
        EXPECT_EQ(http.get("/v1/account?note=" + query_value, token).status, 200u);
        EXPECT_EQ(http.get("/v1/account", forged_token).status, 401u);
        EXPECT_EQ(http.rpc(token, "list_matches", {}).code, 0);
        EXPECT_EQ(http.get("/nowhere?x=" + query_value, "").status, 404u);
    }
    const std::string text = file_text(log_file);
    // The part after the last dot: "a.b.c" gives "c". Searching for it alone also catches an entry
    // that shortens the token but keeps its end.
    const std::string signature = token.substr(token.rfind('.') + 1);
    for (const std::string& secret : {password, token, signature, query_value, forged_token}) {
        EXPECT_EQ(text.find(secret), std::string::npos) << secret << " in\n" << text;
    }
    struct Expected {
        std::string method, route;
        unsigned status;
        bool signed_in;
    };
    // In the order of the requests above. The RPC appears under its pattern "/v1/rpc/{}", without
    // the method's name, and an unknown path as "unmatched", so no path chosen by the client gets
    // in. Signing up and the refused token count as not signed in.
    const std::vector<Expected> expected = {{"POST", "/v1/auth/email", 200, false},
                                            {"GET", "/v1/account", 200, true},
                                            {"GET", "/v1/account", 401, false},
                                            {"POST", "/v1/rpc/{}", 200, true},
                                            {"GET", "unmatched", 404, false}};
    std::vector<std::string> access_lines;
    for (const std::string& line : lines_of(text)) {
        // The start's own health probes come first.
        const bool probe = line.find("/healthz") != std::string::npos;
        // Both forms pick the entries of the http area; the plain one also asks for the level,
        // which the JSON case checks later on the parsed line.
        if (!probe && line.find(json ? "\"area\":\"http\"" : "[http] [info]") != std::string::npos) {
            access_lines.push_back(line);
        }
    }
    // Must stop the test when it fails, since the loop uses one index for both lists.
    ASSERT_EQ(access_lines.size(), expected.size()) << text;
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(access_lines[i]);
        const Expected& want = expected[i];
        if (!json) {
            // Method, route and status in one piece, such as "GET /v1/account 401", so that values
            // from different places in the line cannot match by accident.
            EXPECT_NE(
                access_lines[i].find(want.method + " " + want.route + " " + std::to_string(want.status)),
                std::string::npos);
            // Expected on every line, also on those of requests without a user.
            EXPECT_NE(access_lines[i].find(" ms user "), std::string::npos);
            continue;
        }
        bj::object line = bj::parse(access_lines[i]).as_object();
        EXPECT_EQ(line.at("level"), "info");
        EXPECT_EQ(line.at("method").as_string(), want.method);
        EXPECT_EQ(line.at("route").as_string(), want.route);
        EXPECT_EQ(line.at("status").as_int64(), want.status);
        EXPECT_GE(line.at("duration_us").as_int64(), 0);
        EXPECT_EQ(line.at("client_address"), "127.0.0.1");
        // Without a signed-in user the key is left out altogether, not written empty.
        EXPECT_EQ(line.contains("user_id"), want.signed_in);
        if (want.signed_in) {
            // The id has to be the one in the token's own "sub" claim.
            EXPECT_EQ(line.at("user_id"), token_claims(token).at("sub"));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(BothFormats, AccessLog, ::testing::Values(log::Format::kPlain, log::Format::kJson),
                         [](const auto& info) {
                             // Ends the test names in the format instead of a number, so a failure
                             // shows at once which one broke.
                             return info.param == log::Format::kJson ? "Json" : "Plain";
                         });

// The counterpart to the tests above: one request is served at the info level without
// --access-log, and no entry of the http area may appear.
TEST(AccessLogOption, WithoutItRequestsAreNoInfoLines) {
    TempFolder folder;
    const std::filesystem::path log_file = folder.path() / "server.log";
    {
        ServerProcess server(folder.path() / "data", {"--log-level", "info"}, 0, log_file);
        EXPECT_EQ(HttpClient(server.port()).get("/healthz", "").status, 200u);
    }
    EXPECT_EQ(file_text(log_file).find("[http]"), std::string::npos) << file_text(log_file);
}

// logrotate moves the file and makes a new one (create), then sends SIGHUP.
TEST(LogFile, SighupOpensTheLogFileAfreshAfterItWasMoved) {
    TempFolder folder;
    const std::filesystem::path log_file = folder.path() / "server.log";
    const std::filesystem::path rotated = folder.path() / "server.log.1";
    // The path goes to the server as an option here, so that the server opens the file itself and
    // can open it again.
    ServerProcess server(folder.path() / "data", {"--log-file", log_file.string(), "--log-level", "info"});
    // The rename below throws when there is no file yet, so the first entry has to be waited for.
    ASSERT_TRUE(eventually([&] { return file_text(log_file).find("starting") != std::string::npos; }));
    // Others may neither read, write nor execute the file; the bits of owner and group are not
    // checked.
    EXPECT_EQ(std::filesystem::status(log_file).permissions() & std::filesystem::perms::others_all,
              std::filesystem::perms::none);

    // An open file follows its rename: until the server opens the path again, its entries go on
    // into the moved file.
    std::filesystem::rename(log_file, rotated);
    server.signal(SIGHUP);
    // The signal is handled some time after it was sent. Until the new file is there, it reads as
    // empty and the wait goes on.
    EXPECT_TRUE(eventually([&] {
        return file_text(log_file).find("log file opened again") != std::string::npos;
    })) << file_text(rotated);
    // The entry belongs in the new file alone, so the server must have changed files before it
    // logs this.
    EXPECT_EQ(file_text(rotated).find("log file opened again"), std::string::npos);
}

}  // namespace
}  // namespace tolvani::testing
