#pragma once

#include <prometheus/histogram.h>
#include <prometheus/registry.h>

#include <chrono>
#include <cstddef>
#include <deque>
#include <string>
#include <vector>

#include "metrics/counters_by_code.h"

namespace tolvani {

// A route as its requests are labelled: by pattern ("/v1/friends/{}"), never by the path with its ids,
// so that the number of series stays that of the routes.
struct RouteLabels {
    std::string method;
    std::string pattern;
};

// Answered HTTP requests by route and status, and their latency by route. The routes are known once the
// server is built, so every series is resolved then or at its first use; counting a request looks
// nothing up.
class RequestMetrics {
  public:
    // `routes` by the index the router gives each; requests that matched none count as one route.
    RequestMetrics(prometheus::Registry& registry, const std::vector<RouteLabels>& routes);

    // `route` is an index into the routes given, or any other value for a request that matched none.
    void observe(std::size_t route, unsigned status, std::chrono::steady_clock::duration took);

  private:
    struct Route {
        CountersByCode statuses;
        prometheus::Histogram& latency;
    };
    void add(const RouteLabels& labels);

    prometheus::Family<prometheus::Counter>& requests_;
    prometheus::Family<prometheus::Histogram>& latency_;
    std::deque<Route> routes_;  // the last one: requests that matched no route
};

}  // namespace tolvani
