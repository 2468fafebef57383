/*
 * Checks the sliding minute and day caps on translated characters at three levels: a window given
 * explicit instants, a limiter whose copies charge one record, and an engine that waits for room
 * before it hands a chunk to an inner translator. In the engine tests a chunk goes through the
 * helper into the engine, is charged in code points, and then reaches a stub that echoes or fails.
 * Time is passed in or read from a pace object that jumps ahead instead of sleeping, so minutes of
 * pacing finish at once.
 */
#include "core/offline/fair_use_engine.hpp"

#include <thread>

#include <gtest/gtest.h>

namespace core::offline {
namespace {

using namespace std::chrono_literals;
using Clock = FairWindow::Clock;

// The minute cap comes first, then the day cap, both in characters.
const FairLimits caps{30000, 2000000};

TEST(FairWindow, SlidesTheMinuteAndTheDay) {
    const Clock::time_point t0 = Clock::now();
    struct Step {
        // Offset from t0, not from the step before, so a later step can also go back in time.
        Clock::duration at;
        std::uint64_t chars;
        // Empty when the charge is admitted, otherwise the cap that refuses it.
        std::optional<FairLimit> refused;
    };
    struct Case {
        const char* name;
        FairLimits limits;
        std::vector<Step> steps;
    };
    // In the sliding case 60 and 40 fill the minute. At 61 s the 60 has aged out and 40 remain, so
    // 61 more would make 101 and is refused, while 60 lands exactly on 100. In the day case the
    // first 100 still count at 86,399.9 s, and 51 more would make 151 against 150.
    const Case cases[] = {
        {"the cap passes, one more does not", caps, {{0s, 30000, {}}, {0s, 1, FairLimit::Minute}}},
        {"one more on an empty record", caps, {{0s, 30001, FairLimit::Minute}, {90s, 30001, FairLimit::Minute}}},
        {"both caps give Day", {100, 50}, {{0s, 101, FairLimit::Day}}},
        {"59.9 s still counts, 60 s does not",
         caps,
         {{0s, 30000, {}}, {59900ms, 1, FairLimit::Minute}, {60s, 30000, {}}}},
        {"the minute slides instead of starting over",
         {100, 1000},
         {{0s, 60, {}}, {30s, 40, {}}, {61s, 61, FairLimit::Minute}, {61s, 60, {}}}},
        {"the day keeps 86,399.9 s and drops 86,400 s",
         {100, 150},
         {{0s, 100, {}}, {86399900ms, 51, FairLimit::Day}, {86400s, 100, {}}}},
        {"a refusal records nothing", {100, 1000}, {{0s, 101, FairLimit::Minute}, {0s, 100, {}}}},
        {"an entry from the future counts as now", {100, 1000}, {{10s, 100, {}}, {0s, 1, FairLimit::Minute}}},
    };
    for (const Case& c : cases) {
        // Steps of one case build on one record, and no case sees the charges of another.
        FairWindow window;
        for (const Step& step : c.steps) {
            auto passed = window.admit(t0 + step.at, step.chars, c.limits);
            EXPECT_EQ(passed ? std::nullopt : std::optional(passed.error()), step.refused) << c.name;
        }
    }
}

TEST(FairWindow, StrictCapsAndTheRoomAhead) {
    // A divisor of 5 cuts both caps to a fifth, while 0 leaves them as they are.
    EXPECT_EQ(caps.strict(5), (FairLimits{6000, 400000}));
    EXPECT_EQ(caps.strict(0), caps);
    const Clock::time_point t0 = Clock::now();
    FairWindow window;
    ASSERT_TRUE(window.admit(t0, 60, {100, 1000}));
    ASSERT_TRUE(window.admit(t0 + 10s, 30, {100, 1000}));
    // 90 of 100 are used, so 10 more fit without a wait and the answer is the instant asked about.
    EXPECT_EQ(window.minute_room(t0 + 20s, 10, {100, 1000}), t0 + 20s);
    // 50 fit once the 60 charged at t0 leave the minute: 30 + 50 = 80.
    EXPECT_EQ(window.minute_room(t0 + 20s, 50, {100, 1000}), t0 + 60s);
    // 100 need an empty minute, which comes when the 30 charged at 10 s leave at 70 s.
    EXPECT_EQ(window.minute_room(t0 + 20s, 100, {100, 1000}), t0 + 70s);
    // More than the cap itself fits at no time, so there is no instant to return.
    EXPECT_EQ(window.minute_room(t0 + 20s, 101, {100, 1000}), std::nullopt);
    // Shrunk caps under a use already above them refuse even nothing.
    EXPECT_EQ(window.check(t0 + 20s, 0, 0, FairLimits{100, 1000}.strict(2)).error(), FairLimit::Minute);
}

TEST(FairUseLimiter, CopiesShareTheRecordAndRefusalsCarryTheText) {
    FairUseLimiter a(10, 1000);
    FairUseLimiter b = a;
    const auto t = Clock::now();
    EXPECT_TRUE(a.take(8, t));
    // The copy sees the 8 charged through the other object: 8 + 3 is over 10.
    EXPECT_EQ(b.take(3, t).error().text(), "too many offline translations in a minute");
    // 6 is within the minute cap of 10 but over the day cap of 5.
    EXPECT_EQ(FairUseLimiter(10, 5).take(6, t).error().text(),
              "the daily fair-use volume for offline translation is used up");
}

TEST(FairUseLimiter, ThreadsChargingAtOnceNeverPassACapTogether) {
    // The threads ask for 8 * 200 * 7 = 11,200 in total, so the minute cap must refuse some. The
    // day cap of 5,000 stays out of reach, and the single shared instant keeps charges from aging
    // out.
    FairUseLimiter limiter(1000, 5000);
    const auto t = Clock::now();
    std::atomic<std::uint64_t> passed{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < 8; ++i)
        threads.emplace_back([&] {
            for (int k = 0; k < 200; ++k)
                if (limiter.take(7, t))
                    passed += 7;
        });
    for (auto& thread : threads)
        thread.join();
    // An exact match also shows that refusals take up no room; a 143rd charge would make 1,001.
    EXPECT_EQ(passed.load(), 994u); // 142 charges of 7 fit under 1000
}

// A clock that moves only when the guard waits.
class FakePace final : public FairPace {
public:
    explicit FakePace(Clock::time_point start) : m_now(start) {}
    Clock::time_point now() const override { return m_now; }
    // Cancellation is checked first, so a cancelled wait neither counts nor moves the clock.
    runtime::Task<Result<void>> wait_until(Clock::time_point until, const CancelToken& cancel) const override {
        if (auto live = cancel.check(); !live)
            co_return live;
        waits++;
        // An instant already past must not turn the clock back.
        m_now = std::max(m_now, until);
        co_return Result<void>{};
    }
    mutable int waits = 0;

private:
    mutable Clock::time_point m_now;
};

class Echo final : public translate::TranslationEngine {
public:
    explicit Echo(bool fails = false) : m_fails(fails) {}
    Result<std::vector<translate::Language>> languages() const override { return std::vector<translate::Language>{}; }
    Result<void> admit(std::uint64_t, std::string_view, std::string_view) const override { return {}; }
    runtime::Task<Result<std::string>> translate_chunk(std::string text, std::string, std::string,
                                                       CancelToken) const override {
        if (m_fails)
            co_return fail(CoreError::network("down"));
        co_return text;
    }

private:
    bool m_fails;
};

// Blocks the calling thread until the one chunk has ended, and returns its result or error.
Result<std::string> chunk(const FairUseEngine& engine, std::string text, CancelToken cancel = {}) {
    return runtime::Runtime::shared().block_on(engine.translate_chunk(std::move(text), "uz", "en", std::move(cancel)));
}

TEST(FairUseEngine, AnAdmittedDocumentIsPacedThroughTheMinuteInsteadOfFailing) {
    auto pace = std::make_shared<FakePace>(Clock::now());
    const Clock::time_point start = pace->now();
    FairUseLimiter limiter(30000, 2000000);
    FairUseEngine engine(std::make_shared<Echo>(), limiter, 1800, pace);
    // The whole document is far over one minute's cap but within the day's, and admission must not
    // refuse it for the former.
    ASSERT_TRUE(engine.admit(200000, "uz", "en"));
    const std::string piece(1800, 'a');
    std::uint64_t done = 0;
    // 112 pieces of 1,800 are sent. At most 16 of them (28,800) fit in a minute, so seven bursts
    // need at least six waits.
    while (done < 200000) {
        const auto translated = chunk(engine, piece);
        ASSERT_TRUE(translated) << translated.error().text();
        done += piece.size();
    }
    EXPECT_GT(pace->waits, 0);
    // 30,000 a minute: 200,000 characters need more than six minutes.
    EXPECT_GE(pace->now() - start, 6min);
    EXPECT_TRUE(limiter.check(0, 0, pace->now()));
}

TEST(FairUseEngine, ChargesCodePointsAndRefusesWhatCanNeverFit) {
    auto pace = std::make_shared<FakePace>(Clock::now());
    FairUseLimiter limiter(30, 1000);
    FairUseEngine engine(std::make_shared<Echo>(), limiter, 1800, pace);
    EXPECT_TRUE(chunk(engine, "Ташкентлик"));         // 10 letters, 20 bytes
    // 10 + 20 just reaches 30. Had bytes been charged, 20 + 20 would be refused.
    EXPECT_TRUE(limiter.check(20, pace->now()));      // 10 of 30 used
    // 31 can never fit under 30, so the engine refuses at once instead of waiting, as the zero
    // waits below confirm.
    EXPECT_EQ(chunk(engine, std::string(31, 'a')).error().fair_limit(), FairLimit::Minute);
    EXPECT_EQ(pace->waits, 0);
    // 1,200 is over both caps, and Day is the one reported.
    EXPECT_EQ(chunk(engine, std::string(1200, 'a')).error().fair_limit(), FairLimit::Day);

    // A failed inner translation stays charged.
    FairUseLimiter other(30, 1000);
    FairUseEngine failing(std::make_shared<Echo>(true), other, 1800, pace);
    EXPECT_EQ(chunk(failing, std::string(30, 'a')).error().kind(), ErrorKind::Network);
    // The failed 30 fill the minute, so not even one more character fits.
    EXPECT_FALSE(other.check(1, pace->now()));

    // A cancelled wait ends the chunk.
    CancelToken cancel;
    cancel.cancel();
    // The minute is still full from the failed chunk, so this one has to wait and meets the
    // cancelled token there.
    EXPECT_EQ(chunk(failing, "a", cancel).error().kind(), ErrorKind::Cancelled);
}

// What the automation rule sees: a chunk counts as under way from its start,
// through a wait for room, to its end, whatever the end.
TEST(FairUseEngine, AChunkIsUnderWayWhileItWaitsAndTranslates) {
    // Notes, from inside the inner translation, whether the fair-use state reports a chunk under
    // way.
    class Watching final : public translate::TranslationEngine {
    public:
        explicit Watching(FairUse fair) : m_fair(std::move(fair)) {}
        Result<std::vector<translate::Language>> languages() const override { return std::vector<translate::Language>{}; }
        Result<void> admit(std::uint64_t, std::string_view, std::string_view) const override { return {}; }
        runtime::Task<Result<std::string>> translate_chunk(std::string text, std::string, std::string,
                                                           CancelToken) const override {
            seen = m_fair.translating();
            co_return text;
        }
        mutable bool seen = false;

    private:
        // A copy of the test's object; it has to show the same chunks in flight as the original.
        FairUse m_fair;
    };
    FairUse fair;
    auto inner = std::make_shared<Watching>(fair);
    auto pace = std::make_shared<FakePace>(Clock::now());
    FairUseEngine engine(inner, fair.limiter({.per_minute = 10, .per_day = 100}), 0, pace);
    EXPECT_FALSE(fair.translating());
    ASSERT_TRUE(chunk(engine, std::string(8, 'a')));
    EXPECT_TRUE(inner->seen);
    EXPECT_FALSE(fair.translating());
    // 8 + 8 is over 10, so the second chunk waits once until the first leaves the minute.
    ASSERT_TRUE(chunk(engine, std::string(8, 'a'))) << "waits a minute for room";
    EXPECT_EQ(pace->waits, 1);
    EXPECT_FALSE(chunk(engine, std::string(11, 'a')));
    EXPECT_FALSE(fair.translating()) << "a refused chunk is over too";
    {
        // The chunk counts as under way for as long as this object lives, so it needs a name and a
        // scope of its own.
        const auto held = fair.in_flight();
        EXPECT_TRUE(fair.translating());
    }
    EXPECT_FALSE(fair.translating());
}

} // namespace
} // namespace core::offline
