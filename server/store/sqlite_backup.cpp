#include "store/sqlite_backup.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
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

void sync_folder(const fs::path& folder) {
    int descriptor = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    bool synced = descriptor >= 0 && ::fsync(descriptor) == 0;
    if (descriptor >= 0) {
        ::close(descriptor);
    }
    if (!synced) {
        throw std::runtime_error("cannot write " + folder.string() + " to disk");
    }
}

// The copy holds what the data folder holds (accounts, password hashes, chats), and the folder it is
// written to may be open to others. So the partial copy gets a name nobody can plant a file or link
// at beforehand, is created exclusively without following links, is readable by its owner only, and
// the finished file is checked to be the very file created here before it counts as the backup.
class PartialFile {
  public:
    explicit PartialFile(const fs::path& target) {
        fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
        std::string name = (folder / ("." + target.filename().string() + ".partial-XXXXXX")).string();
        descriptor_ = ::mkostemp(name.data(), O_CLOEXEC | O_NOFOLLOW);
        if (descriptor_ < 0) {
            throw std::runtime_error("cannot write " + target.string() + ": " + std::strerror(errno));
        }
        path_ = name;
    }
    ~PartialFile() {
        ::close(descriptor_);
        if (!renamed_) {
            std::error_code ignored;
            fs::remove(path_, ignored);
        }
    }
    PartialFile(const PartialFile&) = delete;
    PartialFile& operator=(const PartialFile&) = delete;

    const fs::path& path() const { return path_; }

    void sync() const {
        if (::fsync(descriptor_) != 0) {
            throw std::runtime_error("cannot write " + path_.string() + " to disk");
        }
    }

    // Renames the copy over `target` and checks that what is there now is this file, owned by this
    // process's user and readable by nobody else.
    void rename_to(const fs::path& target) {
        std::error_code error;
        fs::rename(path_, target, error);
        if (error) {
            throw std::runtime_error("cannot write " + target.string() + ": " + error.message());
        }
        renamed_ = true;
        struct stat created {};
        struct stat finished {};
        bool same = ::fstat(descriptor_, &created) == 0 && ::lstat(target.c_str(), &finished) == 0 &&
                    created.st_dev == finished.st_dev && created.st_ino == finished.st_ino;
        if (!same || !S_ISREG(finished.st_mode) || finished.st_uid != ::geteuid() ||
            (finished.st_mode & 07777) != (S_IRUSR | S_IWUSR)) {
            throw std::runtime_error(target.string() +
                                     " is not the file this backup wrote (replaced, or another owner or "
                                     "mode): do not use it");
        }
    }

  private:
    fs::path path_;
    int descriptor_ = -1;
    bool renamed_ = false;
};

// Renaming over the database or its write-ahead log or shared-memory index would corrupt it, whatever
// path names them.
void refuse_live_database_files(const fs::path& source, const fs::path& target) {
    std::error_code error;
    fs::path target_path = fs::weakly_canonical(target, error);
    for (const char* suffix : {"", "-wal", "-shm"}) {
        fs::path live = source;
        live += suffix;
        std::error_code ignored;
        if (fs::equivalent(live, target, ignored) ||
            (!error && fs::weakly_canonical(live, ignored) == target_path)) {
            throw std::runtime_error("the backup would overwrite the database itself (" + live.string() +
                                     ")");
        }
    }
}

}  // namespace

BackupResult backup_sqlite(const fs::path& source, const fs::path& target) {
    refuse_live_database_files(source, target);
    if (fs::is_directory(target)) {
        throw std::runtime_error("cannot write " + target.string() + ": it is a folder; name a file");
    }
    Connection from = open_source(source);
    PartialFile partial(target);
    BackupResult result;
    {
        Connection to = open(partial.path(), SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOFOLLOW);
        // The rollback journal stays in memory: no second file beside the copy for a planted link to
        // redirect; a copy cut short is removed anyway.
        execute(to.get(), "PRAGMA journal_mode=MEMORY");
        result.pages = copy_pages(from.get(), to.get());
    }
    partial.sync();
    partial.rename_to(target);
    sync_folder(target.has_parent_path() ? target.parent_path() : fs::path("."));
    result.bytes = fs::file_size(target);
    return result;
}

}  // namespace tolvani
