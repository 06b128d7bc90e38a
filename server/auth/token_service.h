#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tolvani {

struct TokenClaims {
    std::string user_id;     // sub
    std::string username;    // usn
    std::string session_id;  // sid
    std::string type;        // typ: "access" or "refresh"
    std::string token_id;    // jti, refresh tokens only
    std::int64_t issued_at = 0;
    std::int64_t expires_at = 0;
};

// HS256 JSON Web Tokens. Verification accepts exactly the header algorithm HS256, checks the
// signature in constant time, the type and the expiry.
class TokenService {
  public:
    explicit TokenService(std::string secret);

    std::string sign(const TokenClaims& claims) const;
    std::optional<TokenClaims> verify(std::string_view token, std::string_view expected_type,
                                      std::int64_t now) const;

  private:
    std::string signature(std::string_view signing_input) const;

    std::string secret_;
};

}  // namespace tolvani
