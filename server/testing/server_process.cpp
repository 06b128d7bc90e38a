/*
 * Runs tolvani-server as a child process and inspects it through /proc. The constructor picks a
 * port, assembles the command line, forks, and polls the port until the server answers. From then
 * on pid_ tells whether there is a child to act on: stop, crash and a successful wait_exit reap it
 * and set pid_ to -1, which lets the destructor call stop in either case. The free functions at
 * the end find a process's listening ports by matching its socket inodes with the kernel's TCP
 * tables.
 */
#include "testing/server_process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http.hpp>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace tolvani::testing {
namespace asio = boost::asio;
namespace http = boost::beast::http;
using asio::ip::tcp;

namespace {

// Binding to port 0 makes the kernel choose an unused port. The acceptor closes on return, so that
// the server can bind the number.
std::uint16_t free_port() {
    asio::io_context io;
    tcp::acceptor acceptor(io, tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0));
    return acceptor.local_endpoint().port();
}

// A TLS server, whose certificate this probe does not know, counts as up once it accepts.
bool healthy(std::uint16_t port, bool tls) {
    asio::io_context io;
    boost::beast::tcp_stream stream(io);
    // With an error code a refused connection, normal while the server starts, gives false instead
    // of an exception.
    boost::system::error_code error;
    stream.socket().connect(tcp::endpoint(asio::ip::make_address("127.0.0.1"), port), error);
    if (error || tls) {
        return !error;
    }
    http::request<http::empty_body> request(http::verb::get, "/healthz", 11);
    http::write(stream, request, error);
    boost::beast::flat_buffer buffer;
    http::response<http::string_body> response;
    http::read(stream, buffer, response, error);
    return !error && response.result() == http::status::ok;
}

}  // namespace

ServerProcess::ServerProcess(const std::filesystem::path& data_dir, std::vector<std::string> options,
                             long open_files, const std::filesystem::path& log_file)
    : port_(free_port()) {
    std::vector<std::string> arguments = {TOLVANI_SERVER_BINARY, "--data-dir", data_dir.string(), "--port",
                                          std::to_string(port_),
                                          // A benchmark signs up all its users from one address.
                                          "--sign-in-attempts-per-address", "1000000"};
    // These defaults are added only when the caller has not set the option, so it does not appear
    // twice.
    if (std::find(options.begin(), options.end(), "--log-level") == options.end()) {
        arguments.insert(arguments.end(), {"--log-level", "warn"});
    }
    // ... and opens all its connections from there.
    if (std::find(options.begin(), options.end(), "--connections-per-address") == options.end()) {
        arguments.insert(arguments.end(), {"--connections-per-address", "1000000"});
    }
    arguments.insert(arguments.end(), options.begin(), options.end());
    // The pointers refer to the strings in `arguments`, which must not change from here until
    // execv. The array ends with a null pointer, as execv requires.
    std::vector<char*> argv;
    for (std::string& argument : arguments) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);
    const bool tls = std::find(options.begin(), options.end(), "--tls-cert") != options.end();
    // The argument list is complete before the fork: in the child of a threaded process, a heap
    // lock held by another thread would never be released, so the child should not allocate.
    pid_ = fork();
    // The parent-death signal set here survives execv. Linux ties it to the thread that forked, so
    // that thread has to outlive the server.
    if (pid_ == 0) {
        // The server goes with the benchmark, also when the benchmark fails.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        // Set in the child, so this process keeps its own limit; 0 leaves the inherited one.
        if (open_files > 0) {
            rlimit limit{static_cast<rlim_t>(open_files), static_cast<rlim_t>(open_files)};
            setrlimit(RLIMIT_NOFILE, &limit);
        }
        if (!log_file.empty()) {
            // Appending keeps the earlier log when a server is started again with the same file.
            int log = open(log_file.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
            dup2(log, STDERR_FILENO);
            dup2(log, STDOUT_FILENO);
        }
        execv(argv[0], argv.data());
        // Reached only when execv fails. _exit skips the exit handlers and stream buffers copied
        // from the parent, which would otherwise run or be written twice.
        _exit(127);
    }
    if (pid_ < 0) {
        throw std::runtime_error("cannot start tolvani-server");
    }
    wait_until_healthy(tls);
}

ServerProcess::~ServerProcess() {
    stop();
}

// Probes every 50 ms for up to 30 seconds, so about 600 times at most.
void ServerProcess::wait_until_healthy(bool tls) const {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!healthy(port_, tls)) {
        if (std::chrono::steady_clock::now() > deadline) {
            throw std::runtime_error("tolvani-server did not become ready");
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

void ServerProcess::stop() {
    end_with(SIGTERM);
}

void ServerProcess::crash() {
    end_with(SIGKILL);
}

void ServerProcess::end_with(int signal) {
    // Makes a second stop, or the destructor after crash, do nothing. It also keeps -1 from kill,
    // which would take it for every process it may signal.
    if (pid_ <= 0) {
        return;
    }
    kill(pid_, signal);
    int status = 0;
    // Waits without a deadline and reaps the child, so no zombie remains and the port is released
    // on return.
    waitpid(pid_, &status, 0);
    pid_ = -1;
}

// Valid only while pid_ names the child. It does not reap; wait_exit or stop does that.
void ServerProcess::signal(int signal) {
    kill(pid_, signal);
}

std::optional<int> ServerProcess::wait_exit(std::chrono::milliseconds deadline) {
    auto end = std::chrono::steady_clock::now() + deadline;
    int status = 0;
    // With WNOHANG, waitpid returns 0 while the child still runs. On a timeout pid_ stays set, so
    // the destructor still ends the process.
    while (waitpid(pid_, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() >= end) {
            return std::nullopt;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    pid_ = -1;
    // A server that exits with 3 gives 3; one ended by SIGKILL gives -9.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
}

// Reads the first word of each line and skips the rest: "VmRSS:  51200 kB" gives 51200. The result
// is 0 when the process is gone or the line is absent.
long ServerProcess::resident_kib() const {
    std::ifstream status("/proc/" + std::to_string(pid_) + "/status");
    std::string key;
    while (status >> key) {
        if (key == "VmRSS:") {
            long kib = 0;
            status >> kib;
            return kib;
        }
        status.ignore(1 << 20, '\n');
    }
    return 0;
}

long raise_open_file_limit() {
    rlimit limit{};
    getrlimit(RLIMIT_NOFILE, &limit);
    // Raising the soft limit as far as the hard one needs no privilege.
    limit.rlim_cur = limit.rlim_max;
    setrlimit(RLIMIT_NOFILE, &limit);
    return static_cast<long>(limit.rlim_cur);
}

std::set<std::uint16_t> listening_ports(pid_t pid) {
    std::set<std::string> inodes;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd")) {
        // A descriptor may close between the listing and this read; the target is then empty and
        // is passed over.
        std::error_code error;
        std::string target = std::filesystem::read_symlink(entry.path(), error).string();
        if (target.starts_with("socket:[")) {
            // Cuts the number out of the link: "socket:[12345]" has 14 characters, so 5 are taken
            // from position 8, giving "12345".
            inodes.insert(target.substr(8, target.size() - 9));
        }
    }
    std::set<std::uint16_t> ports;
    // These tables list the sockets of the whole network namespace, hence the filter by inode
    // below.
    for (const char* table : {"/proc/net/tcp", "/proc/net/tcp6"}) {
        std::ifstream lines(table);
        std::string line;
        std::getline(lines, line);  // the heading
        while (std::getline(lines, line)) {
            std::istringstream fields(line);
            std::string slot, local, remote, state, queues, timer, retransmits, uid, timeout, inode;
            fields >> slot >> local >> remote >> state >> queues >> timer >> retransmits >> uid >> timeout >>
                inode;
            constexpr const char* kListen = "0A";
            if (state == kListen && inodes.contains(inode)) {
                // The local address is hexadecimal, with the port after the colon: "0100007F:1F90"
                // gives 8080. A port found in both tables counts once.
                ports.insert(
                    static_cast<std::uint16_t>(std::stoul(local.substr(local.find(':') + 1), nullptr, 16)));
            }
        }
    }
    return ports;
}

std::uint16_t metrics_port_of(const ServerProcess& server) {
    std::set<std::uint16_t> ports = listening_ports(server.pid());
    ports.erase(server.port());
    // The set is ordered, so if several other ports are open, the lowest is returned.
    return ports.empty() ? 0 : *ports.begin();
}

}  // namespace tolvani::testing
