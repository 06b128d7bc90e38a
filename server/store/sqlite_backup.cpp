#include "store/sqlite_backup.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>

namespace tolvani {
namespace fs = std::filesystem;
namespace {

// Pages copied by one step; between steps the source is open to other readers and writers.
constexpr int kPagesPerStep = 1024;
constexpr int kBusyTimeoutMs = 5000;
constexpr int kRetryPauseMs = 20;

using Connection = std::unique_ptr<sqlite3, decltype(&sqlite3_close)>;
using Backup = std::unique_ptr<sqlite3_backup, decltype(&sqlite3_backup_finish)>;

std::runtime_error failure(const std::string& what, sqlite3* connection) {
    return std::runtime_error(what + ": " + sqlite3_errmsg(connection));
}

Connection open(const fs::path& path, int flags) {
    sqlite3* handle = nullptr;
    int rc = sqlite3_open_v2(path.c_str(), &handle, flags, nullptr);
    Connection connection(handle, &sqlite3_close);
    if (rc != SQLITE_OK) {
        throw failure("cannot open " + path.string(), connection.get());
    }
    sqlite3_busy_timeout(connection.get(), kBusyTimeoutMs);
    return connection;
}

void execute(sqlite3* connection, const char* sql) {
    if (sqlite3_exec(connection, sql, nullptr, nullptr, nullptr) != SQLITE_OK) {
        throw failure(std::string("cannot run ") + sql, connection);
    }
}

// Opens the source without creating it: a mistyped path must not leave an empty database behind.
Connection open_source(const fs::path& source) {
    if (!fs::is_regular_file(source)) {
        throw std::runtime_error("no database at " + source.string());
    }
    Connection connection = open(source, SQLITE_OPEN_READWRITE);
    // A read transaction held across the steps fixes the snapshot: writers of the server go on in the
    // write-ahead log meanwhile, and the copy does not start over after each of their commits.
    execute(connection.get(), "BEGIN");
    execute(connection.get(), "SELECT COUNT(*) FROM sqlite_schema");
    return connection;
}

int copy_pages(sqlite3* source, sqlite3* destination) {
    Backup backup(sqlite3_backup_init(destination, "main", source, "main"), &sqlite3_backup_finish);
    if (!backup) {
        throw failure("cannot start the backup", destination);
    }
    for (;;) {
        int rc = sqlite3_backup_step(backup.get(), kPagesPerStep);
        if (rc == SQLITE_DONE) {
            break;
        }
        if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED) {
            sqlite3_sleep(kRetryPauseMs);
        } else if (rc != SQLITE_OK) {
            throw failure("the backup failed", destination);
        }
    }
    int pages = sqlite3_backup_pagecount(backup.get());
    if (sqlite3_backup_finish(backup.release()) != SQLITE_OK) {
        throw failure("the backup failed", destination);
    }
    return pages;
}

void sync(const fs::path& path, int flags) {
    int descriptor = ::open(path.c_str(), flags | O_CLOEXEC);
    bool synced = descriptor >= 0 && ::fsync(descriptor) == 0;
    if (descriptor >= 0) {
        ::close(descriptor);
    }
    if (!synced) {
        throw std::runtime_error("cannot write " + path.string() + " to disk");
    }
}

// The copy holds what the data folder holds (accounts, chats): readable by its owner only, whatever
// the folder it is written to.
void create_owner_only(const fs::path& path) {
    int descriptor = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, S_IRUSR | S_IWUSR);
    bool created = descriptor >= 0 && ::fchmod(descriptor, S_IRUSR | S_IWUSR) == 0;
    if (descriptor >= 0) {
        ::close(descriptor);
    }
    if (!created) {
        throw std::runtime_error("cannot write " + path.string() + ": " + std::strerror(errno));
    }
}

// Removes the partial copy unless it was renamed into place.
class PartialFile {
  public:
    explicit PartialFile(fs::path path) : path_(std::move(path)) {}
    ~PartialFile() {
        std::error_code ignored;
        fs::remove(path_, ignored);
        fs::remove(path_.string() + "-journal", ignored);
    }
    const fs::path& path() const { return path_; }

  private:
    fs::path path_;
};

}  // namespace

BackupResult backup_sqlite(const fs::path& source, const fs::path& target) {
    std::error_code error;
    if (fs::equivalent(source, target, error)) {
        throw std::runtime_error("the backup would overwrite the database itself");
    }
    if (fs::is_directory(target)) {
        throw std::runtime_error("cannot write " + target.string() + ": it is a folder; name a file");
    }
    Connection from = open_source(source);
    fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
    PartialFile partial(folder /
                        ("." + target.filename().string() + ".partial-" + std::to_string(::getpid())));
    BackupResult result;
    create_owner_only(partial.path());
    {
        Connection to = open(partial.path(), SQLITE_OPEN_READWRITE);
        result.pages = copy_pages(from.get(), to.get());
    }
    sync(partial.path(), O_RDONLY);
    fs::rename(partial.path(), target, error);
    if (error) {
        throw std::runtime_error("cannot write " + target.string() + ": " + error.message());
    }
    sync(folder, O_RDONLY | O_DIRECTORY);
    result.bytes = fs::file_size(target);
    return result;
}

}  // namespace tolvani
