#pragma once

#include <cstdint>
#include <filesystem>

namespace tolvani {

struct BackupResult {
    std::uintmax_t bytes = 0;
    int pages = 0;
};

// Copies the SQLite database at `source` to `target` through SQLite's backup API while servers keep
// using it: one snapshot, read in steps, written beside `target` and renamed over it once it is on
// disk, so that `target` is never a partial copy. The partial copy is created exclusively under an
// unpredictable name and owner-only. Throws std::runtime_error with a text for the operator (no
// database there, target not writable, target is the database or its -wal or -shm file).
BackupResult backup_sqlite(const std::filesystem::path& source, const std::filesystem::path& target);

}  // namespace tolvani
