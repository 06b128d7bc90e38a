#pragma once

#include <boost/asio/ssl/context.hpp>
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
    // Keeps the context in use and throws, as the constructor does, when the files are bad.
    void reload();

  private:
    std::shared_ptr<boost::asio::ssl::context> load() const;

    std::filesystem::path certificate_file_;
    std::filesystem::path key_file_;
    mutable std::mutex mutex_;
    std::shared_ptr<boost::asio::ssl::context> current_;
};

}  // namespace tolvani
