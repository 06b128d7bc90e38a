/*
 * Builds a TLS server context from a certificate file and a key file and hands it out to several
 * threads. Construction and reload share one loading step, which returns a context only after both
 * files are read, the pair is checked and the expiry is known. The context and its expiry are
 * replaced together under the mutex, so the two getters read from the same loaded pair unless a
 * reload falls between them.
 */
#include "net/tls_certificates.h"

#include <openssl/ssl.h>

#include <ctime>
#include <fstream>

namespace tolvani {
namespace ssl = boost::asio::ssl;

namespace {

// The library's own messages ("no start line", "key values mismatch") say what is wrong, not where.
template <class Load>
void load_file(const char* what, const std::filesystem::path& path, Load load) {
    // Opening the file first tells a missing or unreadable file from one whose content the library
    // rejects.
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

std::chrono::system_clock::time_point expiry_of(ssl::context& context,
                                                const std::filesystem::path& certificate_file) {
    // The pointer is borrowed from the context and must not be freed here.
    X509* certificate = SSL_CTX_get0_certificate(context.native_handle());
    std::tm expiry{};
    if (!certificate || ASN1_TIME_to_tm(X509_get0_notAfter(certificate), &expiry) != 1) {
        throw std::runtime_error("cannot read the expiry of the TLS certificate " +
                                 certificate_file.string());
    }
    // The certificate's time is in UTC, hence timegm; mktime would shift it by the local time
    // zone.
    return std::chrono::system_clock::from_time_t(timegm(&expiry));
}

}  // namespace

// The current context is initialised last because loading reads both paths; the members must stay
// declared in that order.
TlsCertificates::TlsCertificates(std::filesystem::path certificate_file, std::filesystem::path key_file)
    : certificate_file_(std::move(certificate_file)), key_file_(std::move(key_file)), current_(load()) {}

TlsCertificates::Loaded TlsCertificates::load() const {
    auto context = std::make_shared<ssl::context>(ssl::context::tls_server);
    // Otherwise the library's defaults: its cipher list, no compression, fresh ephemeral keys.
    SSL_CTX_set_min_proto_version(context->native_handle(), TLS1_2_VERSION);
    load_file("certificate", certificate_file_,
              [&](const std::string& path) { context->use_certificate_chain_file(path); });
    load_file("key", key_file_,
              [&](const std::string& path) { context->use_private_key_file(path, ssl::context::pem); });
    // Needs both files loaded, so it follows the two steps above.
    if (SSL_CTX_check_private_key(context->native_handle()) != 1) {
        throw std::runtime_error("the TLS key " + key_file_.string() +
                                 " does not belong to the certificate " + certificate_file_.string());
    }
    return {context, expiry_of(*context, certificate_file_)};
}

// The returned pointer shares ownership, so a context already handed out survives a reload for as
// long as someone holds it.
std::shared_ptr<ssl::context> TlsCertificates::current() const {
    std::lock_guard lock(mutex_);
    return current_.context;
}

std::chrono::system_clock::time_point TlsCertificates::expires_at() const {
    std::lock_guard lock(mutex_);
    return current_.expires_at;
}

void TlsCertificates::reload() {
    // Loading runs before the lock is taken: readers do not wait for file access, and an exception
    // leaves the current context untouched.
    Loaded fresh = load();
    std::lock_guard lock(mutex_);
    current_ = std::move(fresh);
}

}  // namespace tolvani
