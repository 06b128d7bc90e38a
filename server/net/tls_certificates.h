#pragma once

#include <boost/asio/ssl/context.hpp>
#include <chrono>
#include <filesystem>
#include <memory>
#include <mutex>

namespace tolvani {

// The server's certificate chain and private key (PEM files) as a TLS context: TLS 1.2 and newer with
// the library's default ciphers. `reload` reads the files again into a new context for the connections
// accepted from then on; a connection keeps the context it was accepted with.
class TlsCertificates {
  public:
    // Throws std::runtime_error naming the file when one is missing, unreadable or not a matching pair.
    TlsCertificates(std::filesystem::path certificate_file, std::filesystem::path key_file);

    std::shared_ptr<boost::asio::ssl::context> current() const;
    // When the certificate in use (the chain's first) stops being valid.
    std::chrono::system_clock::time_point expires_at() const;
    const std::filesystem::path& certificate_file() const { return certificate_file_; }
    // Keeps the context in use and throws, as the constructor does, when the files are bad.
    void reload();

  private:
    struct Loaded {
        std::shared_ptr<boost::asio::ssl::context> context;
        std::chrono::system_clock::time_point expires_at;
    };
    Loaded load() const;

    std::filesystem::path certificate_file_;
    std::filesystem::path key_file_;
    mutable std::mutex mutex_;
    Loaded current_;
};

}  // namespace tolvani
