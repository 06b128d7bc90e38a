#pragma once

#include <prometheus/histogram.h>
#include <prometheus/registry.h>

#include <chrono>
#include <cstddef>
#include <deque>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "metrics/counters_by_code.h"

namespace tolvani {

// A route as its requests are labelled: by pattern ("/v1/friends/{}"), never by the path with its ids,
// so that the number of series stays that of the routes.
struct RouteLabels {
    std::string method;
    std::string pattern;
    // For a route whose one "{}" names a remote call: the calls there are, each a "call" label of its own;
    // any other name counts as call="unknown".
    std::vector<std::string> calls;
};

// Answered HTTP requests by route and status, and their latency by route. The routes are known once the
// server is built, so every series is resolved then or at its first use; counting a request looks
// nothing up but its call's name.
class RequestMetrics {
  public:
    // `routes` by the index the router gives each; requests that matched none count as one route.
    RequestMetrics(prometheus::Registry& registry, const std::vector<RouteLabels>& routes);

    // `route` is an index into the routes given, or any other value for a request that matched none;
    // `call` is the path's remote call, read only for routes that have calls.
    void observe(std::size_t route, std::string_view call, unsigned status,
                 std::chrono::steady_clock::duration took);

  private:
    struct Series {
        CountersByCode statuses;
        prometheus::Histogram& latency;
    };
    struct Route {
        Series other;  // without calls: every request; with calls: those of an unknown call
        std::map<std::string, Series, std::less<>> calls;
    };
    void add(const RouteLabels& labels);
    Series series(const prometheus::Labels& labels);

    prometheus::Family<prometheus::Counter>& requests_;
    prometheus::Family<prometheus::Histogram>& latency_;
    std::deque<Route> routes_;  // the last one: requests that matched no route
};

}  // namespace tolvani
