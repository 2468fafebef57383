/*
 * Plays the job's part by hand: the test sends events into a channel and polls the handle at the
 * other end, so no thread or timing is involved. Events wait in the channel until poll() takes
 * them, keeping the newest progress and stopping at the final outcome. The last test uses the
 * channel alone, to pin down what each end sees once the other has gone.
 */
#include "app/jobs/job_handle.hpp"

#include <optional>
#include <string>

#include <gtest/gtest.h>

namespace app::jobs {
namespace {

core::Progress step(std::uint64_t done) { return core::Progress{"step", done, 8, core::ProgressKind::Step}; }

// Both ends are optional so that the constructor can fill them from one channel and a test can
// drop the sender, as a job that ends would.
struct Wired {
    std::optional<ChannelSender<JobEvent<int>>> sender;
    std::optional<JobHandle<int>> handle;

    Wired() {
        auto [s, r] = make_channel<JobEvent<int>>();
        sender.emplace(std::move(s));
        handle.emplace(std::move(r), core::CancelToken());
    }
    // A failed assertion here leaves only this helper, not the test that called it.
    void progress(std::uint64_t done) { ASSERT_TRUE(sender->send(JobEvent<int>{step(done)})); }
    void done(Outcome<int> outcome) { ASSERT_TRUE(sender->send(JobEvent<int>{JobEvent<int>::Done{std::move(outcome)}})); }
};

TEST(JobHandle, PollKeepsOnlyTheNewestReportWhileTheJobRuns) {
    Wired w;
    w.handle->poll();
    EXPECT_FALSE(w.handle->progress());
    for (std::uint64_t i = 1; i <= 5; ++i)
        w.progress(i);
    // One poll takes all five queued reports; 5 replaces 1 to 4.
    w.handle->poll();
    EXPECT_EQ(w.handle->progress(), step(5));
    EXPECT_FALSE(w.handle->finished());
    EXPECT_FALSE(w.handle->result());
}

TEST(JobHandle, PollStopsAtTheFinalEvent) {
    Wired w;
    w.progress(1);
    w.progress(2);
    w.done(7);
    w.progress(3); // never read
    w.handle->poll();
    EXPECT_EQ(w.handle->progress(), step(2));
    ASSERT_TRUE(w.handle->finished());
    // Taking the outcome empties result() but leaves the handle finished. The poll after it must
    // not read the queued third report, so progress stays at 2.
    EXPECT_EQ(w.handle->take_result(), Outcome<int>(7));
    w.handle->poll();
    EXPECT_TRUE(w.handle->finished());
    EXPECT_FALSE(w.handle->result());
    EXPECT_EQ(w.handle->progress(), step(2));
}

TEST(JobHandle, AJobGoneWithoutAFinalEventIsUnavailable) {
    Wired w;
    w.progress(3);
    // Drops the only sender. The queued report is still delivered first; the disconnect behind it
    // then becomes Unavailable.
    w.sender.reset();
    w.handle->poll();
    ASSERT_TRUE(w.handle->finished());
    EXPECT_EQ(w.handle->result(), Outcome<int>(std::unexpected(JobError(JobError::Unavailable{}))));
    EXPECT_EQ(w.handle->progress(), step(3));
}

TEST(JobHandle, AFinalEventSentBeforeTheJobEndedIsStillSeen) {
    Wired w;
    w.done(std::unexpected(JobError(JobError::Offline{"down"})));
    w.sender.reset();
    w.handle->poll();
    EXPECT_EQ(w.handle->result(), Outcome<int>(std::unexpected(JobError(JobError::Offline{"down"}))));
}

TEST(JobHandle, FinishCompletesTheHandleAndItsChannelIsNoLongerRead) {
    Wired w;
    w.handle->finish(std::unexpected(JobError(JobError::Cancelled{})));
    // The send itself still succeeds, but its value must not replace the Cancelled outcome already
    // set.
    w.done(1);
    w.handle->poll();
    EXPECT_EQ(w.handle->result(), Outcome<int>(std::unexpected(JobError(JobError::Cancelled{}))));
}

TEST(JobHandle, CancelSetsTheSharedFlagOnly) {
    Wired w;
    w.handle->cancel();
    w.handle->cancel();
    EXPECT_TRUE(w.handle->is_cancelled());
    EXPECT_FALSE(w.handle->finished());
}

TEST(JobChannel, TellsEmptyFromDisconnectedAndHandsBackWhenNobodyListens) {
    auto [sender, receiver] = make_channel<std::string>();
    EXPECT_TRUE(std::holds_alternative<ChannelEmpty>(receiver.try_receive()));
    {
        ChannelSender<std::string> clone = sender;
        ASSERT_TRUE(clone.send("a"));
    }
    ASSERT_TRUE(sender.send("b"));
    {
        // Ends the last sender while "a" and "b" are still queued; both must come out before the
        // channel counts as disconnected.
        auto dropped = std::move(sender);
    }
    EXPECT_EQ(std::get<std::string>(receiver.try_receive()), "a");
    EXPECT_EQ(std::get<std::string>(receiver.try_receive()), "b");
    EXPECT_TRUE(std::holds_alternative<ChannelDisconnected>(receiver.try_receive()));

    auto [late_sender, late_receiver] = make_channel<std::string>();
    {
        auto gone = std::move(late_receiver);
    }
    // The text comes back in the error, so a refused send loses nothing.
    auto refused = late_sender.send("kept");
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), "kept");
}

} // namespace
} // namespace app::jobs
