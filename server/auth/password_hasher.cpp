/*
 * Runs libsodium password hashing and checking on a private thread pool and hands each result back
 * to the awaiting coroutine. hash() and verify() wrap their work in a job, enqueue() puts it in
 * one of two queues and posts one run_next(), and that run picks a job only when a thread is free.
 * The queues are guarded by mutex_, which is released before a job runs.
 */
#include "auth/password_hasher.h"

#include <sodium.h>

#include <boost/asio/post.hpp>
#include <stdexcept>

namespace tolvani {

PasswordHasher::PasswordHasher(unsigned concurrency) : pool_(concurrency) {}

PasswordHasher::~PasswordHasher() {
    // Waits for the posted runs, which still use this object's queues and mutex.
    pool_.join();
}

boost::asio::awaitable<std::string> PasswordHasher::hash(std::string password) {
    return queued<std::string>(Lane::kNewHash, [password = std::move(password)] {
        char stored[crypto_pwhash_STRBYTES];
        if (crypto_pwhash_str(stored, password.data(), password.size(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                              crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0) {
            throw std::runtime_error("password hashing ran out of memory");
        }
        // The text carries its own salt and cost parameters, so verify() needs nothing else.
        return std::string(stored);
    });
}

boost::asio::awaitable<bool> PasswordHasher::verify(std::string stored_hash, std::string password) {
    return queued<bool>(Lane::kCheck, [stored_hash = std::move(stored_hash), password = std::move(password)] {
        return crypto_pwhash_str_verify(stored_hash.c_str(), password.data(), password.size()) == 0;
    });
}

std::size_t PasswordHasher::waiting() const {
    std::lock_guard lock(mutex_);
    return checks_.size() + new_hashes_.size();
}

void PasswordHasher::enqueue(Lane lane, Job job) {
    {
        std::lock_guard lock(mutex_);
        (lane == Lane::kCheck ? checks_ : new_hashes_).push_back(std::move(job));
    }
    // One run per queued job: each takes whichever job is first in line when a thread is free.
    boost::asio::post(pool_, [this] { run_next(); });
}

void PasswordHasher::run_next() {
    Job job;
    {
        std::lock_guard lock(mutex_);
        // One of the lanes holds a job here: a run is posted only after its job was pushed, and
        // takes exactly one.
        std::deque<Job>& lane = checks_.empty() ? new_hashes_ : checks_;
        job = std::move(lane.front());
        lane.pop_front();
    }
    job();
}

}  // namespace tolvani
