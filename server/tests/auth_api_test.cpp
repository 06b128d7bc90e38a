// Sign-in, registration and sessions through the real HTTP API.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>

#include "auth/token_service.h"
#include "core/address_group.h"
#include "core/clock.h"
#include "support/test_server.h"

namespace tolvani::testing {
namespace {

namespace bj = boost::json;

// Also the base of the two fixtures with lowered limits further down, which reuse these helpers.
class AuthApi : public ServerTest {
  protected:
    // One endpoint both signs in and registers; "create" in the body decides whether an unknown
    // e-mail address gets an account.
    HttpAnswer sign_in(const bj::object& body) {
        return server_->http().post_with_key("/v1/auth/email", body);
    }

    // Serves mostly as a probe: the answer tells whether the server accepts the access token.
    HttpAnswer account(const std::string& token) { return server_->http().get("/v1/account", token); }

    // A refresh token works once, and sending it again ends the session. Tests must therefore go
    // on with the token from the answer.
    HttpAnswer refresh(const std::string& refresh_token) {
        return server_->http().post_with_key("/v1/auth/refresh",
                                             bj::object{{"refresh_token", refresh_token}});
    }

    // A token signed with the server's own secret, so that only the claims make it good or bad.
    std::string signed_token(const TokenClaims& claims) {
        // Reading with >> stops at white space, so a newline at the end of the file does not
        // become part of the secret.
        std::ifstream file(server_->config().token_secret_path());
        std::string secret;
        file >> secret;
        return TokenService(secret).sign(claims);
    }
};

struct SignInCase {
    const char* name;
    const char* email;
    const char* password;
    const char* username;  // nullptr: not sent
    // Decides the answer for an unknown e-mail address: code 5 when false, a new account when
    // true. For a known address the password is checked either way.
    bool create;
    int code;  // 0: success
};

// The account that exists before each case: existing@example.org, "richtig-123", username "taken".
const SignInCase kSignInCases[] = {
    {"SignInWithRightPassword", "existing@example.org", "richtig-123", nullptr, false, 0},
    {"SignInIgnoresCaseAndSpaceOfEmail", "  Existing@Example.ORG ", "richtig-123", nullptr, false, 0},
    {"SignInWithWrongPassword", "existing@example.org", "falsch-123", nullptr, false, 16},
    {"SignInWithoutAccount", "nobody@example.org", "richtig-123", nullptr, false, 5},
    {"CreateForExistingEmailWithOtherPassword", "existing@example.org", "falsch-123", nullptr, true, 16},
    {"CreateForExistingEmailWithRightPasswordSignsIn", "existing@example.org", "richtig-123", "other", true,
     0},
    {"CreateWithTakenUsername", "new@example.org", "richtig-123", "taken", true, 6},
    {"CreateWithTakenUsernameInOtherCase", "new@example.org", "richtig-123", "TAKEN", true, 6},
    {"CreateWithInvalidUsername", "new@example.org", "richtig-123", "no spaces", true, 3},
    {"CreateWithShortUsername", "new@example.org", "richtig-123", "ab", true, 3},
    {"InvalidEmail", "not-an-email", "richtig-123", nullptr, true, 3},
    {"EmailWithoutDomainDot", "a@localhost", "richtig-123", nullptr, true, 3},
    {"PasswordOfSevenCharacters", "new@example.org", "1234567", nullptr, true, 3},
    {"PasswordOfSevenUmlauts", "new@example.org", "äöüäöüä", nullptr, true, 3},
    {"PasswordOfEightCharacters", "new@example.org", "12345678", nullptr, true, 0},
};

TEST_P(AuthApi, SignInAndRegistrationCodes) {
    ASSERT_EQ(sign_in({{"email", "existing@example.org"},
                       {"password", "richtig-123"},
                       {"username", "taken"},
                       {"create", true}})
                  .status,
              200u);
    for (const SignInCase& test : kSignInCases) {
        SCOPED_TRACE(test.name);
        bj::object body{{"email", test.email}, {"password", test.password}, {"create", test.create}};
        // Without a username the field is left out altogether, not sent as null.
        if (test.username) {
            body["username"] = test.username;
        }
        HttpAnswer answer = sign_in(body);
        EXPECT_EQ(answer.code(), test.code) << answer.body;
        if (test.code != 0) {
            EXPECT_FALSE(answer.message().empty());
            continue;
        }
        ASSERT_EQ(answer.status, 200u);
        // A success must also give a token that works, not just the right status.
        EXPECT_EQ(account(std::string(answer.json.at("token").as_string())).status, 200u);
    }
}

TEST_P(AuthApi, RegistrationStoresLowerCaseOrGeneratedUsernames) {
    HttpAnswer named = sign_in({{"email", "anna@example.org"},
                                {"password", "12345678"},
                                {"username", "Anna.B_1"},
                                {"create", true}});
    ASSERT_EQ(named.status, 200u);
    EXPECT_TRUE(named.json.at("created").as_bool());
    // Read from the token's claims, which must carry the stored lower-case name and not the
    // spelling that was sent.
    EXPECT_EQ(token_claims(std::string(named.json.at("token").as_string())).at("usn"), "anna.b_1");

    TestUser first = server_->sign_up();
    TestUser second = server_->sign_up();
    // Generated names must be longer than the two characters that registration refuses as too
    // short.
    EXPECT_GE(first.username.size(), 3u);
    EXPECT_NE(first.username, second.username);
}

TEST_P(AuthApi, TokensCarryTheClaimsTheAppReads) {
    TestUser anna = server_->sign_up("anna");
    for (const std::string& token : {anna.token, anna.refresh_token}) {
        bj::object claims = token_claims(token);
        EXPECT_EQ(text(claims.at("sub")), anna.id);
        EXPECT_EQ(claims.at("usn"), "anna");
        EXPECT_GT(claims.at("exp").as_int64(), unix_seconds());
    }
    // Measured against the clock after sign-up, so a little of the two hours has already passed;
    // the tolerance of five seconds covers that.
    std::int64_t access_left = token_claims(anna.token).at("exp").as_int64() - unix_seconds();
    EXPECT_NEAR(static_cast<double>(access_left), 7200.0, 5.0);
}

TEST_P(AuthApi, RefreshRotatesTheRefreshToken) {
    TestUser anna = server_->sign_up("anna");
    HttpAnswer first = refresh(anna.refresh_token);
    ASSERT_EQ(first.status, 200u) << first.body;
    std::string next_refresh(first.json.at("refresh_token").as_string());
    EXPECT_NE(next_refresh, anna.refresh_token);
    EXPECT_EQ(account(std::string(first.json.at("token").as_string())).status, 200u);

    // Refusing a token of the wrong type must not end the session, which is why the rotated token
    // is tried only afterwards and still has to work.
    EXPECT_EQ(refresh(anna.token).code(), 16) << "an access token is no refresh token";
    EXPECT_EQ(refresh(next_refresh).status, 200u);
}

TEST_P(AuthApi, RefreshNeedsTheServerKey) {
    TestUser anna = server_->sign_up();
    HttpAnswer answer = server_->http().post_with_key(
        "/v1/auth/refresh", bj::object{{"refresh_token", anna.refresh_token}}, "wrongkey");
    EXPECT_EQ(answer.code(), 7);
    // The same client with the right key gets through, so the refusal above was about the key.
    EXPECT_EQ(sign_in({{"email", anna.email}, {"password", anna.password}}).status, 200u);
}

TEST_P(AuthApi, LogoutRevokesBothTokensAcrossRestart) {
    TestUser anna = server_->sign_up();
    TestUser bob = server_->sign_up();
    ASSERT_EQ(server_->http().post("/v1/auth/logout", bj::object(), anna.token).status, 200u);
    // The restart drops whatever the server held only in memory, so the logout has to have been
    // stored.
    server_->restart();
    EXPECT_EQ(account(anna.token).code(), 16);
    EXPECT_EQ(refresh(anna.refresh_token).code(), 16);
    EXPECT_EQ(account(bob.token).status, 200u) << "other sessions stay";
}

TEST_P(AuthApi, BadTokensAreRefused) {
    TestUser anna = server_->sign_up();
    long long now = unix_seconds();
    // The session id comes from a real token. With an invented one, the good claims would be
    // refused as well.
    std::string session_id(token_claims(anna.token).at("sid").as_string());
    TokenClaims good{anna.id, anna.username, session_id, "access", "", now, now + 60};

    // Each of these copies differs from the good claims in one field, so a refusal can only be due
    // to that field.
    TokenClaims expired = good;
    expired.expires_at = now - 1;
    TokenClaims wrong_type = good;
    wrong_type.type = "refresh";
    TokenClaims unknown_session = good;
    unknown_session.session_id = "no-such-session";

    std::string forged = anna.token;
    // Changes one character of the signature, to B if it was A and to A otherwise, so it always
    // differs. The last character is avoided because in base64url its low bits may be unused, and
    // a change there could decode to the same bytes.
    forged[forged.size() - 3] = forged[forged.size() - 3] == 'A' ? 'B' : 'A';
    // Cuts out what lies between the first and the last dot: for "h.p.s" the dots are at 1 and 3,
    // which gives one character from position 2, "p".
    std::string payload =
        anna.token.substr(anna.token.find('.') + 1, anna.token.rfind('.') - anna.token.find('.') - 1);
    // Genuine claims with nothing after the last dot, so there is no signature at all.
    std::string alg_none = "eyJhbGciOiJub25lIiwidHlwIjoiSldUIn0." + payload + ".";

    // Must pass first: it shows that signed_token makes acceptable tokens, without which the
    // refusals below would prove nothing.
    ASSERT_EQ(account(signed_token(good)).status, 200u);
    for (const std::string& token :
         {signed_token(expired), signed_token(wrong_type), signed_token(unknown_session), forged, alg_none,
          std::string("garbage"), std::string("a.b.c")}) {
        SCOPED_TRACE(token);
        EXPECT_EQ(account(token).code(), 16);
    }
    EXPECT_EQ(server_->http().send(boost::beast::http::verb::get, "/v1/account").code(), 16);
}

TEST_P(AuthApi, AccessTokenLifetimeIsASetting) {
    // A second server on the same backend, since the fixture's own keeps the default lifetime.
    TestServer short_lived(GetParam(),
                           [](Config& config) { config.access_token_lifetime = std::chrono::seconds(45); });
    TestUser anna = short_lived.sign_up();
    bj::object claims = token_claims(anna.token);
    // Both times come from the token itself, so the difference is exact and needs no tolerance.
    EXPECT_EQ(claims.at("exp").as_int64() - claims.at("iat").as_int64(), 45);
}

class SignInThrottling : public AuthApi {
  protected:
    // Limits low enough to reach in a few requests. The one per e-mail address is below the one
    // per network address, so each can be hit without the other.
    void adjust(Config& config) override {
        config.sign_in_failures_per_email = 3;
        config.sign_in_failures_per_address = 5;
    }

    // The client decides which address the attempt comes from. "create" is not sent, so this can
    // never register an account.
    static HttpAnswer attempt(const HttpClient& client, const std::string& email,
                              const std::string& password) {
        return client.post_with_key("/v1/auth/email", bj::object{{"email", email}, {"password", password}});
    }
};

TEST_P(SignInThrottling, FailuresElsewhereNeverRefuseTheRightPasswordFromHere) {
    TestUser victim = server_->sign_up();
    HttpClient attacker = server_->http().from("127.0.0.2");
    // Three failures use up the limit for this e-mail address, each still answered with 16; from
    // the fourth attempt on the answer is 8.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(attempt(attacker, victim.email, "falsch-123").code(), 16);
    }
    EXPECT_EQ(attempt(attacker, victim.email, "falsch-123").code(), 8);
    // If the right password were let through here, the answers would still tell a guesser when the
    // guess was right.
    HttpAnswer refused = attempt(attacker, victim.email, victim.password);
    EXPECT_EQ(refused.code(), 8) << "the guessing address is refused even with the right password";
    EXPECT_EQ(refused.status, 429u);

    EXPECT_EQ(attempt(server_->http(), victim.email, victim.password).code(), 0)
        << "the owner's address has no failures of its own";
}

// Twelve guesses at once, of which three may be checked and nine must be refused. Counting a
// failure only after its password check would let more than three through, since they would all
// see a count below the limit.
TEST_P(SignInThrottling, GuessesSentInParallelCannotPassTheLimit) {
    TestUser victim = server_->sign_up();
    HttpClient attacker = server_->http().from("127.0.0.4");
    std::vector<int> codes(12);
    std::vector<std::thread> threads;
    for (int& code : codes) {
        // The reference refers to the vector's element and not to the loop variable, so it stays
        // valid in later rounds. Each thread writes an element of its own, and the results are
        // read only after the joins.
        threads.emplace_back([&] { code = attempt(attacker, victim.email, "falsch-123").code(); });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(std::count(codes.begin(), codes.end(), 16), 3) << "only as many guesses as the limit";
    EXPECT_EQ(std::count(codes.begin(), codes.end(), 8), 9);
}

// Twelve sign-ins at once from one address are more than its limit of five failures. An attempt
// still being checked must therefore not get the others refused, and a successful one must leave
// nothing counted.
TEST_P(SignInThrottling, RightPasswordsInFlightAreNoFailures) {
    std::vector<TestUser> users;
    for (int i = 0; i < 12; ++i) {
        users.push_back(server_->sign_up());
    }
    HttpClient office = server_->http().from("127.0.0.5");
    std::vector<HttpAnswer> answers(users.size());
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < users.size(); ++i) {
        // The index is captured by value because the loop goes on changing it while the threads
        // run.
        threads.emplace_back([&, i] { answers[i] = attempt(office, users[i].email, users[i].password); });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    for (const HttpAnswer& answer : answers) {
        EXPECT_EQ(answer.code(), 0) << answer.message();
    }
    // The answer is 16 and not 8: had the sign-ins above been left counted, the address would
    // already be over its limit.
    EXPECT_EQ(attempt(office, users[0].email, "falsch-123").code(), 16) << "no failures were left behind";
}

TEST_P(SignInThrottling, TakenUsernamesAreNoGuesses) {
    server_->sign_up("taken");
    bj::object body{
        {"email", "new@example.org"}, {"password", "richtig-123"}, {"username", "taken"}, {"create", true}};
    // Four refusals are more than the three failures allowed for one e-mail address, so the
    // registration below succeeds only if they were not counted as wrong passwords.
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(sign_in(body).code(), 6);
    }
    body["username"] = "free";
    EXPECT_EQ(sign_in(body).code(), 0);
}

TEST_P(SignInThrottling, AnAddressIsRefusedForItsFailuresOverManyEmails) {
    HttpClient attacker = server_->http().from("127.0.0.3");
    // One failure for each of five users stays below the limit per e-mail address but reaches the
    // limit of five for the network address. The sixth user is then refused from there, though
    // nobody has guessed at that account.
    for (int i = 0; i < 5; ++i) {
        TestUser user = server_->sign_up();
        EXPECT_EQ(attempt(attacker, user.email, "falsch-123").code(), 16);
    }
    TestUser next = server_->sign_up();
    EXPECT_EQ(attempt(attacker, next.email, next.password).code(), 8);
    EXPECT_EQ(attempt(server_->http(), next.email, next.password).code(), 0);
}

TEST_P(SignInThrottling, RightPasswordForgivesTheAddressItsFailures) {
    TestUser anna = server_->sign_up();
    // Two failures and a success, twice over. If the success did not clear the count, the second
    // round would begin at two, its first guess would be the third failure and its second guess
    // would get 8 instead of 16.
    for (int round = 0; round < 2; ++round) {
        for (int i = 0; i < 2; ++i) {
            EXPECT_EQ(attempt(server_->http(), anna.email, "falsch-123").code(), 16);
        }
        EXPECT_EQ(attempt(server_->http(), anna.email, anna.password).code(), 0) << "round " << round;
    }
}

class RegistrationLimits : public AuthApi {
  protected:
    // The node's limit is one above that of an address, so a single further registration from
    // elsewhere reaches it.
    void adjust(Config& config) override {
        config.registrations_per_address = 2;
        config.registrations_per_node = 3;
    }

    // The password is fixed, so calling this again with an e-mail address already registered signs
    // in instead of creating an account.
    static HttpAnswer registration(const HttpClient& client, const std::string& email) {
        return client.post_with_key(
            "/v1/auth/email", bj::object{{"email", email}, {"password", "richtig-123"}, {"create", true}});
    }
};

TEST_P(RegistrationLimits, RegistrationsAreLimitedPerAddressAndPerNode) {
    HttpClient flooder = server_->http().from("127.0.0.6");
    EXPECT_EQ(registration(flooder, "a@example.org").code(), 0);
    EXPECT_EQ(registration(flooder, "b@example.org").code(), 0);
    // The first two accounts used up this address's share. If these three refusals also counted
    // for the node, it would stand at five of its three, and the registration from the next
    // address would fail.
    for (int i = 0; i < 3; ++i) {
        HttpAnswer refused = registration(flooder, "c@example.org");
        EXPECT_EQ(refused.code(), 8);
        EXPECT_EQ(refused.status, 429u);
    }
    EXPECT_EQ(registration(flooder, "a@example.org").code(), 0)
        << "signing in to an account is no registration";

    EXPECT_EQ(registration(server_->http().from("127.0.0.7"), "d@example.org").code(), 0)
        << "the refused address used up none of the node's registrations";
    EXPECT_EQ(registration(server_->http().from("127.0.0.8"), "e@example.org").code(), 8)
        << "the node has made as many accounts as it makes in a minute";
}

// A single IPv6 customer usually has a whole /64, so counting each address separately would let
// one user escape the limits by changing address. IPv4 addresses count one by one, also when
// written in their IPv6-mapped form.
TEST(AddressGroups, IPv6CountsByItsSlash64) {
    struct Case {
        const char* address;
        const char* group;
    };
    // 2001:db8:1:2::1 stands for 2001:db8:1:2:0:0:0:1, so it shares its first four groups with the
    // long address above it. The last case differs in the fourth group and is counted separately.
    const Case cases[] = {
        {"192.0.2.7", "192.0.2.7"},
        {"::ffff:192.0.2.7", "192.0.2.7"},
        {"2001:db8:1:2:aaaa:bbbb:cccc:dddd", "2001:db8:1:2::/64"},
        {"2001:db8:1:2::1", "2001:db8:1:2::/64"},
        {"2001:db8:1:3::1", "2001:db8:1:3::/64"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(address_group(c.address), c.group) << c.address;
    }
}

// Requests that lose the race for the e-mail address have to fall back to signing in with the
// password they sent, not fail because the account has just appeared.
TEST_P(AuthApi, ParallelRegistrationsWithTheRightPasswordAllSignIn) {
    constexpr int kRegistrations = 20;  // twice the failures allowed for one e-mail from one address
    bj::object body{{"email", "parallel@example.org"}, {"password", "richtig-123"}, {"create", true}};
    std::vector<HttpAnswer> answers(kRegistrations);
    std::vector<std::thread> threads;
    for (HttpAnswer& answer : answers) {
        threads.emplace_back([&] { answer = sign_in(body); });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    int created = 0;
    for (const HttpAnswer& answer : answers) {
        ASSERT_EQ(answer.code(), 0) << answer.message();
        created += answer.json.at("created").as_bool() ? 1 : 0;
    }
    // All twenty succeed, but just one may say that it made the account.
    EXPECT_EQ(created, 1);
}

TEST_P(AuthApi, ReusedRefreshTokenRevokesTheSession) {
    TestUser anna = server_->sign_up();
    HttpAnswer rotated = refresh(anna.refresh_token);
    ASSERT_EQ(rotated.code(), 0);
    // Reuse means that two parties hold the token, and the server cannot tell which is the owner.
    // The whole session ends: the rotated refresh token and both access tokens are refused
    // afterwards.
    EXPECT_EQ(refresh(anna.refresh_token).code(), 16) << "the old token, used by whoever copied it";
    EXPECT_EQ(refresh(text(rotated.json.at("refresh_token"))).code(), 16);
    EXPECT_EQ(account(text(rotated.json.at("token"))).code(), 16);
    EXPECT_EQ(account(anna.token).code(), 16);
}

// The node remembers live sessions for a few seconds; what ends a session on this node must still
// refuse its token at once, also right after the token was used.
TEST_P(AuthApi, EndedSessionsAreRefusedAtOnceRightAfterUse) {
    struct Ending {
        const char* name;
        // Returns void because the ASSERT macros need that. A failed one leaves only the lambda,
        // and the loop still goes on to check the token.
        std::function<void(const TestUser&)> end;
    };
    const Ending endings[] = {
        {"logout",
         [this](const TestUser& user) {
             ASSERT_EQ(server_->http().post("/v1/auth/logout", bj::object(), user.token).status, 200u);
         }},
        {"reused refresh token",
         [this](const TestUser& user) {
             // The first call rotates the token; the second repeats the old one, and it is this
             // refusal that ends the session.
             ASSERT_EQ(refresh(user.refresh_token).code(), 0);
             ASSERT_EQ(refresh(user.refresh_token).code(), 16);
         }},
        {"deleted account",
         [this](const TestUser& user) {
             ASSERT_EQ(server_->http().rpc(user.token, "delete_account", {}).code, 0);
         }},
    };
    for (const Ending& ending : endings) {
        SCOPED_TRACE(ending.name);
        // A new user for each ending, since the one before has lost the session or the whole
        // account.
        TestUser user = server_->sign_up();
        // This use makes the node remember the session as live. Without it, the refusal after the
        // ending would not show that the remembered entry is dropped.
        ASSERT_EQ(account(user.token).status, 200u);
        ending.end(user);
        EXPECT_EQ(account(user.token).code(), 16);
    }
}

// Derived fixtures inherit the helpers but not the tests or their instantiation, so each of the
// three suites needs its own line.
TOLVANI_ON_EVERY_BACKEND(AuthApi);
TOLVANI_ON_EVERY_BACKEND(SignInThrottling);
TOLVANI_ON_EVERY_BACKEND(RegistrationLimits);

}  // namespace
}  // namespace tolvani::testing
