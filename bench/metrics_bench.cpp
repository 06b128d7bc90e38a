// What counting costs on the hot path: answered requests counted into RequestMetrics by several threads
// at once (a status counter and a latency histogram each), and how long a scrape of every route takes.
//   bench_metrics [observations per thread (1000000)]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "metrics/metrics.h"
#include "metrics/request_metrics.h"

using Clock = std::chrono::steady_clock;

namespace {

constexpr std::size_t kRoutes = 40;
const unsigned kStatuses[] = {200, 200, 200, 200, 400, 401, 404, 409, 429, 503};

double nanoseconds_per_observation(tolvani::RequestMetrics& requests, unsigned threads, long per_thread) {
    auto started = Clock::now();
    std::vector<std::thread> workers;
    for (unsigned t = 0; t < threads; ++t) {
        workers.emplace_back([&, t] {
            for (long i = 0; i < per_thread; ++i) {
                requests.observe((t + i) % kRoutes, {}, kStatuses[i % 10],
                                 std::chrono::microseconds(300 + i % 700));
            }
        });
    }
    for (std::thread& worker : workers) {
        worker.join();
    }
    double elapsed = std::chrono::duration<double, std::nano>(Clock::now() - started).count();
    return elapsed / static_cast<double>(per_thread);  // wall time per observation of one thread
}

}  // namespace

int main(int argc, char** argv) {
    long per_thread = argc > 1 ? std::atol(argv[1]) : 1000000;
    tolvani::Metrics metrics;
    std::vector<tolvani::RouteLabels> routes;
    for (std::size_t i = 0; i < kRoutes; ++i) {
        routes.push_back({.method = "GET", .pattern = "/v1/route" + std::to_string(i) + "/{}", .calls = {}});
    }
    tolvani::RequestMetrics requests(metrics.registry(), routes);
    for (unsigned threads : {1u, 4u, 8u}) {
        std::printf("observe, %u threads: %.1f ns per request and thread\n", threads,
                    nanoseconds_per_observation(requests, threads, per_thread));
    }
    auto started = Clock::now();
    std::size_t bytes = metrics.scrape().size();
    std::printf("scrape of %zu routes: %.2f ms, %zu bytes\n", kRoutes,
                std::chrono::duration<double, std::milli>(Clock::now() - started).count(), bytes);
}
