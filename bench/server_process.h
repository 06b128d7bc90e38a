#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

namespace tolvani::bench {

// tolvani-server as a child process on a free loopback port.
class ServerProcess {
  public:
    ServerProcess(std::string binary, std::vector<std::string> arguments);
    ~ServerProcess();

    // Starts it and waits until /healthz answers; throws when it does not within a minute.
    void start();
    // SIGKILL, as a crash would end it.
    void kill();
    // SIGTERM and wait.
    void stop();

    std::uint16_t port() const { return port_; }

  private:
    void wait_for_exit();

    std::string binary_;
    std::vector<std::string> arguments_;
    std::uint16_t port_ = 0;
    pid_t pid_ = -1;
};

}  // namespace tolvani::bench
