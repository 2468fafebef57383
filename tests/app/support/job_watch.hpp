// Test-only: job runners whose job threads the test waits for. A job still
// running when the test program ends can meet the libraries' at-exit cleanup
// (OpenSSL's) and crash the program after the test passed, so every test ends
// every job it starts; the watch's end is the net that holds it to that.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>

#include "app/jobs/job_runner.hpp"

namespace app::testing {

class JobWatch {
public:
    // `wind_down`: what a job that was cancelled, or failed at once, may take
    // to end on a busy machine; a job running longer was left running.
    explicit JobWatch(std::chrono::milliseconds wind_down = std::chrono::seconds(10));
    // Ends as end() does.
    ~JobWatch();
    JobWatch(const JobWatch&) = delete;
    JobWatch& operator=(const JobWatch&) = delete;

    // A runner on the shared runtime whose jobs this watch counts and joins.
    jobs::JobRunner runner(std::function<void()> repaint = [] {}) const;

    // Jobs started and not yet over.
    std::size_t running() const;
    // True once no job runs, false when `limit` passed first.
    bool wait_idle(std::chrono::milliseconds limit) const;

    // Waits the wind-down for the jobs and fails the current test if any
    // still runs then; joins every job thread, each after it has ended.
    void end();

private:
    struct State;
    std::shared_ptr<State> m_state;
    std::chrono::milliseconds m_wind_down;
};

} // namespace app::testing
