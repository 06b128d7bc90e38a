#pragma once

#include <chrono>
#include <map>
#include <vector>

namespace tolvani {

// The sequence numbers of the bus's deliveries that a node has handled lately, so that it hands none
// to its sockets twice while it catches up after a reconnect. Numbers are drawn in order but their
// transactions may commit out of order; one that has not come `look_back` after a larger one did is
// taken as never coming (its statement failed).
class SeenDeliveries {
  public:
    using Clock = std::chrono::steady_clock;

    explicit SeenDeliveries(Clock::duration look_back) : look_back_(look_back) {}

    // Whether `seq` is new, recording it.
    bool add(long long seq, Clock::time_point now = Clock::now());
    // Every number up to here has been handled or given up.
    long long floor() const { return floor_; }
    // The highest number handled, or the floor.
    long long highest() const;
    // The numbers between the floor and the highest that have not come (yet): with those above the
    // highest, what a catch-up reads.
    std::vector<long long> missing() const;
    // Forgets everything: the log starts again above `floor` (it was emptied, or this node just began).
    void restart_at(long long floor);

  private:
    void forget_older_than(Clock::time_point limit);

    Clock::duration look_back_;
    long long floor_ = 0;
    std::map<long long, Clock::time_point> seen_;  // above floor_
};

}  // namespace tolvani
