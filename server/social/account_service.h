#pragma once

#include <boost/asio/awaitable.hpp>
#include <exception>
#include <optional>
#include <string>
#include <vector>

#include "auth/password_hasher.h"
#include "auth/registration_limiter.h"
#include "auth/session_service.h"
#include "auth/sign_in_throttle.h"
#include "core/caller.h"
#include "store/database.h"
#include "store/user_repository.h"

namespace tolvani {

struct EmailSignIn {
    std::string email;
    std::string password;
    std::optional<std::string> username;
    bool create = false;
    std::string client_address;
};

// The caller's own account and whether they count as online.
struct OwnAccount {
    UserRow user;
    bool online = false;
};

struct SignInResult {
    TokenPair tokens;
    bool created = false;
};

// E-mail accounts: sign-in and registration, the account record and its changes, users by id.
class AccountService {
  public:
    AccountService(Database& database, PasswordHasher& hasher, SessionService& sessions, SignInLimits limits,
                   RegistrationLimits registration_limits);

    boost::asio::awaitable<SignInResult> sign_in(EmailSignIn request);
    // Read together in one visit to a database thread: a cheap read is dominated by the hops there and back.
    // Online means a presence record newer than `presence_cutoff` (the presence tracker's).
    boost::asio::awaitable<OwnAccount> account(Caller caller, long long presence_cutoff);
    boost::asio::awaitable<void> update(Caller caller, ProfileChange change);
    boost::asio::awaitable<std::vector<UserRow>> users(std::vector<std::string> ids);

  private:
    static SignInThrottle::Outcome outcome_of(const std::exception_ptr& failure);
    // The sign-in once the throttle has let it through.
    boost::asio::awaitable<SignInResult> admitted_sign_in(const EmailSignIn& request);
    boost::asio::awaitable<std::optional<Credentials>> credentials_of(const std::string& email);
    boost::asio::awaitable<SignInResult> sign_in_existing(const EmailSignIn& request,
                                                          const Credentials& credentials);
    // None when the e-mail address has an account by now (a registration at the same moment).
    boost::asio::awaitable<std::optional<SignInResult>> register_account(const EmailSignIn& request);
    boost::asio::awaitable<void> explain_conflict(const UserRow& user);
    std::optional<TokenPair> insert_account(soci::session& session, UserRow user,
                                            const std::string& password_hash);

    Database& database_;
    PasswordHasher& hasher_;
    SessionService& sessions_;
    SignInThrottle throttle_;
    RegistrationLimiter registrations_;
};

}  // namespace tolvani
