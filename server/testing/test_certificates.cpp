/*
 * Builds X.509 certificates with OpenSSL and writes them as PEM files for tests. The authority
 * makes its key and self-signed certificate once, in the constructor, and keeps both in Keys;
 * issue then makes a new key and certificate on each call and signs with the stored key. Both go
 * the same way: key, bare certificate, extensions, signature. The signature must come last because
 * it covers everything put in before it. Failed steps throw through check, and the owning pointers
 * free the keys and certificates made so far.
 */
#include "testing/test_certificates.h"

#include <arpa/inet.h>
#include <openssl/bn.h>
#include <openssl/ec.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509v3.h>

#include <algorithm>
#include <stdexcept>

namespace tolvani::testing {
namespace {

using Key = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;
using Certificate = std::unique_ptr<X509, decltype(&X509_free)>;
using File = std::unique_ptr<BIO, decltype(&BIO_free)>;

// Shorter than the 90 days issue gives by default: a chain stops verifying once the authority
// expires, whatever dates the server certificate has.
constexpr std::chrono::seconds kAuthorityValidity = std::chrono::hours(24);

void check(bool done, const char* what) {
    if (!done) {
        throw std::runtime_error(std::string("OpenSSL: cannot ") + what);
    }
}

Key new_key() {
    Key key(EVP_EC_gen("P-256"), EVP_PKEY_free);
    check(key != nullptr, "make a key");
    return key;
}

// Unsigned: the issuer signs it once its extensions are in.
Certificate new_certificate(EVP_PKEY* key, const std::string& common_name, std::chrono::seconds valid_for) {
    Certificate certificate(X509_new(), X509_free);
    // Version numbers count from zero, so 2 means X.509 v3, the version that allows extensions.
    check(certificate && X509_set_version(certificate.get(), 2) == 1, "make a certificate");
    // Random serials: a renewed certificate must not look like the one it replaces.
    std::unique_ptr<BIGNUM, decltype(&BN_free)> serial(BN_new(), BN_free);
    // At most 63 random bits keep the serial non-negative and within eight bytes. It is written
    // straight into the certificate's own serial field.
    check(BN_rand(serial.get(), 63, BN_RAND_TOP_ANY, BN_RAND_BOTTOM_ANY) == 1 &&
              BN_to_ASN1_INTEGER(serial.get(), X509_get_serialNumber(certificate.get())) != nullptr,
          "set a serial number");
    // An expired one was valid before it expired.
    const long valid_seconds = static_cast<long>(valid_for.count());
    // The start always lies before the end. For 90 days it is a minute ago, which tolerates small
    // clock differences; for -3600 seconds it is -3660, a minute before the expiry.
    X509_gmtime_adj(X509_getm_notBefore(certificate.get()), std::min(-60L, valid_seconds - 60));
    X509_gmtime_adj(X509_getm_notAfter(certificate.get()), valid_seconds);
    // This name belongs to the certificate: the entry is added in place and the pointer must not
    // be freed.
    X509_NAME* name = X509_get_subject_name(certificate.get());
    check(X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_UTF8,
                                     reinterpret_cast<const unsigned char*>(common_name.c_str()), -1, -1,
                                     0) == 1 &&
              X509_set_pubkey(certificate.get(), key) == 1,
          "name a certificate");
    return certificate;
}

// The context gives OpenSSL both certificates, because "hash" is computed from the subject's
// public key and "keyid" is taken from the issuer. A leading "critical," in the value sets the
// critical flag.
void add_extension(X509* certificate, X509* issuer, int nid, const char* value) {
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    X509V3_set_ctx(&context, issuer, certificate, nullptr, nullptr, 0);
    X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
    check(extension != nullptr && X509_add_ext(certificate, extension, -1) == 1, "add an extension");
    // X509_add_ext stores a copy, so this one is still ours to free.
    X509_EXTENSION_free(extension);
}

void sign(X509* certificate, X509* issuer, EVP_PKEY* issuer_key) {
    // The issuer name is part of what is signed, so it is set first. X509_sign returns the
    // signature's size, hence the test for more than zero.
    check(X509_set_issuer_name(certificate, X509_get_subject_name(issuer)) == 1 &&
              X509_sign(certificate, issuer_key, EVP_sha256()) > 0,
          "sign a certificate");
}

// Mode "w" empties an existing file. Callers use the result as a temporary, so the file is closed
// by the end of their statement.
File open_for_writing(const std::filesystem::path& path) {
    File file(BIO_new_file(path.c_str(), "w"), BIO_free);
    check(file != nullptr, ("write " + path.string()).c_str());
    return file;
}

void write_certificate_file(X509* certificate, const std::filesystem::path& path) {
    check(PEM_write_bio_X509(open_for_writing(path).get(), certificate) == 1, "write a certificate");
}

void write_key_file(EVP_PKEY* key, const std::filesystem::path& path) {
    // No cipher and no passphrase: the key is written unencrypted.
    check(PEM_write_bio_PrivateKey(open_for_writing(path).get(), key, nullptr, nullptr, 0, nullptr,
                                   nullptr) == 1,
          "write a key");
}

std::string subject_alt_name(const std::string& host) {
    unsigned char address[16];
    const bool is_address =
        inet_pton(AF_INET, host.c_str(), address) == 1 || inet_pton(AF_INET6, host.c_str(), address) == 1;
    return (is_address ? "IP:" : "DNS:") + host;
}

}  // namespace

struct TestAuthority::Keys {
    // The deleters are plain function pointers, so they must be given even while the pointers are
    // empty.
    Key key{nullptr, EVP_PKEY_free};
    Certificate certificate{nullptr, X509_free};
};

TestAuthority::TestAuthority(const std::string& name) : keys_(std::make_unique<Keys>()) {
    keys_->key = new_key();
    keys_->certificate = new_certificate(keys_->key.get(), name, kAuthorityValidity);
    X509* self = keys_->certificate.get();
    add_extension(self, self, NID_basic_constraints, "critical,CA:TRUE");
    add_extension(self, self, NID_key_usage, "critical,keyCertSign,cRLSign");
    // Must be there before issue runs, whose "keyid" copies this identifier.
    add_extension(self, self, NID_subject_key_identifier, "hash");
    sign(self, self, keys_->key.get());
}

// Defined here because unique_ptr can delete Keys only where its definition is known.
TestAuthority::~TestAuthority() = default;

void TestAuthority::write_certificate(const std::filesystem::path& file) const {
    write_certificate_file(keys_->certificate.get(), file);
}

void TestAuthority::issue(const std::string& host, const CertificateFiles& files,
                          std::chrono::seconds valid_for) const {
    Key key = new_key();
    Certificate certificate = new_certificate(key.get(), host, valid_for);
    X509* issuer = keys_->certificate.get();
    add_extension(certificate.get(), issuer, NID_basic_constraints, "critical,CA:FALSE");
    add_extension(certificate.get(), issuer, NID_key_usage, "critical,digitalSignature");
    add_extension(certificate.get(), issuer, NID_ext_key_usage, "serverAuth");
    add_extension(certificate.get(), issuer, NID_subject_alt_name, subject_alt_name(host).c_str());
    add_extension(certificate.get(), issuer, NID_authority_key_identifier, "keyid");
    sign(certificate.get(), issuer, keys_->key.get());
    // The two files are written one after the other, so they match only once issue has returned.
    write_certificate_file(certificate.get(), files.certificate);
    write_key_file(key.get(), files.key);
}

}  // namespace tolvani::testing
