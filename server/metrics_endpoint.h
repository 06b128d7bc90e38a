#pragma once

#include <boost/asio/io_context.hpp>
#include <cstdint>

#include "core/config.h"
#include "metrics/metrics.h"
#include "net/http_server.h"
#include "net/router.h"

namespace tolvani {

// GET /metrics in the Prometheus text format, on a listener of its own and never on the API's: it asks
// for no credentials, so it belongs on a private address. Any other path there answers 404.
class MetricsEndpoint {
  public:
    MetricsEndpoint(boost::asio::io_context& io, Metrics& metrics);

    // Gives the bound port (useful with port 0).
    std::uint16_t listen(const ListenEndpoint& endpoint);
    // Stops listening and ends the scrapes under way.
    void stop();

  private:
    const Router router_;
    HttpServer http_;
};

}  // namespace tolvani
