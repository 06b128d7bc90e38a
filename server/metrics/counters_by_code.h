#pragma once

#include <prometheus/counter.h>
#include <prometheus/family.h>

#include <atomic>
#include <memory>
#include <string>

namespace tolvani {

// One counter per code of a small range (HTTP statuses, status codes of the protocol), each made on
// first use and from then on reached without a lookup: counting takes one atomic load and one atomic
// add. Thread-safe.
class CountersByCode {
  public:
    // Codes below `range` are cached; `labels` are the other labels of every counter.
    CountersByCode(prometheus::Family<prometheus::Counter>& family, prometheus::Labels labels,
                   std::string code_label, unsigned range);

    void count(unsigned code);

  private:
    prometheus::Counter& resolve(unsigned code);

    prometheus::Family<prometheus::Counter>& family_;
    const prometheus::Labels labels_;
    const std::string code_label_;
    const unsigned range_;
    std::unique_ptr<std::atomic<prometheus::Counter*>[]> counters_;
};

}  // namespace tolvani
