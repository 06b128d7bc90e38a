#pragma once

#include <soci/soci.h>

#include <string>
#include <vector>

namespace tolvani {

// Failed sign-ins counted per key in fixed windows. Stored, so that every node on one database counts
// the same failures.
class SignInFailureRepository {
  public:
    explicit SignInFailureRepository(soci::session& session) : session_(session) {}

    // The failures of `key` in the window that started at or after `window_start`.
    int count(const std::string& key, long long window_start);
    // Counts one failure; a key whose window started before `window_start` starts a new one at `now`.
    void add(const std::string& key, long long window_start, long long now);
    void clear(const std::string& key);
    void remove_older_than(long long window_start);

  private:
    soci::session& session_;
};

}  // namespace tolvani
