#include "core/runtime/runtime.hpp"

#include <algorithm>
#include <cstdlib>

namespace core::runtime {
namespace {
unsigned cores() { return std::max(2u, std::thread::hardware_concurrency()); }
} // namespace

Runtime::Runtime(unsigned io_threads, unsigned blocking_threads)
    : m_blocking(blocking_threads ? blocking_threads : std::max(4u, cores() * 2)) {
    m_guard.emplace(m_io.get_executor());
    unsigned n = io_threads ? io_threads : std::min(4u, cores());
    for (unsigned i = 0; i < n; ++i)
        m_threads.emplace_back([this] { m_io.run(); });
}

Runtime::~Runtime() {
    m_guard.reset();
    m_io.stop();
    for (auto& t : m_threads)
        t.join();
    m_blocking.join();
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
    m_io.stop();
    m_blocking.stop();
}

} // namespace core::runtime
