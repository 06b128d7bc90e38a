#include "server_process.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <boost/asio/ip/tcp.hpp>
#include <chrono>
#include <stdexcept>
#include <thread>

#include "bench_client.h"

namespace tolvani::bench {
namespace {

std::uint16_t free_loopback_port() {
    boost::asio::io_context io;
    boost::asio::ip::tcp::acceptor acceptor(io, {boost::asio::ip::make_address("127.0.0.1"), 0});
    return acceptor.local_endpoint().port();
}

bool healthy(std::uint16_t port) {
    BenchClient client(port);
    auto answer = client.send(boost::beast::http::verb::get, "/healthz", "", "");
    return answer && answer->first == 200;
}

}  // namespace

ServerProcess::ServerProcess(std::string binary, std::vector<std::string> arguments)
    : binary_(std::move(binary)), arguments_(std::move(arguments)), port_(free_loopback_port()) {}

ServerProcess::~ServerProcess() {
    if (pid_ > 0) {
        stop();
    }
}

void ServerProcess::start() {
    std::vector<std::string> argv = {binary_,       "--listen", "127.0.0.1", "--port", std::to_string(port_),
                                     "--log-level", "warn"};
    argv.insert(argv.end(), arguments_.begin(), arguments_.end());
    pid_ = fork();
    if (pid_ == 0) {
        std::vector<char*> pointers;
        for (std::string& argument : argv) {
            pointers.push_back(argument.data());
        }
        pointers.push_back(nullptr);
        execv(binary_.c_str(), pointers.data());
        _exit(127);
    }
    auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (!healthy(port_)) {
        if (std::chrono::steady_clock::now() > deadline || waitpid(pid_, nullptr, WNOHANG) == pid_) {
            throw std::runtime_error("tolvani-server did not start");
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

void ServerProcess::wait_for_exit() {
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
}

void ServerProcess::kill() {
    ::kill(pid_, SIGKILL);
    wait_for_exit();
}

void ServerProcess::stop() {
    ::kill(pid_, SIGTERM);
    wait_for_exit();
}

}  // namespace tolvani::bench
