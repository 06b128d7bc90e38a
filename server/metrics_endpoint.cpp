/*
 * Serves the metrics text over an HTTP server with a one-route table. Each GET runs a scrape
 * inside the handler and returns its text as the body.
 */
#include "metrics_endpoint.h"

namespace tolvani {
namespace {

Routes metrics_routes(Metrics& metrics) {
    Routes routes;
    // The handler keeps a reference, so the Metrics object must outlive the endpoint.
    routes.add(http::verb::get, "/metrics",
               [&metrics](RequestContext& context) -> boost::asio::awaitable<Response> {
                   Response response(http::status::ok, context.request.version());
                   response.set(http::field::content_type, "text/plain; version=0.0.4; charset=utf-8");
                   response.keep_alive(context.request.keep_alive());
                   response.body() = metrics.scrape();
                   response.prepare_payload();
                   co_return response;
               });
    return routes;
}

}  // namespace

// router_ is built first because http_ takes it by reference; the empty handler means no upgrades.
MetricsEndpoint::MetricsEndpoint(boost::asio::io_context& io, Metrics& metrics)
    : router_(metrics_routes(metrics)), http_(io, router_, {}, HttpLimits{}) {}

std::uint16_t MetricsEndpoint::listen(const ListenEndpoint& endpoint) {
    return http_.listen(endpoint.address, endpoint.port);
}

void MetricsEndpoint::stop() {
    http_.stop();
}

}  // namespace tolvani
