/*
 * Runs two coroutine loops over the sockets in the registry: one looks for silence, the other asks
 * the session service whether their sessions still live. Each loop waits on its own timer and is
 * spawned on that timer's executor, so a slow round of session checks does not hold up the pings.
 * A round works on the list that all() returned at its start; sockets added meanwhile wait for the
 * next one.
 */
#include "realtime/socket_watch.h"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/strand.hpp>
#include <unordered_map>

#include "core/log.h"
#include "core/protocol.h"

namespace tolvani {
namespace asio = boost::asio;

namespace {

void close_signed_out(Socket& socket) {
    socket.close(static_cast<boost::beast::websocket::close_code>(CloseCode::kSignedOut),
                 "Du wurdest abgemeldet.");
}

}  // namespace

SocketWatch::SocketWatch(asio::io_context& io, SocketRegistry& sockets, SessionService& sessions,
                         std::chrono::seconds idle_timeout, std::chrono::seconds session_check_interval)
    : sockets_(sockets),
      sessions_(sessions),
      idle_timeout_(idle_timeout),
      session_check_interval_(session_check_interval),
      silence_pause_(asio::make_strand(io)),
      session_pause_(asio::make_strand(io)) {}

void SocketWatch::start() {
    // Detached, and the coroutine uses `this`: the watch has to outlive both loops.
    asio::co_spawn(silence_pause_.executor(), watch_silence(), asio::detached);
    asio::co_spawn(session_pause_.executor(), watch_sessions(), asio::detached);
}

void SocketWatch::stop() {
    // Set before the timers stop: a session round under way is not waiting on its timer, and sees
    // the flag before its next session.
    stopped_ = true;
    silence_pause_.stop();
    session_pause_.stop();
}

// idle_timeout_ is held in milliseconds, so that a timeout of 60 s gives steps of 7500 ms, where
// whole seconds would give 7 s.
asio::awaitable<void> SocketWatch::watch_silence() {
    // An eighth of the timeout between looks: a peer is pinged after half to five eighths of it in
    // silence, and closed after all of it to an eighth more.
    const auto step = idle_timeout_ / 8;
    for (;;) {
        const bool watching = co_await silence_pause_.wait(step);
        if (!watching) {
            co_return;
        }
        for (const std::shared_ptr<Socket>& socket : sockets_.all()) {
            socket->check_silence(idle_timeout_);
        }
    }
}

asio::awaitable<void> SocketWatch::watch_sessions() {
    for (;;) {
        // The wait begins when the round before has ended, so rounds do not overlap however long
        // the checks take.
        const bool watching = co_await session_pause_.wait(session_check_interval_);
        if (!watching) {
            co_return;
        }
        co_await check_sessions();
    }
}

asio::awaitable<void> SocketWatch::check_sessions() {
    std::unordered_map<std::string, std::vector<std::shared_ptr<Socket>>> by_session;
    // all() returns a vector of its own, so its pointers can be moved out without touching the
    // registry. The groups then keep the sockets alive across the co_awaits below.
    for (std::shared_ptr<Socket>& socket : sockets_.all()) {
        by_session[socket->caller().session_id].push_back(std::move(socket));
    }
    for (const auto& [session_id, sockets] : by_session) {
        if (stopped_) {
            co_return;
        }
        // One caller stands for the whole group: three sockets of a session cost one check and
        // share its result.
        const bool live = co_await is_live(sockets.front()->caller());
        if (!live) {
            for (const std::shared_ptr<Socket>& socket : sockets) {
                close_signed_out(*socket);
            }
        }
    }
}

asio::awaitable<void> SocketWatch::check_session(Socket& socket) {
    const bool live = co_await is_live(socket.caller());
    if (!live) {
        close_signed_out(socket);
    }
}

asio::awaitable<bool> SocketWatch::is_live(const Caller& caller) {
    try {
        co_return co_await sessions_.is_live(caller);
    } catch (const std::exception& error) {
        log::realtime().warn("cannot check a socket's session: {}", error.what());
    }
    // Reached only after an exception: the socket stays open, and a later round asks again.
    co_return true;
}

}  // namespace tolvani
