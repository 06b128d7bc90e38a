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

    // Counts one failure and gives the key's failures in its window; a key whose window started before
    // `window_start` starts a new one at `now`.
    int add(const std::string& key, long long window_start, long long now);
    // The key's count in its window, 0 when it has none.
    int count(const std::string& key);
    // Takes one failure back.
    void take_back(const std::string& key);
    void clear(const std::string& key);
    void remove_older_than(long long window_start);

  private:
    soci::session& session_;
};

}  // namespace tolvani
