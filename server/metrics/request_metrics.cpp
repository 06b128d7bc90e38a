/*
 * Counts answered HTTP requests and their latency per route, and per remote call where a route has
 * calls. The constructor turns the route list into routes_, in the same order and with one extra
 * entry at the end for unmatched requests. observe() then picks an entry by index, refines it by
 * call name and updates a status counter and a histogram. routes_ does not change after
 * construction.
 */
#include "metrics/request_metrics.h"

#include <prometheus/counter.h>

namespace tolvani {
namespace {

// Every HTTP status is below this.
constexpr unsigned kStatusRange = 600;
const RouteLabels kUnmatched{"*", "unmatched", {}};
// Call names from outside the registry share one value, so that they cannot add series.
constexpr const char* kUnknownCall = "unknown";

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
    // Must come last: observe() takes the final entry for requests without a route, and relies on
    // there being at least one.
    add(kUnmatched);
}

RequestMetrics::Series RequestMetrics::series(const prometheus::Labels& labels) {
    // The status labels the counters only; a latency histogram per status would multiply the
    // bucket series.
    return {CountersByCode(requests_, labels, "status", kStatusRange), latency_.Add(labels, kLatencyBuckets)};
}

void RequestMetrics::add(const RouteLabels& labels) {
    prometheus::Labels route{{"method", labels.method}, {"route", labels.pattern}};
    if (labels.calls.empty()) {
        routes_.emplace_back(series(route));
        return;
    }
    auto with_call = [&route](const std::string& call) {
        prometheus::Labels labelled = route;
        labelled["call"] = call;
        return labelled;
    };
    // The fallback series carries call="unknown" too, so all series of this route have the same
    // label names.
    Route& added = routes_.emplace_back(series(with_call(kUnknownCall)));
    for (const std::string& call : labels.calls) {
        added.calls.emplace(call, series(with_call(call)));
    }
}

void RequestMetrics::observe(std::size_t route, std::string_view call, unsigned status,
                             std::chrono::steady_clock::duration took) {
    // With 3 routes there are 4 entries: indexes 0 to 2 pick their own, 3 and above the last.
    Route& counted = route < routes_.size() - 1 ? routes_[route] : routes_.back();
    auto known = counted.calls.find(call);
    // A route without calls has an empty map, so whatever call is passed ends up in other.
    Series& series = known == counted.calls.end() ? counted.other : known->second;
    series.statuses.count(status);
    // Prometheus durations are in seconds: 20 ms is observed as 0.02 and falls under the 0.025
    // bound.
    series.latency.Observe(std::chrono::duration<double>(took).count());
}

}  // namespace tolvani
