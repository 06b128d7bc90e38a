#include "net/credentials.h"

#include <sodium.h>

namespace tolvani {
namespace {

ApiError unauthenticated() {
    return ApiError(StatusCode::kUnauthenticated, "Du bist nicht angemeldet. Bitte melde dich an.");
}

ApiError wrong_server_key() {
    return ApiError(StatusCode::kUnauthenticated, "Diese App-Version wird vom Server nicht akzeptiert.");
}

std::string_view authorization(const Request& request, std::string_view scheme) {
    auto header = request.find(http::field::authorization);
    if (header == request.end()) {
        return {};
    }
    std::string_view value = header->value();
    if (value.size() <= scheme.size() || !value.starts_with(scheme) || value[scheme.size()] != ' ') {
        return {};
    }
    return value.substr(scheme.size() + 1);
}

std::string decode_base64(std::string_view text) {
    std::string bytes(text.size(), '\0');
    std::size_t length = 0;
    const char* end = nullptr;
    if (sodium_base642bin(reinterpret_cast<unsigned char*>(bytes.data()), bytes.size(), text.data(),
                          text.size(), nullptr, &length, &end, sodium_base64_VARIANT_ORIGINAL) != 0 ||
        end != text.data() + text.size()) {
        return {};
    }
    bytes.resize(length);
    return bytes;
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
    std::string user_and_password = decode_base64(authorization(request, "Basic"));
    std::string_view key = std::string_view(user_and_password).substr(0, user_and_password.find(':'));
    if (key.size() != server_key.size() || sodium_memcmp(key.data(), server_key.data(), key.size()) != 0) {
        throw wrong_server_key();
    }
}

}  // namespace tolvani
