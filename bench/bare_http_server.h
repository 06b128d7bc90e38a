#pragma once

#include <sys/types.h>

#include <cstdint>

namespace tolvani::bench {

// The ceiling of the HTTP stack on this machine: a child process that answers every request on a kept-alive
// connection with the same small JSON, on `threads` threads of one io_context, as tolvani-server runs its
// network threads, with nothing behind it. Stopped with SIGTERM when the object goes.
class BareHttpServer {
  public:
    explicit BareHttpServer(int threads);
    ~BareHttpServer();
    BareHttpServer(const BareHttpServer&) = delete;
    BareHttpServer& operator=(const BareHttpServer&) = delete;

    std::uint16_t port() const { return port_; }

  private:
    pid_t pid_ = -1;
    std::uint16_t port_ = 0;
};

}  // namespace tolvani::bench
