#pragma once

#include <atomic>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/thread_pool.hpp>
#include <string>

namespace tolvani {

// Argon2id hashing on a pool of its own: each hash takes ~64 MiB and ~80 ms, so the pool's size
// bounds how many run at once, and network threads never wait on one.
class PasswordHasher {
  public:
    explicit PasswordHasher(unsigned concurrency);
    ~PasswordHasher();

    boost::asio::awaitable<std::string> hash(std::string password);
    boost::asio::awaitable<bool> verify(std::string stored_hash, std::string password);

    // Hashes and checks waiting for a thread of the pool.
    std::size_t waiting() const { return waiting_; }

  private:
    boost::asio::thread_pool pool_;
    std::atomic<std::size_t> waiting_{0};
};

}  // namespace tolvani
