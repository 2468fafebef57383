#include "core/runtime/runtime.hpp"

#include <algorithm>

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
    static Runtime runtime;
    return runtime;
}

} // namespace core::runtime
