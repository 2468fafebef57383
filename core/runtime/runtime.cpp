#include "core/runtime/runtime.hpp"

#include <algorithm>
#include <chrono>
#include <cstdlib>

namespace core::runtime {
namespace {
unsigned cores() { return std::max(2u, std::thread::hardware_concurrency()); }
} // namespace

Runtime::Runtime(unsigned io_threads, unsigned blocking_threads) {
    m_io_guard.emplace(m_io.get_executor());
    m_blocking_guard.emplace(m_blocking.get_executor());
    const unsigned io = io_threads ? io_threads : std::min(4u, cores());
    const unsigned blocking = blocking_threads ? blocking_threads : std::max(4u, cores() * 2);
    for (unsigned i = 0; i < io; ++i)
        m_threads.emplace_back([this] { run(m_io); });
    for (unsigned i = 0; i < blocking; ++i)
        m_threads.emplace_back([this] { run(m_blocking); });
}

Runtime::~Runtime() {
    m_io_guard.reset();
    m_io.stop();
    // Blocking work already queued still runs to its end, as before.
    m_blocking_guard.reset();
    for (auto& t : m_threads)
        t.join();
}

void Runtime::run(asio::io_context& context) {
    context.run();
    // A thread that ended while the process exits would free its thread-local
    // state of libraries (OpenSSL) while their at-exit cleanup frees the same
    // state on the main thread: it waits instead, and the process's end takes it.
    if (m_exiting.load())
        for (;;)
            std::this_thread::sleep_for(std::chrono::hours(1));
}

Runtime& Runtime::shared() {
    // Never destroyed: a detached job may still be waiting on it, or running
    // blocking work, when the process ends. Exit stops it without waiting.
    static Runtime* runtime = [] {
        auto* made = new Runtime;
        std::atexit([] { runtime->stop_without_waiting(); });
        return made;
    }();
    return *runtime;
}

void Runtime::stop_without_waiting() {
    m_exiting.store(true);
    m_io.stop();
    m_blocking.stop();
}

} // namespace core::runtime
