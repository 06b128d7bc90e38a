#include "metrics/request_metrics.h"

#include <prometheus/counter.h>

namespace tolvani {
namespace {

// Every HTTP status is below this.
constexpr unsigned kStatusRange = 600;
const RouteLabels kUnmatched{"*", "unmatched"};

// From a fast read to the slowest answers the protocol allows before a client gives up.
const prometheus::Histogram::BucketBoundaries kLatencyBuckets = {
    0.0005, 0.001, 0.0025, 0.005, 0.01, 0.025, 0.05, 0.1, 0.25, 0.5, 1, 2.5, 5, 10};

}  // namespace

RequestMetrics::RequestMetrics(prometheus::Registry& registry, const std::vector<RouteLabels>& routes)
    : requests_(prometheus::BuildCounter()
                    .Name("tolvani_http_requests_total")
                    .Help("HTTP requests answered, by method, route pattern and status")
                    .Register(registry)),
      latency_(prometheus::BuildHistogram()
                   .Name("tolvani_http_request_duration_seconds")
                   .Help("Time from a request read to its answer ready, by method and route pattern")
                   .Register(registry)) {
    for (const RouteLabels& route : routes) {
        add(route);
    }
    add(kUnmatched);
}

void RequestMetrics::add(const RouteLabels& labels) {
    prometheus::Labels route{{"method", labels.method}, {"route", labels.pattern}};
    routes_.push_back(
        {CountersByCode(requests_, route, "status", kStatusRange), latency_.Add(route, kLatencyBuckets)});
}

void RequestMetrics::observe(std::size_t route, unsigned status, std::chrono::steady_clock::duration took) {
    Route& counted = route < routes_.size() - 1 ? routes_[route] : routes_.back();
    counted.statuses.count(status);
    counted.latency.Observe(std::chrono::duration<double>(took).count());
}

}  // namespace tolvani
