#include "auth/password_hasher.h"

#include <sodium.h>

#include <stdexcept>

#include "core/offload.h"

namespace tolvani {

PasswordHasher::PasswordHasher(unsigned concurrency) : pool_(concurrency) {}

PasswordHasher::~PasswordHasher() {
    pool_.join();
}

boost::asio::awaitable<std::string> PasswordHasher::hash(std::string password) {
    ++waiting_;
    return offload(pool_.get_executor(), [this, password = std::move(password)] {
        --waiting_;
        char stored[crypto_pwhash_STRBYTES];
        if (crypto_pwhash_str(stored, password.data(), password.size(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                              crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0) {
            throw std::runtime_error("password hashing ran out of memory");
        }
        return std::string(stored);
    });
}

boost::asio::awaitable<bool> PasswordHasher::verify(std::string stored_hash, std::string password) {
    ++waiting_;
    return offload(
        pool_.get_executor(), [this, stored_hash = std::move(stored_hash), password = std::move(password)] {
            --waiting_;
            return crypto_pwhash_str_verify(stored_hash.c_str(), password.data(), password.size()) == 0;
        });
}

}  // namespace tolvani
