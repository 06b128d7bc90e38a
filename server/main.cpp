
/*
 * Runs either the backup command or the server. For the server it reads the configuration, sets up
 * logging, logs the version and any retired options, then blocks until a signal ends the run. Exit
 * status 2 means the configuration was rejected, 1 that log setup or the server failed. Errors
 * before logging is set up go to stderr.
 */
#include <iostream>
#include <string_view>

#include "backup_command.h"
#include "core/config.h"
#include "core/log.h"
#include "core/version.h"
#include "server.h"

int main(int argc, char** argv) {
    if (argc > 1 && std::string_view(argv[1]) == "backup") {
        // Shifts the arguments by one, so the command finds "backup" where a program name would
        // stand.
        return tolvani::run_backup_command(argc - 1, argv + 1);
    }
    std::optional<tolvani::Config> config;
    try {
        config = tolvani::parse_config(argc, argv);
    } catch (const std::exception& error) {
        std::cerr << "tolvani-server: " << error.what() << "\n";
        return 2;
    }
    // No configuration and no exception means there is nothing to run, which counts as success.
    if (!config) {
        return 0;
    }
    spdlog::set_level(config->log_level);
    try {
        tolvani::log::configure_output(config->log_format, config->log_file);
    } catch (const std::exception& error) {
        std::cerr << "tolvani-server: " << error.what() << "\n";
        return 1;
    }
    tolvani::log::with_fields(tolvani::log::server(), spdlog::level::info,
                              {{"version", tolvani::kVersion}, {"commit", tolvani::kCommit}}, "{} starting",
                              tolvani::version_line("tolvani-server"));
    for (const std::string& name : config->retired_options_given) {
        tolvani::log::server().warn(
            "option {} is retired and does nothing: each match has its own time per turn", name);
    }
    try {
        tolvani::Server server(*config);
        server.start();
        server.run_until_signalled();
    } catch (const std::exception& error) {
        tolvani::log::server().critical("cannot run: {}", error.what());
        return 1;
    }
    return 0;
}
