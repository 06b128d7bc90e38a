#include "net/tls_certificates.h"

#include <openssl/ssl.h>

#include <fstream>

namespace tolvani {
namespace ssl = boost::asio::ssl;

namespace {

// The library's own messages ("no start line", "key values mismatch") say what is wrong, not where.
template <class Load>
void load_file(const char* what, const std::filesystem::path& path, Load load) {
    if (!std::ifstream(path)) {
        throw std::runtime_error(std::string("cannot read the TLS ") + what + " " + path.string());
    }
    try {
        load(path.string());
    } catch (const boost::system::system_error& error) {
        throw std::runtime_error(std::string("bad TLS ") + what + " " + path.string() + ": " +
                                 error.code().message());
    }
}

}  // namespace

TlsCertificates::TlsCertificates(std::filesystem::path certificate_file, std::filesystem::path key_file)
    : certificate_file_(std::move(certificate_file)), key_file_(std::move(key_file)), current_(load()) {}

std::shared_ptr<ssl::context> TlsCertificates::load() const {
    auto context = std::make_shared<ssl::context>(ssl::context::tls_server);
    // Otherwise the library's defaults: its cipher list, no compression, fresh ephemeral keys.
    SSL_CTX_set_min_proto_version(context->native_handle(), TLS1_2_VERSION);
    load_file("certificate", certificate_file_,
              [&](const std::string& path) { context->use_certificate_chain_file(path); });
    load_file("key", key_file_,
              [&](const std::string& path) { context->use_private_key_file(path, ssl::context::pem); });
    if (SSL_CTX_check_private_key(context->native_handle()) != 1) {
        throw std::runtime_error("the TLS key " + key_file_.string() +
                                 " does not belong to the certificate " + certificate_file_.string());
    }
    return context;
}

std::shared_ptr<ssl::context> TlsCertificates::current() const {
    std::lock_guard lock(mutex_);
    return current_;
}

void TlsCertificates::reload() {
    std::shared_ptr<ssl::context> fresh = load();
    std::lock_guard lock(mutex_);
    current_ = std::move(fresh);
}

}  // namespace tolvani
