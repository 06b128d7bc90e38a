/*
 * Signs and verifies JWTs with HMAC-SHA256 under one secret. sign() joins the encoded header and
 * payload with a dot and appends the signature of exactly that text. verify() splits a token at
 * its dots, checks the signature over the text as received, and only then parses the JSON and
 * tests the claims. It answers a malformed, forged or expired token with an empty result that does
 * not say which.
 */
#include "auth/token_service.h"

#include <sodium.h>

#include <boost/json.hpp>
#include <vector>

#include "core/base64.h"

namespace tolvani {
namespace bj = boost::json;
namespace {

std::string base64url(std::string_view bytes) {
    return base64_encode(bytes, Base64::kUrlSafeUnpadded);
}

std::optional<bj::object> decode_json_object(std::string_view part) {
    std::optional<std::string> text = base64_decode(part, Base64::kUrlSafeUnpadded);
    if (!text) {
        return std::nullopt;
    }
    // Passing an error code makes malformed JSON an empty result instead of an exception.
    boost::system::error_code error;
    bj::value value = bj::parse(*text, error);
    if (error || !value.is_object()) {
        return std::nullopt;
    }
    return std::move(value.as_object());
}

// A missing claim and one of another type both read as empty, so verify() needs one test for
// either.
std::string text_claim(const bj::object& payload, std::string_view key) {
    const bj::value* value = payload.if_contains(key);
    return value && value->is_string() ? std::string(value->get_string()) : std::string();
}

std::optional<std::int64_t> number_claim(const bj::object& payload, std::string_view key) {
    const bj::value* value = payload.if_contains(key);
    // Boost.JSON reads 1000 as an int64 but 1e3 as a double, so the second form counts as missing.
    if (value && value->is_int64()) {
        return value->get_int64();
    }
    return std::nullopt;
}

const std::string& encoded_header() {
    // Encoded once, on first use; the language makes this initialisation safe across threads.
    static const std::string header = base64url(R"({"alg":"HS256","typ":"JWT"})");
    return header;
}

}  // namespace

TokenService::TokenService(std::string secret) : secret_(std::move(secret)) {}

std::string TokenService::signature(std::string_view signing_input) const {
    unsigned char mac[crypto_auth_hmacsha256_BYTES];
    crypto_auth_hmacsha256_state state;
    // The multi-part form takes a key of any length, while the one-shot call expects exactly 32
    // bytes.
    crypto_auth_hmacsha256_init(&state, reinterpret_cast<const unsigned char*>(secret_.data()),
                                secret_.size());
    crypto_auth_hmacsha256_update(&state, reinterpret_cast<const unsigned char*>(signing_input.data()),
                                  signing_input.size());
    crypto_auth_hmacsha256_final(&state, mac);
    // Raw bytes that may include zeros, hence the explicit length; sign() encodes them and
    // verify() compares them as they are.
    return std::string(reinterpret_cast<const char*>(mac), sizeof mac);
}

std::string TokenService::sign(const TokenClaims& claims) const {
    bj::object payload{{"sub", claims.user_id}, {"usn", claims.username},  {"sid", claims.session_id},
                       {"typ", claims.type},    {"iat", claims.issued_at}, {"exp", claims.expires_at}};
    // Access tokens have no id, so the claim is left out, and verify() reads it back as empty.
    if (!claims.token_id.empty()) {
        payload["jti"] = claims.token_id;
    }
    std::string signing_input = encoded_header() + "." + base64url(bj::serialize(payload));
    return signing_input + "." + base64url(signature(signing_input));
}

std::optional<TokenClaims> TokenService::verify(std::string_view token, std::string_view expected_type,
                                                std::int64_t now) const {
    std::size_t first_dot = token.find('.');
    std::size_t second_dot = token.find('.', first_dot == std::string_view::npos ? 0 : first_dot + 1);
    if (first_dot == std::string_view::npos || second_dot == std::string_view::npos ||
        token.find('.', second_dot + 1) != std::string_view::npos) {
        return std::nullopt;
    }
    // In "aa.bbb.cc" the dots are at 2 and 6: the signed text is "aa.bbb", the signature starts at
    // 7, and the payload is the 3 characters from 3.
    std::string_view signing_input = token.substr(0, second_dot);
    std::optional<std::string> given_signature =
        base64_decode(token.substr(second_dot + 1), Base64::kUrlSafeUnpadded);
    std::string expected_signature = signature(signing_input);
    // The sizes must match first, as sodium_memcmp reads the same length from both. Its time does
    // not depend on where they differ, so it does not reveal how much of a guess was right.
    if (!given_signature || given_signature->size() != expected_signature.size() ||
        sodium_memcmp(given_signature->data(), expected_signature.data(), expected_signature.size()) != 0) {
        return std::nullopt;
    }

    std::optional<bj::object> header = decode_json_object(token.substr(0, first_dot));
    std::optional<bj::object> payload =
        decode_json_object(token.substr(first_dot + 1, second_dot - first_dot - 1));
    // The signature is computed as HMAC-SHA256 whatever the header says; a token that names
    // another algorithm is refused.
    if (!header || !payload || text_claim(*header, "alg") != "HS256") {
        return std::nullopt;
    }
    TokenClaims claims{text_claim(*payload, "sub"), text_claim(*payload, "usn"), text_claim(*payload, "sid"),
                       text_claim(*payload, "typ"), text_claim(*payload, "jti")};
    std::optional<std::int64_t> expires_at = number_claim(*payload, "exp");
    // A token is expired from its exp second on: with exp 1000 it passes at 999 and fails at 1000.
    // The type test keeps a refresh token, signed with the same secret, from passing as an access
    // token.
    if (!expires_at || *expires_at <= now || claims.type != expected_type || claims.user_id.empty() ||
        claims.session_id.empty()) {
        return std::nullopt;
    }
    claims.expires_at = *expires_at;
    // Not needed for the decision, so a missing time of issue becomes 0 instead of a refusal.
    claims.issued_at = number_claim(*payload, "iat").value_or(0);
    return claims;
}

}  // namespace tolvani
