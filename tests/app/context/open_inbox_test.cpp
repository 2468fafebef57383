/*
 * Checks an inbox that passes file paths, possibly from another thread, to a reader one at a time
 * and asks for a frame through the connected notifier. Copies share one queue, so a path delivered
 * to a copy comes out of the original.
 */
#include "app/open_inbox/open_inbox.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

using app::open_inbox::OpenInbox;
using std::filesystem::path;

TEST(OpenInbox, OnePathPerCallOldestFirstAndAnotherFrameWhileMoreWait) {
    OpenInbox inbox;
    OpenInbox clone = inbox;
    int calls = 0;
    clone.deliver({"/a.pdf", "/b.docx"}); // before a notifier: the paths only wait
    inbox.connect([&] { ++calls; });
    EXPECT_EQ(calls, 1) << "connecting with paths waiting asks for a frame at once";
    clone.deliver({"/c.txt"});
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(inbox.next(), path("/a.pdf"));
    EXPECT_EQ(calls, 3);
    EXPECT_EQ(inbox.next(), path("/b.docx"));
    EXPECT_EQ(calls, 4);
    EXPECT_EQ(inbox.next(), path("/c.txt"));
    EXPECT_EQ(calls, 4) << "the last path asks for no further frame";
    EXPECT_EQ(inbox.next(), std::nullopt);
}

TEST(OpenInbox, ConnectingToAnEmptyInboxCallsNothing) {
    OpenInbox inbox;
    int first = 0;
    int second = 0;
    inbox.connect([&] { ++first; });
    inbox.connect([&] { ++second; });
    inbox.deliver({"/x.pdf"});
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 1) << "a new notifier replaces the old one";
}

TEST(OpenInbox, DeliveriesFromAnotherThreadArriveWhole) {
    OpenInbox inbox;
    std::atomic<int> calls = 0;
    inbox.connect([&] { ++calls; });
    std::thread sender([clone = inbox] {
        for (int i = 0; i < 200; ++i)
            clone.deliver({path("/f" + std::to_string(i))});
    });
    sender.join();
    for (int i = 0; i < 200; ++i)
        ASSERT_EQ(inbox.next(), path("/f" + std::to_string(i)));
    EXPECT_EQ(inbox.next(), std::nullopt);
    // Each delivery calls the notifier once, 200 in all; each next() but the last leaves a path
    // waiting and calls it again, 199 times. Joining the sender before reading keeps this sum
    // fixed.
    EXPECT_EQ(calls.load(), 200 + 199);
}

} // namespace
