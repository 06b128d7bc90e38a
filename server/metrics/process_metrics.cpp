#include "metrics/process_metrics.h"

#include <sys/resource.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <sstream>
#include <string>

namespace tolvani {
namespace {

// The fields of /proc/self/stat that the metrics take, in clock ticks and pages.
struct ProcessStat {
    double cpu_ticks = 0;    // user and system time
    double start_ticks = 0;  // since boot
    double resident_pages = 0;
};

// The fields after the command name, which is in parentheses and may hold spaces itself.
ProcessStat read_stat() {
    std::ifstream file("/proc/self/stat");
    std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    std::istringstream fields(text.substr(text.rfind(')') + 2));
    // Field 3 (state) is the first here; utime and stime are 14 and 15, starttime 22, rss 24.
    constexpr int kUtime = 14 - 3;
    constexpr int kStarttime = 22 - 3;
    constexpr int kRss = 24 - 3;
    ProcessStat stat;
    std::string field;
    for (int index = 0; index <= kRss && fields >> field; ++index) {
        if (index == kUtime || index == kUtime + 1) {
            stat.cpu_ticks += std::stod(field);
        } else if (index == kStarttime) {
            stat.start_ticks = std::stod(field);
        } else if (index == kRss) {
            stat.resident_pages = std::stod(field);
        }
    }
    return stat;
}

// When the machine booted, in seconds since the Unix epoch: "btime" of /proc/stat.
double boot_time() {
    std::ifstream file("/proc/stat");
    std::string key;
    double value = 0;
    while (file >> key) {
        if (key == "btime" && file >> value) {
            return value;
        }
        file.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
    }
    return 0;
}

double open_descriptors() {
    std::error_code error;
    auto entries = std::filesystem::directory_iterator("/proc/self/fd", error);
    // Less the one the listing itself holds open.
    return error ? 0 : static_cast<double>(std::distance(begin(entries), end(entries))) - 1;
}

double descriptor_limit() {
    rlimit limit{};
    getrlimit(RLIMIT_NOFILE, &limit);
    return static_cast<double>(limit.rlim_cur);
}

prometheus::MetricFamily family(const char* name, const char* help, prometheus::MetricType type,
                                double value) {
    prometheus::ClientMetric metric;
    if (type == prometheus::MetricType::Counter) {
        metric.counter.value = value;
    } else {
        metric.gauge.value = value;
    }
    return {name, help, type, {metric}};
}

double clock_ticks_per_second() {
    return static_cast<double>(sysconf(_SC_CLK_TCK));
}

}  // namespace

ProcessMetrics::ProcessMetrics()
    : start_time_seconds_(boot_time() + read_stat().start_ticks / clock_ticks_per_second()) {}

std::vector<prometheus::MetricFamily> ProcessMetrics::Collect() const {
    using prometheus::MetricType;
    const double ticks = clock_ticks_per_second();
    const double page_bytes = static_cast<double>(sysconf(_SC_PAGESIZE));
    const ProcessStat stat = read_stat();
    return {
        family("process_cpu_seconds_total", "User and system CPU time spent in seconds", MetricType::Counter,
               stat.cpu_ticks / ticks),
        family("process_resident_memory_bytes", "Resident memory size in bytes", MetricType::Gauge,
               stat.resident_pages * page_bytes),
        family("process_open_fds", "Number of open file descriptors", MetricType::Gauge, open_descriptors()),
        family("process_max_fds", "Maximum number of open file descriptors", MetricType::Gauge,
               descriptor_limit()),
        family("process_start_time_seconds", "Start time of the process since the Unix epoch in seconds",
               MetricType::Gauge, start_time_seconds_),
    };
}

}  // namespace tolvani
