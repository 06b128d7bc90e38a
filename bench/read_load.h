#pragma once

#include <boost/beast/http/verb.hpp>
#include <cstdint>
#include <string>

namespace tolvani::bench {

// One request, repeated on kept-alive connections to a server on loopback.
struct ReadRequest {
    boost::beast::http::verb method = boost::beast::http::verb::get;
    std::string target;
    std::string body;
    std::string authorization;  // the header's value, or empty
};

struct ReadFigures {
    double requests_per_second = 0;
    long failed = 0;  // answers other than 200, and connections lost
};

// `connections` connections on `threads` threads of the load generator, each sending the request again as
// soon as its answer is read, for `seconds`.
ReadFigures run_read_load(std::uint16_t port, const ReadRequest& request, int connections, int threads,
                          double seconds);

}  // namespace tolvani::bench
