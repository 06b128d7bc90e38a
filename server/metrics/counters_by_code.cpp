/*
 * Counts events by numeric code, with an array of atomic pointers as a cache in front of the
 * Prometheus family. A null slot marks a code whose counter has not been cached yet.
 */
#include "metrics/counters_by_code.h"

namespace tolvani {

CountersByCode::CountersByCode(prometheus::Family<prometheus::Counter>& family, prometheus::Labels labels,
                               std::string code_label, unsigned range)
    : family_(family),
      labels_(std::move(labels)),
      code_label_(std::move(code_label)),
      range_(range),
      counters_(std::make_unique<std::atomic<prometheus::Counter*>[]>(range)) {}

void CountersByCode::count(unsigned code) {
    if (code >= range_) {
        // With a range of 600, code 599 has a slot, while 600 goes through the family each time.
        resolve(code).Increment();
        return;
    }
    prometheus::Counter* counter = counters_[code].load(std::memory_order_acquire);
    if (!counter) {
        // Threads that meet here get the same counter from the family, so either store is right.
        counter = &resolve(code);
        // The release pairs with the acquire above, so a thread that sees the pointer also sees
        // the finished counter.
        counters_[code].store(counter, std::memory_order_release);
    }
    counter->Increment();
}

prometheus::Counter& CountersByCode::resolve(unsigned code) {
    prometheus::Labels labels = labels_;
    labels[code_label_] = std::to_string(code);
    return family_.Add(labels);
}

}  // namespace tolvani
