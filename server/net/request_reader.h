#pragma once

#include <boost/asio/awaitable.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <chrono>
#include <optional>

#include "net/http.h"
#include "net/streams.h"

namespace tolvani {

// What reading one request from a connection gave: a whole request, or the answer that refuses a
// malformed one before the connection closes, or neither when the peer went away or stayed idle.
struct ReadRequest {
    std::optional<Request> request;
    std::optional<Response> refusal;
};

// The error answer to send before closing a connection whose request cannot be served.
Response closing_answer(http::status status, const ApiError& error);

// Reads one HTTP/1.x request. Its header must arrive within `idle_timeout`; header size and field
// count, the version, Content-Length and Transfer-Encoding are checked before the body is read, and
// `Expect: 100-continue` is answered.
class RequestReader {
  public:
    static constexpr std::size_t kMaxHeaderBytes = 8 * 1024;
    static constexpr std::size_t kMaxHeaderFields = 100;
    static constexpr std::size_t kMaxBodyBytes = 64 * 1024;

    explicit RequestReader(std::chrono::seconds idle_timeout) : idle_timeout_(idle_timeout) {}

    // For PlainStream and TlsStream.
    template <class Stream>
    boost::asio::awaitable<ReadRequest> read(Stream& stream, boost::beast::flat_buffer& buffer) const;

  private:
    std::chrono::seconds idle_timeout_;
};

}  // namespace tolvani
