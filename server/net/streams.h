#pragma once

#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/ssl.hpp>
#include <variant>

namespace tolvani {

// The two kinds of connection the server speaks on: plain TCP, or TLS over it. Session code is written
// once, as templates over these.
using PlainStream = boost::beast::tcp_stream;
using TlsStream = boost::beast::ssl_stream<PlainStream>;
// An accepted connection as the upgrade handler takes it over.
using AnyStream = std::variant<PlainStream, TlsStream>;

}  // namespace tolvani
