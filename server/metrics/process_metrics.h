#pragma once

#include <prometheus/collectable.h>
#include <prometheus/metric_family.h>

#include <vector>

namespace tolvani {

// The process's own figures under the names every Prometheus client library gives them
// (process_cpu_seconds_total, process_resident_memory_bytes, process_open_fds, process_max_fds,
// process_start_time_seconds), read from /proc at each scrape but the start time, read once. Linux only.
class ProcessMetrics : public prometheus::Collectable {
  public:
    ProcessMetrics();

    std::vector<prometheus::MetricFamily> Collect() const override;

  private:
    double start_time_seconds_;
};

}  // namespace tolvani
