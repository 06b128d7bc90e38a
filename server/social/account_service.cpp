#include "social/account_service.h"

#include "core/clock.h"
#include "core/ids.h"
#include "core/status.h"
#include "social/account_rules.h"

namespace tolvani {
namespace {

constexpr int kGeneratedUsernameTries = 8;

ApiError username_taken() {
    return ApiError(StatusCode::kAlreadyExists, "Dieser Nutzername ist schon vergeben.");
}

ApiError wrong_password() {
    return ApiError(StatusCode::kUnauthenticated, "E-Mail oder Passwort falsch.");
}

ApiError no_account() {
    return ApiError(StatusCode::kNotFound, "Zu dieser E-Mail-Adresse gibt es kein Konto.");
}

ApiError user_gone() {
    return ApiError(StatusCode::kUnauthenticated, "Dieses Konto gibt es nicht mehr.");
}

std::string available_generated_username(UserRepository& users) {
    for (int attempt = 0; attempt < kGeneratedUsernameTries; ++attempt) {
        std::string candidate = account_rules::generated_username();
        if (!users.username_taken(candidate)) {
            return candidate;
        }
    }
    throw std::runtime_error("no free generated username");
}

}  // namespace

AccountService::AccountService(Database& database, PasswordHasher& hasher, SessionService& sessions,
                               SignInLimits limits)
    : database_(database),
      hasher_(hasher),
      sessions_(sessions),
      attempts_per_email_(limits.per_email_per_minute),
      attempts_per_address_(limits.per_address_per_minute) {}

void AccountService::check_attempt_allowed(const std::string& email, const std::string& client_address) {
    if (!attempts_per_address_.try_acquire(client_address) || !attempts_per_email_.try_acquire(email)) {
        throw ApiError(StatusCode::kResourceExhausted,
                       "Zu viele Anmeldeversuche. Bitte warte eine Minute und versuche es dann erneut.");
    }
}

boost::asio::awaitable<SignInResult> AccountService::sign_in(EmailSignIn request) {
    request.email = account_rules::email(request.email);
    account_rules::password(request.password);
    if (request.create && request.username && !request.username->empty()) {
        request.username = account_rules::username(*request.username);
    }
    check_attempt_allowed(request.email, request.client_address);

    std::optional<Credentials> credentials = co_await database_.run(
        [&](soci::session& session) { return UserRepository(session).credentials_by_email(request.email); });
    if (!credentials) {
        if (!request.create) {
            throw no_account();
        }
        co_return co_await register_account(request);
    }
    bool password_matches = co_await hasher_.verify(credentials->password_hash, request.password);
    if (!password_matches) {
        throw wrong_password();
    }
    TokenPair tokens = co_await database_.run([&](soci::session& session) {
        std::optional<UserRow> user = UserRepository(session).find(credentials->user_id);
        if (!user) {
            throw wrong_password();
        }
        return sessions_.open(session, user->id, user->username);
    });
    co_return SignInResult{std::move(tokens), false};
}

boost::asio::awaitable<SignInResult> AccountService::register_account(const EmailSignIn& request) {
    std::string password_hash = co_await hasher_.hash(request.password);
    UserRow user{random_uuid(), request.username.value_or(""), "", "", request.email};
    std::optional<TokenPair> tokens;
    try {
        tokens = co_await database_.transact(
            [&](soci::session& session) { return insert_account(session, user, password_hash); });
    } catch (const soci::soci_error&) {
        // A registration that ran at the same moment took the e-mail address or the username.
    }
    if (!tokens) {
        co_await explain_conflict(user);
    }
    co_return SignInResult{std::move(*tokens), true};
}

boost::asio::awaitable<void> AccountService::explain_conflict(const UserRow& user) {
    auto [email_taken, name_taken] = co_await database_.run([&](soci::session& session) {
        UserRepository users(session);
        return std::pair(users.credentials_by_email(user.email).has_value(),
                         !user.username.empty() && users.username_taken(user.username));
    });
    if (email_taken) {
        throw wrong_password();
    }
    if (name_taken) {
        throw username_taken();
    }
    throw std::runtime_error("registration failed");
}

TokenPair AccountService::insert_account(soci::session& session, UserRow user,
                                         const std::string& password_hash) {
    UserRepository users(session);
    if (users.credentials_by_email(user.email)) {
        // Registered meanwhile, with a password we have not checked.
        throw wrong_password();
    }
    if (user.username.empty()) {
        user.username = available_generated_username(users);
    } else if (users.username_taken(user.username)) {
        throw username_taken();
    }
    users.insert(user, password_hash, unix_seconds());
    return sessions_.open(session, user.id, user.username);
}

boost::asio::awaitable<UserRow> AccountService::account(Caller caller) {
    std::optional<UserRow> user = co_await database_.run(
        [&](soci::session& session) { return UserRepository(session).find(caller.user_id); });
    if (!user) {
        throw user_gone();
    }
    co_return *user;
}

boost::asio::awaitable<void> AccountService::update(Caller caller, ProfileChange change) {
    if (change.username) {
        change.username = account_rules::username(*change.username);
    }
    if (change.display_name) {
        account_rules::display_name(*change.display_name);
    }
    if (change.avatar_url) {
        account_rules::avatar_url(*change.avatar_url);
    }
    try {
        co_await database_.transact([&](soci::session& session) {
            UserRepository users(session);
            if (change.username) {
                std::optional<UserRow> holder = users.find_by_username(*change.username);
                if (holder && holder->id != caller.user_id) {
                    throw username_taken();
                }
            }
            users.update_profile(caller.user_id, change, unix_seconds());
        });
    } catch (const soci::soci_error&) {
        // The one unique column a profile change touches is the username.
        if (!change.username) {
            throw;
        }
        throw username_taken();
    }
}

boost::asio::awaitable<std::vector<UserRow>> AccountService::users(std::vector<std::string> ids) {
    co_return co_await database_.run(
        [&](soci::session& session) { return UserRepository(session).find_many(ids); });
}

}  // namespace tolvani
