// Test-only: an application context over a fresh temporary layout, with the
// real job runner, settings, catalogs and centres, an in-memory
// secret store and a clock the test moves. Its end waits for the jobs started
// through it and fails the test that left one running (see job_watch.hpp).
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>

#include "app/context/app_ctx.hpp"
#include "core/config/settings.hpp"
#include "tests/app/support/job_watch.hpp"
#include "tests/support/temp_dir.hpp"

namespace app::testing {

// Steady and wall time move together.
class ManualClock final : public context::Clock {
public:
    std::chrono::steady_clock::time_point now() const override { return m_now; }
    std::int64_t unix_seconds() const override { return m_unix; }
    void advance(std::chrono::seconds step) {
        m_now += step;
        m_unix += step.count();
    }
    void set_unix(std::int64_t seconds) { m_unix = seconds; }

private:
    std::chrono::steady_clock::time_point m_now{std::chrono::hours(1)};
    std::int64_t m_unix = 1'800'000'000;
};

// The defaults, with the service, the model server and the release manifest on
// a closed loopback port, so that the heartbeat and checks fail at once
// instead of going out.
core::config::Settings test_settings();

// Data, configuration and cache folders under one temporary folder.
core::paths::AppPaths temp_layout(const test_support::TempDir& dir);

class TestCtx {
public:
    // Throws when the job runner cannot start, which fails the test.
    explicit TestCtx(core::config::Settings settings = test_settings());
    // Over a layout the test prepared, for files that must be there before construction.
    TestCtx(core::config::Settings settings, const std::function<void(const core::paths::AppPaths&)>& prepare);
    // Before the context and the folder go, so that no job outlives them.
    ~TestCtx();
    TestCtx(const TestCtx&) = delete;
    TestCtx& operator=(const TestCtx&) = delete;

    test_support::TempDir dir;
    ManualClock clock;
    JobWatch watch;
    context::AppCtx ctx;
};

} // namespace app::testing
