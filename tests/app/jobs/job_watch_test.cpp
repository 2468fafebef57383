// The tests' net for jobs left running: it waits for the jobs that end on
// their own and fails the test that left one running past the wind-down.
#include "tests/app/support/job_watch.hpp"

#include <atomic>
#include <thread>

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

namespace app::testing {
namespace {

using namespace std::chrono_literals;

TEST(JobWatch, WaitsForAJobThatEndsWithinTheWindDownAndFailsOneThatRunsPastIt) {
    struct Case {
        std::chrono::milliseconds runs;
        bool fails;
    };
    for (const Case& c : {Case{0ms, false}, Case{100ms, false}, Case{4s, true}}) {
        auto ended = std::make_shared<std::atomic<bool>>(false);
        JobWatch watch(2s);
        auto handle = watch.runner().spawn([runs = c.runs, ended](core::JobContext&) -> core::Result<int> {
            std::this_thread::sleep_for(runs);
            ended->store(true);
            return 1;
        });
        if (c.fails)
            EXPECT_NONFATAL_FAILURE(watch.end(), "1 job(s) still running 2000 ms after the test");
        else
            watch.end();
        // Even past the wind-down the job is not left to the program's end.
        EXPECT_TRUE(ended->load()) << c.runs.count();
        EXPECT_EQ(watch.running(), 0u) << c.runs.count();
    }
}

TEST(JobWatch, ACancelledJobCountsUntilItsThreadEnds) {
    JobWatch watch(10s);
    auto handle = watch.runner().spawn([](core::JobContext& job) -> core::Result<int> {
        while (job.cancel.check())
            std::this_thread::sleep_for(1ms);
        return 1;
    });
    EXPECT_FALSE(watch.wait_idle(50ms));
    handle.cancel();
    EXPECT_TRUE(watch.wait_idle(10s));
    handle.poll();
    EXPECT_TRUE(handle.finished());
}

} // namespace
} // namespace app::testing
