#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace tolvani::testing {

// A tolvani-server child process on a free loopback port, ready once the constructor returns and
// stopped with SIGTERM when the object goes.
class ServerProcess {
  public:
    // `options` are further command-line options; the data folder and port are chosen here. With
    // `open_files`, the server runs with that open-file limit; with `log_file`, its log goes there instead
    // of to this process's standard error.
    ServerProcess(const std::filesystem::path& data_dir, std::vector<std::string> options,
                  long open_files = 0, const std::filesystem::path& log_file = {});
    ~ServerProcess();
    ServerProcess(const ServerProcess&) = delete;
    ServerProcess& operator=(const ServerProcess&) = delete;

    std::uint16_t port() const { return port_; }
    pid_t pid() const { return pid_; }
    // The process's resident memory, from /proc.
    long resident_kib() const;
    // Stops it now, as a node that is taken out of service.
    void stop();
    // Ends it with SIGKILL, as a crash would.
    void crash();
    // Sends the signal and returns at once.
    void signal(int signal);
    // The exit status once the process has ended (the signal's negative when a signal ended it); none
    // when it runs past the deadline.
    std::optional<int> wait_exit(std::chrono::milliseconds deadline);

  private:
    void wait_until_healthy(bool tls) const;
    void end_with(int signal);

    pid_t pid_ = -1;
    std::uint16_t port_ = 0;
};

// The TCP ports the process listens on, from /proc: its sockets' inodes, looked up in the kernel's tables.
std::set<std::uint16_t> listening_ports(pid_t pid);
// The port a server listens on besides its API's, as --metrics-listen with port 0 binds it; 0 for none.
std::uint16_t metrics_port_of(const ServerProcess& server);

// Raises this process's open-file limit to its hard limit (children inherit it); gives the new limit.
long raise_open_file_limit();

}  // namespace tolvani::testing
