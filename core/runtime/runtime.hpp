// The program's one async runtime: an Asio I/O context run by a few threads
// and a separate pool for blocking work. Coroutines are asio::awaitable.
#pragma once

#include <atomic>
#include <exception>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <type_traits>
#include <utility>

#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>
#include <asio/io_context.hpp>
#include <asio/use_awaitable.hpp>

#include "core/error/core_error.hpp"

namespace core::runtime {

template <typename T>
using Task = asio::awaitable<T>;

class Runtime {
public:
    // Threads running the I/O context and threads of the blocking pool; 0 picks from the core count.
    explicit Runtime(unsigned io_threads = 0, unsigned blocking_threads = 0);
    ~Runtime();
    Runtime(const Runtime&) = delete;
    Runtime& operator=(const Runtime&) = delete;

    // Process-wide runtime, started on first use; at exit its threads stop
    // taking work, but nothing waits for work still running.
    static Runtime& shared();

    asio::io_context& io() { return m_io; }
    asio::io_context::executor_type executor() { return m_io.get_executor(); }
    asio::io_context& blocking_pool() { return m_blocking; }

    // Runs `work` on the blocking pool; the awaiting coroutine resumes on its own executor.
    // When `work` returns a Result, an exception it throws becomes
    // CoreError::Config "<failure>: <what>"; otherwise it reaches the awaiter.
    template <typename F>
    Task<std::invoke_result_t<F>> spawn_blocking(F work, std::string_view failure = "blocking task failed");

    // Runs `task` on the runtime and waits for it; call only from outside the runtime's threads.
    template <typename T>
    T block_on(Task<T> task);

private:
    using Guard = asio::executor_work_guard<asio::io_context::executor_type>;

    void stop_without_waiting();
    void run(asio::io_context& context);

    asio::io_context m_io;
    asio::io_context m_blocking;
    std::optional<Guard> m_io_guard;
    std::optional<Guard> m_blocking_guard;
    std::atomic<bool> m_exiting{false};
    std::vector<std::thread> m_threads;
};

namespace detail {
template <typename T>
constexpr bool is_result = false;
template <typename T>
constexpr bool is_result<Result<T>> = true;

// co_spawn needs a default-constructible result; results may not be.
template <typename T>
struct Slot {
    std::optional<T> value;
};
template <>
struct Slot<void> {};

// Free coroutines, not capturing lambdas: a coroutine keeps its parameters in
// its frame, while a lambda's captures die with the closure co_spawn drops.
template <typename F, typename R = std::invoke_result_t<F>>
Task<Slot<R>> run_work(F work) {
    if constexpr (std::is_void_v<R>) {
        work();
        co_return Slot<R>{};
    } else {
        Slot<R> slot;
        slot.value.emplace(work());
        co_return slot;
    }
}

template <typename T>
Task<Slot<T>> into_slot(Task<T> task) {
    if constexpr (std::is_void_v<T>) {
        co_await std::move(task);
        co_return Slot<T>{};
    } else {
        // GCC 12 miscompiles co_await inside a braced initializer: take the value first.
        T value = co_await std::move(task);
        Slot<T> slot;
        slot.value.emplace(std::move(value));
        co_return slot;
    }
}
} // namespace detail

template <typename F>
Task<std::invoke_result_t<F>> Runtime::spawn_blocking(F work, std::string_view failure) {
    using R = std::invoke_result_t<F>;
    if constexpr (detail::is_result<R>) {
        std::string what;
        // A coroutine may not suspend inside a handler: the slot waits outside it.
        std::optional<detail::Slot<R>> slot;
        try {
            slot.emplace(co_await asio::co_spawn(m_blocking, detail::run_work(std::move(work)), asio::use_awaitable));
        } catch (const std::exception& e) {
            what = e.what();
        } catch (...) {
            what = "unknown exception";
        }
        if (!slot)
            co_return fail(CoreError::config(std::string(failure) + ": " + what));
        co_return std::move(*slot->value);
    } else {
        auto slot = co_await asio::co_spawn(m_blocking, detail::run_work(std::move(work)), asio::use_awaitable);
        if constexpr (!std::is_void_v<R>)
            co_return std::move(*slot.value);
    }
}

template <typename T>
T Runtime::block_on(Task<T> task) {
    std::promise<detail::Slot<T>> promise;
    auto future = promise.get_future();
    asio::co_spawn(m_io, detail::into_slot(std::move(task)), [&promise](std::exception_ptr e, detail::Slot<T> slot) {
        if (e)
            promise.set_exception(e);
        else
            promise.set_value(std::move(slot));
    });
    auto slot = future.get();
    if constexpr (!std::is_void_v<T>)
        return std::move(*slot.value);
}

} // namespace core::runtime
