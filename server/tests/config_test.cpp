// Options that decide whether the server starts at all.
#include "core/config.h"

#include <gtest/gtest.h>

#include <fstream>

#include "core/log.h"
#include "support/command_line.h"
#include "support/test_server.h"

namespace tolvani::testing {
namespace {

spdlog::level::level_enum log_level_of(const std::string& name) {
    const char* argv[] = {"tolvani-server", "--log-level", name.c_str()};
    return parse_config(3, argv)->log_level;
}

TEST(LogLevelOption, TakesEveryLevelInAnyCase) {
    const std::vector<std::pair<std::string, spdlog::level::level_enum>> cases = {
        {"info", spdlog::level::info},   {"INFO", spdlog::level::info},         {"Info", spdlog::level::info},
        {"trace", spdlog::level::trace}, {"Debug", spdlog::level::debug},       {"WARN", spdlog::level::warn},
        {"error", spdlog::level::err},   {"Critical", spdlog::level::critical}, {"off", spdlog::level::off},
    };
    for (const auto& [name, level] : cases) {
        EXPECT_EQ(log_level_of(name), level) << name;
    }
    const char* argv[] = {"tolvani-server"};
    EXPECT_EQ(parse_config(1, argv)->log_level, spdlog::level::info);
}

// spdlog reads an unknown name as "off": the server would run, or fail to start, without a word.
TEST(LogLevelOption, AnUnknownLevelStopsTheStartWithExit2AndTheLevels) {
    TempFolder folder;
    for (const char* name : {"verbose", "warning", "err", ""}) {
        CommandResult started = run_command("timeout 20 " TOLVANI_SERVER_BINARY " --port 0 --data-dir '" +
                                            folder.path().string() + "' --log-level '" + name + "'");
        EXPECT_EQ(started.status, 2) << name << "\n" << started.output;
        EXPECT_NE(started.output.find(log::kLevelNames), std::string::npos) << name << "\n" << started.output;
    }
}

// A config file from before each match had its own turn time must not stop a node after the upgrade.
TEST(RetiredOptions, AreAcceptedFromTheCommandLineAndTheConfigFileAndListed) {
    TempFolder folder;
    std::filesystem::path file = folder.path() / "server.conf";
    std::ofstream(file) << "turn-reminder=86400\n";
    std::string file_text = file.string();
    const char* argv[] = {"tolvani-server", "--turn-timeout", "604800", "--config", file_text.c_str()};
    std::optional<Config> config = parse_config(5, argv);
    ASSERT_TRUE(config);
    EXPECT_EQ(config->retired_options_given, (std::vector<std::string>{"turn-timeout", "turn-reminder"}));

    const char* plain[] = {"tolvani-server"};
    EXPECT_TRUE(parse_config(1, plain)->retired_options_given.empty());
}

}  // namespace
}  // namespace tolvani::testing
