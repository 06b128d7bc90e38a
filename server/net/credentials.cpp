/*
 * Reads the two kinds of credentials from the Authorization header: a bearer token, which is only
 * extracted here, and the server key, which is compared here. Both go through authorization(),
 * which strips the scheme; failures are thrown as ApiError.
 */
#include "net/credentials.h"

#include <sodium.h>

#include <optional>

#include "core/base64.h"

namespace tolvani {
namespace {

ApiError unauthenticated() {
    return ApiError(StatusCode::kUnauthenticated, "Du bist nicht angemeldet. Bitte melde dich an.");
}

ApiError wrong_server_key() {
    // Not 16: the app reads 16 at sign-in as a wrong password, and this is no fault of the user's.
    return ApiError(StatusCode::kPermissionDenied, "Diese App-Version wird vom Server nicht akzeptiert.");
}

std::string_view authorization(const Request& request, std::string_view scheme) {
    auto header = request.find(http::field::authorization);
    if (header == request.end()) {
        return {};
    }
    std::string_view value = header->value();
    // The size test comes first so that the index after the scheme is in range. "Bearer abc" gives
    // "abc"; "Bearer" alone gives nothing.
    if (value.size() <= scheme.size() || !value.starts_with(scheme) || value[scheme.size()] != ' ') {
        return {};
    }
    return value.substr(scheme.size() + 1);
}

}  // namespace

std::string bearer_token(const Request& request) {
    std::string_view token = authorization(request, "Bearer");
    if (token.empty()) {
        throw unauthenticated();
    }
    return std::string(token);
}

void require_server_key(const Request& request, std::string_view server_key) {
    std::string user_and_password =
        base64_decode(authorization(request, "Basic"), Base64::kStandard).value_or("");
    // Without a colon, find gives npos and the whole text is the key.
    std::string_view key = std::string_view(user_and_password).substr(0, user_and_password.find(':'));
    // sodium_memcmp needs equal lengths, so these are compared first.
    if (key.size() != server_key.size() || sodium_memcmp(key.data(), server_key.data(), key.size()) != 0) {
        throw wrong_server_key();
    }
}

}  // namespace tolvani
