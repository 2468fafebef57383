/*
 * Checks that copies of a CancelToken act on one flag, and that a JobContext hands its reports to
 * the callback in order or, when silent, takes them without one.
 */
#include "core/job/job_context.hpp"

#include <vector>

#include <gtest/gtest.h>

namespace core {
namespace {

TEST(CancelToken, CopiesShareOneFlag) {
    CancelToken token;
    CancelToken copy = token;
    EXPECT_TRUE(token.check());
    copy.cancel();
    EXPECT_TRUE(token.is_cancelled());
    auto result = token.check();
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().text(), "operation cancelled");
    // A second cancel is allowed and changes nothing.
    copy.cancel();
    EXPECT_TRUE(copy.is_cancelled());
}

TEST(JobContext, ReportsStepAndDownloadProgress) {
    std::vector<Progress> seen;
    JobContext context([&](Progress p) { seen.push_back(std::move(p)); });
    context.report(3, 10, "page 3 of 10");
    std::string label = "uzb.traineddata";
    // A total of 0 is passed on as it is; the kind alone tells this report from a step.
    context.report_download(0, 0, label);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0], (Progress{"page 3 of 10", 3, 10, ProgressKind::Step}));
    EXPECT_EQ(seen[1], (Progress{"uzb.traineddata", 0, 0, ProgressKind::Download}));
}

TEST(JobContext, SilentContextAcceptsAnything) {
    auto context = JobContext::silent();
    for (int i = 0; i < 1000; ++i)
        context.report(i, 1000, "x");
    EXPECT_FALSE(context.cancel.is_cancelled());
}

} // namespace
} // namespace core
