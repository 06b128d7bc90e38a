#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

namespace tolvani {

// A service-account key file of the push service: who we are and the key that proves it.
struct ServiceAccount {
    std::string project_id;
    std::string client_email;
    std::string private_key_pem;
    std::string token_uri;

    // Throws std::runtime_error, naming no secret, when the file is unreadable or lacks a field.
    static ServiceAccount load(const std::filesystem::path& path);

    // The RS256-signed JWT assertion that the OAuth2 token endpoint exchanges for an access token.
    std::string signed_assertion(std::string_view scope, std::string_view audience, std::int64_t now) const;
};

}  // namespace tolvani
