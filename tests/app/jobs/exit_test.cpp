// Ending the program while detached jobs still run: on a timer, on blocking
// work, and reporting progress to a window already gone.
#include <gtest/gtest.h>

#include "tests/support/shell.hpp"

namespace app::jobs {
namespace {

TEST(JobExit, TheProgramEndsAtOnceWhileJobsStillRun) {
    // The jobs wait ten minutes; `timeout` ends a hung program with 124.
    auto run = test_support::run_shell(std::string("timeout 60 ") + RAVILO_EXIT_PROBE);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "closing\n");
}

} // namespace
} // namespace app::jobs
