// Options the server sets on the sockets it accepts. The server runs in this process, so the test finds
// the server's end of its own connection among the process's descriptors.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>
#include <filesystem>
#include <optional>

#include "support/test_server.h"

namespace tolvani::testing {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using asio::ip::tcp;

std::optional<std::uint16_t> port_of(int descriptor, decltype(&getsockname) which) {
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    if (which(descriptor, reinterpret_cast<sockaddr*>(&address), &length) != 0 ||
        address.ss_family != AF_INET) {
        return std::nullopt;
    }
    return ntohs(reinterpret_cast<sockaddr_in&>(address).sin_port);
}

// The descriptor of the server's end of the connection from client_port to server_port.
std::optional<int> accepted_descriptor(std::uint16_t server_port, std::uint16_t client_port) {
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        int descriptor = std::stoi(entry.path().filename().string());
        if (port_of(descriptor, &getsockname) == server_port &&
            port_of(descriptor, &getpeername) == client_port) {
            return descriptor;
        }
    }
    return std::nullopt;
}

bool no_delay(int descriptor) {
    int value = 0;
    socklen_t length = sizeof value;
    return getsockopt(descriptor, IPPROTO_TCP, TCP_NODELAY, &value, &length) == 0 && value != 0;
}

// Opens a connection and makes one exchange on it, after which the server has set up its end.
using Exchange = void (*)(tcp::socket& socket, const TestUser& user);

void http_request(tcp::socket& socket, const TestUser&) {
    http::request<http::empty_body> request(http::verb::get, "/healthz", 11);
    request.set(http::field::host, "127.0.0.1");
    http::write(socket, request);
    beast::flat_buffer buffer;
    http::response<http::string_body> response;
    http::read(socket, buffer, response);
}

void websocket_upgrade(tcp::socket& socket, const TestUser& user) {
    websocket::stream<tcp::socket&> stream(socket);
    stream.set_option(websocket::stream_base::decorator([&user](websocket::request_type& request) {
        request.set(http::field::authorization, bearer(user.token));
    }));
    stream.handshake("127.0.0.1", "/v1/socket");
}

struct Case {
    const char* name;
    Exchange exchange;
};

class SocketOptions : public ServerTest {};

TEST_P(SocketOptions, AcceptedSocketsSendSmallWritesAtOnce) {
    TestUser user = server_->sign_up();
    for (Case kase : {Case{"HTTP", &http_request}, Case{"WebSocket", &websocket_upgrade}}) {
        SCOPED_TRACE(kase.name);
        asio::io_context io;
        tcp::socket socket(io);
        socket.connect(tcp::endpoint(asio::ip::make_address("127.0.0.1"), server_->port()));
        kase.exchange(socket, user);
        std::optional<int> accepted = accepted_descriptor(server_->port(), socket.local_endpoint().port());
        ASSERT_TRUE(accepted);
        EXPECT_TRUE(no_delay(*accepted));
    }
}

TOLVANI_ON_EVERY_BACKEND(SocketOptions);

}  // namespace
}  // namespace tolvani::testing
