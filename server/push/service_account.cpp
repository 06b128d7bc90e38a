/*
 * Loads a service-account key file and signs JWT assertions with its private key through OpenSSL.
 * load() checks the fields and the key up front, so that a bad file fails there and not at the
 * first signature. signed_assertion() joins the encoded header and claims, has rs256() sign that
 * text and appends the signature. Failures are thrown as std::runtime_error, and OpenSSL objects
 * are held by unique_ptr so that they are freed on those paths too.
 */
#include "push/service_account.h"

#include <openssl/evp.h>
#include <openssl/pem.h>

#include <boost/json.hpp>
#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>

#include "core/base64.h"

namespace tolvani {
namespace bj = boost::json;

namespace {

constexpr std::int64_t kAssertionLifetimeSeconds = 3600;

std::string encode(std::string_view bytes) {
    return base64_encode(bytes, Base64::kUrlSafeUnpadded);
}

// A field that is missing, empty or not a string is refused alike. The error names the field and
// leaves out its value.
std::string field(const bj::object& key_file, std::string_view name) {
    const bj::value* value = key_file.if_contains(name);
    if (!value || !value->is_string() || value->get_string().empty()) {
        throw std::runtime_error("push credentials: the key file lacks \"" + std::string(name) + "\"");
    }
    return std::string(value->get_string());
}

using KeyPointer = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;

KeyPointer read_private_key(const std::string& pem) {
    // The BIO reads straight from pem without copying it, so pem must outlive the BIO, as it does
    // within this function.
    std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())),
                                                  &BIO_free);
    KeyPointer key(bio ? PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr) : nullptr,
                   &EVP_PKEY_free);
    if (!key) {
        throw std::runtime_error("push credentials: the private key cannot be read");
    }
    return key;
}

std::string rs256(const std::string& pem, std::string_view input) {
    KeyPointer key = read_private_key(pem);
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    std::size_t length = 0;
    const auto* data = reinterpret_cast<const unsigned char*>(input.data());
    if (!context || EVP_DigestSignInit(context.get(), nullptr, EVP_sha256(), nullptr, key.get()) != 1 ||
        EVP_DigestSign(context.get(), nullptr, &length, data, input.size()) != 1) {
        throw std::runtime_error("push credentials: signing failed");
    }
    std::string signature(length, '\0');
    if (EVP_DigestSign(context.get(), reinterpret_cast<unsigned char*>(signature.data()), &length, data,
                       input.size()) != 1) {
        throw std::runtime_error("push credentials: signing failed");
    }
    // The first length is an upper bound, the second the real one, so the string is cut to what
    // was written.
    signature.resize(length);
    return signature;
}

}  // namespace

ServiceAccount ServiceAccount::load(const std::filesystem::path& path) {
    std::ifstream file(path);
    if (!file) {
        throw std::runtime_error("push credentials: cannot read " + path.string());
    }
    std::stringstream text;
    // An empty file yields an empty text, which fails to parse and is reported as not being a JSON
    // key file.
    text << file.rdbuf();
    boost::system::error_code error;
    bj::value json = bj::parse(text.str(), error);
    if (error || !json.is_object()) {
        throw std::runtime_error("push credentials: " + path.string() + " is not a JSON key file");
    }
    const bj::object& key_file = json.get_object();
    ServiceAccount account{field(key_file, "project_id"), field(key_file, "client_email"),
                           field(key_file, "private_key"), field(key_file, "token_uri")};
    // The parsed key is dropped at once; the call is there to throw now if the PEM text is
    // unusable. rs256() parses it again for each signature.
    read_private_key(account.private_key_pem);
    return account;
}

std::string ServiceAccount::signed_assertion(std::string_view scope, std::string_view audience,
                                             std::int64_t now) const {
    // The header is the same for each assertion, so it is encoded once, on first use; the language
    // makes that initialisation thread-safe.
    static const std::string header = encode(R"({"alg":"RS256","typ":"JWT"})");
    bj::object claims{{"iss", client_email},
                      {"scope", scope},
                      {"aud", audience},
                      {"iat", now},
                      {"exp", now + kAssertionLifetimeSeconds}};
    // The signature covers exactly these encoded characters, the dot included, so the same string
    // must be both signed and sent. The URL-safe alphabet has no dot, which keeps the three parts
    // separable.
    std::string input = header + "." + encode(bj::serialize(claims));
    return input + "." + encode(rs256(private_key_pem, input));
}

}  // namespace tolvani
