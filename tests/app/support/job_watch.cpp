#include "tests/app/support/job_watch.hpp"

#include <condition_variable>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace app::testing {

namespace {

// After the failure, how long the watch still waits before it lets the
// threads go, so that the program's end does not meet them.
constexpr std::chrono::seconds last_wait{60};

} // namespace

struct JobWatch::State {
    std::mutex lock;
    std::condition_variable changed;
    std::size_t running = 0;
    std::vector<std::thread> threads;
};

JobWatch::JobWatch(std::chrono::milliseconds wind_down) : m_state(std::make_shared<State>()), m_wind_down(wind_down) {}

JobWatch::~JobWatch() { end(); }

jobs::JobRunner JobWatch::runner(std::function<void()> repaint) const {
    jobs::ThreadStart start = [state = m_state](std::move_only_function<void()> main) {
        std::lock_guard guard(state->lock);
        ++state->running;
        try {
            state->threads.emplace_back([state, main = std::move(main)]() mutable {
                main();
                // What the job captured goes before it counts as over.
                main = nullptr;
                std::lock_guard done(state->lock);
                --state->running;
                state->changed.notify_all();
            });
        } catch (...) {
            --state->running;
            throw;
        }
    };
    return jobs::JobRunner(std::move(repaint), std::move(start), core::runtime::Runtime::shared());
}

std::size_t JobWatch::running() const {
    std::lock_guard guard(m_state->lock);
    return m_state->running;
}

bool JobWatch::wait_idle(std::chrono::milliseconds limit) const {
    std::unique_lock guard(m_state->lock);
    return m_state->changed.wait_for(guard, limit, [&] { return m_state->running == 0; });
}

void JobWatch::end() {
    if (!wait_idle(m_wind_down)) {
        ADD_FAILURE() << running() << " job(s) still running " << m_wind_down.count()
                      << " ms after the test: cancel every job the test starts and wait for its end";
        if (!wait_idle(last_wait)) {
            std::lock_guard guard(m_state->lock);
            for (std::thread& thread : m_state->threads)
                thread.detach();
            m_state->threads.clear();
            return;
        }
    }
    std::vector<std::thread> threads;
    {
        std::lock_guard guard(m_state->lock);
        threads = std::exchange(m_state->threads, {});
    }
    // A joined thread has run its thread-local cleanup too, which the count cannot see.
    for (std::thread& thread : threads)
        thread.join();
}

} // namespace app::testing
