#pragma once

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

namespace tolvani::testing {

struct CertificateFiles {
    std::filesystem::path certificate;  // PEM
    std::filesystem::path key;          // PEM, unencrypted
};

// A certificate authority made for one test run: a fresh P-256 key and a self-signed certificate that is
// valid for a day. Its certificates are what a real authority would issue, so that clients verify them
// as they would in production.
class TestAuthority {
  public:
    explicit TestAuthority(const std::string& name = "Tolvani Test CA");
    ~TestAuthority();
    TestAuthority(const TestAuthority&) = delete;
    TestAuthority& operator=(const TestAuthority&) = delete;

    // The authority's certificate, for a client to trust.
    void write_certificate(const std::filesystem::path& file) const;
    // A server certificate for `host` (a DNS name or an IP address) with a key of its own, written over
    // `files`, that expires `valid_for` from now (a negative time: already expired). Throws
    // std::runtime_error when OpenSSL fails.
    void issue(const std::string& host, const CertificateFiles& files,
               std::chrono::seconds valid_for = kServerValidity) const;

    // As long as a public authority's certificates are valid, so that a server does not warn of it.
    static constexpr std::chrono::seconds kServerValidity = std::chrono::hours(24 * 90);

  private:
    struct Keys;
    std::unique_ptr<Keys> keys_;
};

}  // namespace tolvani::testing
