/*
 * Signs users in by e-mail address and password, registers them on request, and reads and changes
 * account records. `sign_in` validates the input and places `throttle_.admit` and
 * `throttle_.settle` around `admitted_sign_in`, which ends in either `sign_in_existing` or
 * `register_account`. Database work runs in lambdas handed to `database_`, while password hashing
 * is awaited outside them so that it does not hold up a session. Names and addresses are looked up
 * before writing to give a clear refusal, and a database error at the write catches the requests
 * that raced past that lookup.
 */
#include "social/account_service.h"

#include "core/clock.h"
#include "core/ids.h"
#include "core/status.h"
#include "social/account_rules.h"
#include "store/presence_repository.h"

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

// Runs on the session of the registering transaction. A free name is not reserved by the check, so
// the insert can still collide. Running out of tries throws a plain runtime_error, which
// `outcome_of` does not count as a guess.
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
                               SignInLimits limits, RegistrationLimits registration_limits)
    : database_(database),
      hasher_(hasher),
      sessions_(sessions),
      throttle_(database, limits),
      registrations_(registration_limits) {}

boost::asio::awaitable<SignInResult> AccountService::sign_in(EmailSignIn request) {
    request.email = account_rules::email(request.email);
    account_rules::password(request.password);
    // An empty username counts as none, so a name is generated instead of the length rule refusing
    // it. Without `create` the username is ignored and not checked.
    if (request.create && request.username && !request.username->empty()) {
        request.username = account_rules::username(*request.username);
    }
    if (request.create) {
        // Limited before any password is hashed; signing in to an existing account is no registration.
        std::optional<Credentials> existing = co_await credentials_of(request.email);
        if (!existing) {
            // The lookup above only decides whether to draw on the registration limit.
            // `admitted_sign_in` looks again, because the account may have appeared while the
            // throttle was awaited.
            registrations_.take(request.client_address);
        }
    }
    // Outside the try block on purpose: if this throws, the attempt was not admitted, and `settle`
    // must not run for it.
    co_await throttle_.admit(request.email, request.client_address);
    std::optional<SignInResult> result;
    // C++ allows no co_await inside a catch handler, so the exception is kept here and `settle` is
    // awaited after the block.
    std::exception_ptr failure;
    try {
        result = co_await admitted_sign_in(request);
    } catch (...) {
        failure = std::current_exception();
    }
    // Reached on success and failure alike, so each admitted attempt gets its outcome reported
    // before the client gets the result or the exception.
    co_await throttle_.settle(request.email, request.client_address, outcome_of(failure));
    if (failure) {
        std::rethrow_exception(failure);
    }
    co_return std::move(*result);
}

// Only a wrong password or an unknown e-mail address is a guess; a taken username, for one, is not.
SignInThrottle::Outcome AccountService::outcome_of(const std::exception_ptr& failure) {
    if (!failure) {
        return SignInThrottle::Outcome::kSignedIn;
    }
    try {
        // Rethrowing is the way to get at the type behind an exception_ptr. Other ApiError codes,
        // such as kAlreadyExists, fall out of the handler and reach kNoGuess below, as do foreign
        // exceptions.
        std::rethrow_exception(failure);
    } catch (const ApiError& error) {
        if (error.code() == StatusCode::kUnauthenticated || error.code() == StatusCode::kNotFound) {
            return SignInThrottle::Outcome::kFailed;
        }
    } catch (...) {
    }
    return SignInThrottle::Outcome::kNoGuess;
}

// The request is a reference into the frame of `sign_in`, which stays alive while it awaits this.
// Asking for `create` with an address that already has an account is an ordinary sign-in, and
// `created` is then false.
boost::asio::awaitable<SignInResult> AccountService::admitted_sign_in(const EmailSignIn& request) {
    std::optional<Credentials> credentials = co_await credentials_of(request.email);
    if (!credentials && request.create) {
        std::optional<SignInResult> registered = co_await register_account(request);
        if (registered) {
            co_return std::move(*registered);
        }
        // A registration with this e-mail address got in first: the password decides, as for any account.
        credentials = co_await credentials_of(request.email);
    }
    if (!credentials) {
        throw no_account();
    }
    co_return co_await sign_in_existing(request, *credentials);
}

boost::asio::awaitable<std::optional<Credentials>> AccountService::credentials_of(const std::string& email) {
    co_return co_await database_.run(
        [&](soci::session& session) { return UserRepository(session).credentials_by_email(email); });
}

boost::asio::awaitable<SignInResult> AccountService::sign_in_existing(const EmailSignIn& request,
                                                                      const Credentials& credentials) {
    bool password_matches = co_await hasher_.verify(credentials.password_hash, request.password);
    if (!password_matches) {
        throw wrong_password();
    }
    TokenPair tokens = co_await database_.run([&](soci::session& session) {
        // The user is read again because the account may have gone while the password was
        // verified. The answer is then the same as for a wrong password. The new session is opened
        // on the same database session as this read.
        std::optional<UserRow> user = UserRepository(session).find(credentials.user_id);
        if (!user) {
            throw wrong_password();
        }
        return sessions_.open(session, user->id, user->username);
    });
    co_return SignInResult{std::move(tokens), false};
}

// Gives none in two cases: `insert_account` finds the address in use, or the insert fails and
// `explain_conflict` traces that to the address.
boost::asio::awaitable<std::optional<SignInResult>> AccountService::register_account(
    const EmailSignIn& request) {
    // Hashed before the transaction starts, so the transaction does not stay open for the length
    // of a slow hash.
    std::string password_hash = co_await hasher_.hash(request.password);
    // An empty username tells `insert_account` to generate one.
    UserRow user{random_uuid(), request.username.value_or(""), "", "", request.email};
    std::optional<TokenPair> tokens;
    bool conflict = false;
    // Only database errors are caught. The `username_taken` refusal thrown by `insert_account` is
    // an ApiError and goes straight to the caller.
    try {
        tokens = co_await database_.transact(
            [&](soci::session& session) { return insert_account(session, user, password_hash); });
    } catch (const soci::soci_error&) {
        // A registration that ran at the same moment took the e-mail address or the username.
        conflict = true;
    }
    if (conflict) {
        co_await explain_conflict(user);
    }
    if (!tokens) {
        co_return std::nullopt;
    }
    co_return SignInResult{std::move(*tokens), true};
}

// Returns when the e-mail address is the one taken; throws when the username is.
boost::asio::awaitable<void> AccountService::explain_conflict(const UserRow& user) {
    // Looks in a new database visit, after the failed transaction, to find what the other
    // registration stored. The address is considered first: if both are taken, the request goes on
    // as a sign-in. Without a chosen username there is no name to check.
    auto [email_taken, name_taken] = co_await database_.run([&](soci::session& session) {
        UserRepository users(session);
        return std::pair(users.credentials_by_email(user.email).has_value(),
                         !user.username.empty() && users.username_taken(user.username));
    });
    if (email_taken) {
        co_return;
    }
    if (name_taken) {
        throw username_taken();
    }
    // Neither value is taken, so the database error had another cause and must not be shown as a
    // conflict.
    throw std::runtime_error("registration failed");
}

// Runs inside the transaction of `register_account`, so the account and its first session are
// written together. `user` is a copy: a generated name is set here and does not reach the caller's
// row.
std::optional<TokenPair> AccountService::insert_account(soci::session& session, UserRow user,
                                                        const std::string& password_hash) {
    UserRepository users(session);
    if (users.credentials_by_email(user.email)) {
        return std::nullopt;
    }
    if (user.username.empty()) {
        user.username = available_generated_username(users);
    } else if (users.username_taken(user.username)) {
        throw username_taken();
    }
    users.insert(user, password_hash, unix_seconds());
    return sessions_.open(session, user.id, user.username);
}

boost::asio::awaitable<OwnAccount> AccountService::account(Caller caller, long long presence_cutoff) {
    std::optional<OwnAccount> account = co_await database_.run([&](soci::session& session) {
        std::optional<OwnAccount> found;
        if (std::optional<UserRow> user = UserRepository(session).find(caller.user_id)) {
            // `*user` is moved from in the first initialiser, so the presence lookup takes the id
            // from `caller`.
            found = OwnAccount{.user = std::move(*user),
                               .online = PresenceRepository(session).online(caller.user_id, presence_cutoff)};
        }
        return found;
    });
    if (!account) {
        // The session can outlive its account, so a missing row is answered as unauthenticated.
        throw user_gone();
    }
    co_return std::move(*account);
}

boost::asio::awaitable<void> AccountService::update(Caller caller, ProfileChange change) {
    if (change.username) {
        // Only the username is replaced by its normalised form; the display name and avatar are
        // checked and stored as sent.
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
                // A user who already holds the name may send it again: the holder of "anna" can
                // submit "Anna" without a refusal.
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

// `ids` is taken by value so that it lives in this coroutine's frame while the lambda refers to it
// from the database visit.
boost::asio::awaitable<std::vector<UserRow>> AccountService::users(std::vector<std::string> ids) {
    co_return co_await database_.run(
        [&](soci::session& session) { return UserRepository(session).find_many(ids); });
}

}  // namespace tolvani
