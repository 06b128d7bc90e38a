/*
 * Runs the backup subcommand. parse takes --to for itself and hands the remaining arguments to
 * parse_config, whose Config names the database; run_backup_command then copies that database if
 * it is an SQLite file. Bad options and other databases end with status 2, a failed copy with 1,
 * and a finished copy, --help or --version with 0.
 */
#include "backup_command.h"

#include <algorithm>
#include <boost/program_options.hpp>
#include <iostream>
#include <string>
#include <vector>

#include "core/config.h"
#include "store/database.h"
#include "store/sqlite_backup.h"

namespace tolvani {
namespace po = boost::program_options;
namespace {

constexpr int kFailed = 1;
constexpr int kBadUsage = 2;

struct BackupRequest {
    std::string target;
    Config config;
};

// `--to` is the command's own; every other option is the server's (--config, --data-dir, --database).
std::optional<BackupRequest> parse(int argc, const char* const* argv) {
    po::options_description own("tolvani-server backup options");
    own.add_options()("to", po::value<std::string>(), "file the backup is written to");
    // Options unknown here are kept instead of refused, so that parse_config can judge them below;
    // a misspelt option is reported there. The parser skips argv[0].
    po::parsed_options parsed = po::command_line_parser(argc, argv).options(own).allow_unregistered().run();
    po::variables_map values;
    po::store(parsed, values);

    std::vector<std::string> rest = po::collect_unrecognized(parsed.options, po::include_positional);
    // parse_config skips the first element as the program name, so one has to lead. The pointers
    // added below borrow from rest, which must stay unchanged until parse_config returns.
    std::vector<const char*> server_argv = {"tolvani-server"};
    for (const std::string& argument : rest) {
        server_argv.push_back(argument.c_str());
    }
    // Prints only the first half of the help; --help is still in server_argv, so parse_config
    // prints its options next and returns nothing.
    if (std::find(rest.begin(), rest.end(), "--help") != rest.end()) {
        // The server's own options follow, from parse_config: --config, --data-dir and --database choose
        // the database.
        std::cout
            << "usage: tolvani-server backup --to FILE [--config FILE | --data-dir DIR | --database URL]\n\n"
            << own
            << "\nand the server's options, of which config, data-dir and database choose the "
               "database:\n\n";
    }
    std::optional<Config> config = parse_config(static_cast<int>(server_argv.size()), server_argv.data());
    if (!config) {
        return std::nullopt;
    }
    // Checked after parse_config, so that --help and --version work without --to.
    if (!values.count("to") || values["to"].as<std::string>().empty()) {
        throw std::runtime_error("backup needs --to FILE");
    }
    return BackupRequest{values["to"].as<std::string>(), std::move(*config)};
}

}  // namespace

int run_backup_command(int argc, const char* const* argv) {
    std::optional<BackupRequest> request;
    try {
        request = parse(argc, argv);
    } catch (const std::exception& error) {
        std::cerr << "tolvani-server backup: " << error.what() << "\n";
        return kBadUsage;
    }
    // parse gives nothing only when help or the version was printed, which counts as success.
    if (!request) {
        return 0;
    }
    std::optional<std::filesystem::path> source = sqlite_file_of(request->config.database_url());
    if (!source) {
        std::cerr << "tolvani-server backup: copies SQLite databases only; back up PostgreSQL with pg_dump "
                     "and restore it with pg_restore (see man tolvani-server, BACKUP, or "
                     "/usr/share/doc/tolvani-server/operations.md)\n";
        return kBadUsage;
    }
    try {
        BackupResult result = backup_sqlite(*source, request->target);
        std::cout << "backed up " << source->string() << " to " << request->target << " (" << result.pages
                  << " pages, " << result.bytes << " bytes)\n"
                  << "the token signing secret " << request->config.token_secret_path().string()
                  << " is not in it: keep a copy of that file with the backup\n";
    } catch (const std::exception& error) {
        std::cerr << "tolvani-server backup: " << error.what() << "\n";
        return kFailed;
    }
    return 0;
}

}  // namespace tolvani
