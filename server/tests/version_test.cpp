// Which build runs: --version of both programs and tolvani_build_info on the metrics listener agree.
#include <gtest/gtest.h>

#include <regex>

#include "support/command_line.h"
#include "support/prometheus_text.h"
#include "support/test_server.h"

namespace tolvani::testing {
namespace {

// Both fields stay empty when the output does not have the expected form.
struct Build {
    std::string version;
    std::string commit;
};

// Reads "PROGRAM 1.2.3 (commit 0123456789ab)" from `--version`, which must end with exit status 0.
Build build_of(const std::string& binary, const std::string& program) {
    CommandResult answer = run_command(binary + " --version");
    EXPECT_EQ(answer.status, 0) << answer.output;
    // regex_match has to cover the whole output, so extra lines or a missing final newline fail.
    // The program name goes into the pattern unescaped and must hold no regex characters.
    const std::regex line(program + R"( (\d+\.\d+\.\d+) \(commit ([0-9a-f]{12}|unknown)\)\n)");
    std::smatch parts;
    EXPECT_TRUE(std::regex_match(answer.output, parts, line)) << answer.output;
    // EXPECT_TRUE does not end the function, so a failed match gets here with no parts to index.
    return parts.empty() ? Build{} : Build{parts[1], parts[2]};
}

TEST(Version, BothProgramsNameTheSameBuild) {
    Build server = build_of(TOLVANI_SERVER_BINARY, "tolvani-server");
    Build verify = build_of(TOLVANI_VERIFY_BINARY, "tolvani-verify");
    EXPECT_EQ(server.version, verify.version);
    EXPECT_EQ(server.commit, verify.commit);
}

TEST(Version, TheMetricsListenerNamesTheRunningBuild) {
    Build build = build_of(TOLVANI_SERVER_BINARY, "tolvani-server");
    // Port 0 lets the system pick a free port, which metrics_port() then reports.
    TestServer server(Backend::kSqlite, [](Config& config) { config.metrics_listen = {"127.0.0.1", 0}; });
    HttpAnswer answer = HttpClient(server.server().metrics_port()).get("/metrics", "");
    ASSERT_EQ(answer.status, 200u) << answer.body;
    // The sample is looked up by the labels the binary printed, so a different version or commit
    // in the running server fails here.
    EXPECT_EQ(PrometheusText(answer.body)
                  .value("tolvani_build_info", {{"version", build.version}, {"commit", build.commit}}),
              1)
        << answer.body;
}

}  // namespace
}  // namespace tolvani::testing
