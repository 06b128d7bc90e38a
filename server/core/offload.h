#pragma once

#include <boost/asio/async_result.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/bind_executor.hpp>
#include <boost/asio/dispatch.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <exception>
#include <type_traits>
#include <utility>

namespace tolvani {

// Runs blocking `work()` on `executor` (a thread pool) and resumes the awaiting coroutine on its own
// executor, so that slow work (database, password hashing) never holds a network thread. Not itself a
// coroutine: GCC 12 mishandles lambdas passed by value into coroutines.
template <class Result>
struct OffloadSignature {
    using type = void(std::exception_ptr, Result);
};
template <>
struct OffloadSignature<void> {
    using type = void(std::exception_ptr);
};

// Resumes the coroutine awaiting `handler` on the coroutine's own executor, with `results`.
template <class Handler, class... Results>
void resume_awaiting(Handler handler, Results... results) {
    auto resume_executor = boost::asio::get_associated_executor(handler);
    boost::asio::dispatch(resume_executor, [handler = std::move(handler), results...]() mutable {
        std::move(handler)(std::move(results)...);
    });
}

template <class Executor, class Work>
auto offload(Executor executor, Work work) {
    using Result = std::invoke_result_t<Work&>;
    constexpr bool kVoid = std::is_void_v<Result>;
    using Signature = typename OffloadSignature<Result>::type;
    static_assert(kVoid || std::is_default_constructible_v<Result>, "offloaded results travel by value");

    auto initiation = [executor](auto handler, Work work) {
        boost::asio::post(executor, [handler = std::move(handler), work = std::move(work)]() mutable {
            auto resume = [&](auto... results) {
                resume_awaiting(std::move(handler), std::move(results)...);
            };
            if constexpr (kVoid) {
                std::exception_ptr failure;
                try {
                    work();
                } catch (...) {
                    failure = std::current_exception();
                }
                resume(failure);
            } else {
                std::exception_ptr failure;
                Result result{};
                try {
                    result = work();
                } catch (...) {
                    failure = std::current_exception();
                }
                resume(failure, std::move(result));
            }
        });
    };
    return boost::asio::async_initiate<const boost::asio::use_awaitable_t<>, Signature>(
        std::move(initiation), boost::asio::use_awaitable, std::move(work));
}

}  // namespace tolvani
