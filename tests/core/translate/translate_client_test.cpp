/*
 * Drives TranslateClient through stub engines and checks what reaches the engine and what comes
 * back. A request is admitted once with its character count, its texts are cut into chunks, the
 * chunks run in parallel through translate_chunk, and the answers are joined in text order with
 * the whitespace restored. Each recording or waiting engine shares a counter struct with its test
 * through a shared_ptr, so the test can inspect it while or after chunks run. Tests block on the
 * shared runtime until the request ends.
 */
#include "core/translate/translate_client.hpp"

#include <algorithm>
#include <chrono>
#include <mutex>
#include <new>
#include <thread>

#include <asio/steady_timer.hpp>
#include <fmt/format.h>
#include <asio/this_coro.hpp>
#include <gtest/gtest.h>

namespace core::translate {
namespace {

using runtime::Task;

// An engine that brackets each chunk after a delay taken from the chunk's
// text ("slow" waits longest), fails chunks that contain "fail", and records
// what it saw.
struct Recorder {
    // Guards the two vectors, since chunks may run on several runtime threads. The counters are
    // atomic and need no lock.
    std::mutex mutex;
    std::vector<std::uint64_t> admitted;
    std::vector<std::string> chunks;
    std::atomic<int> in_flight = 0;
    std::atomic<int> peak = 0;
};

Task<Result<std::string>> bracket_later(std::shared_ptr<Recorder> recorder, std::string text) {
    {
        // The lock is confined to its own block so that it is released before the first co_await.
        // Held across a suspension, it could block other chunks or be released on a different
        // thread.
        const std::lock_guard lock(recorder->mutex);
        recorder->chunks.push_back(text);
    }
    const int now = ++recorder->in_flight;
    int peak = recorder->peak.load();
    // Raises the peak to now unless another chunk has already stored as much. A failed exchange
    // reloads peak: with now at 3 and a stored 1 that turns into 2 meanwhile, the loop sees 2,
    // tries again and stores 3.
    while (now > peak && !recorder->peak.compare_exchange_weak(peak, now)) {
    }
    // Chunks without "slow" wait 0 to 6 ms by their byte length, so they can finish in another
    // order than they were sent.
    const auto delay = text.find("slow") != std::string::npos ? std::chrono::milliseconds(40)
                                                              : std::chrono::milliseconds(text.size() % 7);
    asio::steady_timer timer(co_await asio::this_coro::executor, delay);
    co_await timer.async_wait(asio::use_awaitable);
    // Lowered before the outcome is chosen, so failed chunks leave the count as well.
    --recorder->in_flight;
    if (text.find("fail") != std::string::npos)
        co_return fail(CoreError::network("failed: " + text));
    co_return "[" + text + "]";
}

class RecordingEngine final : public TranslationEngine {
public:
    explicit RecordingEngine(std::shared_ptr<Recorder> recorder) : m_recorder(std::move(recorder)) {}
    Result<std::vector<Language>> languages() const override { return std::vector<Language>{}; }
    Result<void> admit(std::uint64_t chars, std::string_view, std::string_view) const override {
        const std::lock_guard lock(m_recorder->mutex);
        m_recorder->admitted.push_back(chars);
        // Exactly 100000 characters still pass; the count is recorded even when the request is
        // refused.
        if (chars > 100000)
            return fail(CoreError::fair_use(FairLimit::Day));
        return {};
    }
    Task<Result<std::string>> translate_chunk(std::string text, std::string, std::string, CancelToken) const override {
        return bracket_later(m_recorder, std::move(text));
    }

private:
    std::shared_ptr<Recorder> m_recorder;
};

// Engines that throw std::bad_alloc, from the awaiting coroutine or from work
// on the blocking pool.
class ThrowingEngine final : public TranslationEngine {
public:
    explicit ThrowingEngine(bool on_pool) : m_on_pool(on_pool) {}
    Result<std::vector<Language>> languages() const override { return std::vector<Language>{}; }
    Result<void> admit(std::uint64_t, std::string_view, std::string_view) const override { return {}; }
    Task<Result<std::string>> translate_chunk(std::string text, std::string, std::string, CancelToken) const override {
        // Here the exception is thrown on a pool thread, and spawn_blocking turns it into an error
        // that starts with the given label.
        if (m_on_pool)
            return runtime::Runtime::shared().spawn_blocking(
                [text]() -> Result<std::string> {
                    if (text.find("throw") != std::string::npos)
                        throw std::bad_alloc();
                    return text;
                },
                "offline task failed");
        return throw_now(std::move(text));
    }

private:
    // The co_return makes this a coroutine, so the exception comes out of the returned task and
    // not out of the call to translate_chunk.
    static Task<Result<std::string>> throw_now(std::string text) {
        if (text.find("throw") != std::string::npos)
            throw std::bad_alloc();
        co_return text;
    }
    bool m_on_pool;
};

// An engine whose chunks containing "slow" wait (up to 20 s) until they are
// abandoned, and whose chunks containing "fail" fail at once.
struct Patience {
    // Counts the chunks that have begun to wait and is not lowered again, so a test can tell when
    // the expected number are out.
    std::atomic<int> waiting = 0;
    std::atomic<int> abandoned = 0;
    std::atomic<int> ended = 0;
};

Task<Result<std::string>> wait_to_be_abandoned(std::shared_ptr<Patience> patience, std::string text, CancelToken abandon) {
    // A failing chunk returns before it touches the counters, so they describe the waiting chunks
    // alone.
    if (text.find("fail") != std::string::npos)
        co_return fail(CoreError::network("failed: " + text));
    ++patience->waiting;
    asio::steady_timer timer(co_await asio::this_coro::executor);
    // Polls the token every 10 ms, up to 2000 times, so a cancel is noticed at the next tick.
    for (int i = 0; i < 2000 && !abandon.is_cancelled(); ++i) {
        timer.expires_after(std::chrono::milliseconds(10));
        co_await timer.async_wait(asio::use_awaitable);
    }
    // Tells a cancelled wait from one that ran out. The abandoned count must rise before ended,
    // because the test reads it as soon as ended reaches its target.
    if (abandon.is_cancelled())
        ++patience->abandoned;
    ++patience->ended;
    co_return "[" + text + "]";
}

class PatientEngine final : public TranslationEngine {
public:
    explicit PatientEngine(std::shared_ptr<Patience> patience) : m_patience(std::move(patience)) {}
    Result<std::vector<Language>> languages() const override { return std::vector<Language>{}; }
    Result<void> admit(std::uint64_t, std::string_view, std::string_view) const override { return {}; }
    Task<Result<std::string>> translate_chunk(std::string text, std::string, std::string,
                                              CancelToken abandon) const override {
        return wait_to_be_abandoned(m_patience, std::move(text), std::move(abandon));
    }

private:
    std::shared_ptr<Patience> m_patience;
};

// Bundles a recording engine, a client and a progress log for one test. The progress callback
// captures this, so a Fixture must stay where it was built and not be copied or moved.
struct Fixture {
    explicit Fixture(std::uint64_t parallel = 4, std::uint64_t chunk_chars = 1800) {
        auto settings = default_translate_settings();
        settings.parallel_requests = parallel;
        settings.chunk_chars = chunk_chars;
        client.emplace(settings, std::make_shared<RecordingEngine>(recorder));
    }

    Result<std::vector<std::string>> run(const std::vector<std::string>& texts, std::string from = "uzn_Latn",
                                         std::string to = "kaa") {
        // Blocks until the request is over, so a test can then read the reports without taking the
        // lock.
        return runtime::Runtime::shared().block_on(client->translate_many(texts, from, to, ctx));
    }

    std::shared_ptr<Recorder> recorder = std::make_shared<Recorder>();
    std::optional<TranslateClient> client;
    std::mutex progress_mutex;
    std::vector<Progress> reports;
    JobContext ctx{[this](Progress p) {
        const std::lock_guard lock(progress_mutex);
        reports.push_back(std::move(p));
    }};
};

TEST(TranslateClient, KeepsWhitespaceAroundOneChunk) {
    Fixture f;
    const auto outputs = f.run({"  Hello.\n\nWorld.", ""});
    ASSERT_TRUE(outputs.has_value());
    EXPECT_EQ(*outputs, (std::vector<std::string>{"  [Hello.\n\nWorld.]", ""}));
    // Two words of 6 characters and two line feeds make 14. The leading spaces are not charged,
    // and the empty text adds neither characters nor a progress step.
    EXPECT_EQ(f.recorder->admitted, (std::vector<std::uint64_t>{14}));
    EXPECT_EQ(f.recorder->chunks, (std::vector<std::string>{"Hello.\n\nWorld."}));
    EXPECT_EQ(f.reports, (std::vector<Progress>{{"translating", 1, 1, ProgressKind::Step}}));
}

TEST(TranslateClient, EmptyListStillAdmitsZeroCharacters) {
    Fixture f;
    EXPECT_EQ(f.run({}), std::vector<std::string>{});
    EXPECT_EQ(f.recorder->admitted, (std::vector<std::uint64_t>{0}));
}

TEST(TranslateClient, WhitespaceTextComesBackWithoutAnEngineCall) {
    Fixture f;
    EXPECT_EQ(f.run({" \n\n\t"}), (std::vector<std::string>{" \n\n\t"}));
    EXPECT_TRUE(f.recorder->chunks.empty());
}

TEST(TranslateClient, ScriptPairsNeverReachTheEngine) {
    auto client = TranslateClient::script_only(default_translate_settings());
    const std::vector<std::string> texts{"Salom, dunyo!", "Shahar"};
    auto ctx = JobContext([](Progress) { ADD_FAILURE() << "no progress expected"; });
    // The context is cancelled in advance and its callback reports a failure, so success shows
    // that a script pair heeds neither cancellation nor progress.
    ctx.cancel.cancel();
    const auto outputs =
        runtime::Runtime::shared().block_on(client.translate_many(texts, "uz_latin", "uz_cyrillic", ctx));
    EXPECT_EQ(outputs, (std::vector<std::string>{"Салом, дунё!", "Шаҳар"}));
    // This pair needs an engine, and a script-only client has none, so it answers with a
    // configuration error.
    const auto refused = runtime::Runtime::shared().block_on(client.translate("Salom", "uzn_Latn", "kaa"));
    EXPECT_EQ(refused.error().kind(), ErrorKind::Config);
    // The script given is the one the text is written in: Cyrillic goes in and Latin comes out.
    const auto converted = runtime::Runtime::shared().block_on(
        client.transliterate("Ўзбекистон", Transliteration{ScriptLanguage::Uzbek, Script::Cyrillic}));
    EXPECT_EQ(converted, "O'zbekiston");
}

TEST(TranslateClient, ManyChunksKeepTheirOrderWithinTheBound) {
    // With 12 characters per chunk no two paragraphs fit together: the first two would need 6 + 2
    // + 8 = 16. Six texts of three chunks give the 18 progress steps.
    Fixture f(3, 12);
    std::vector<std::string> texts;
    for (int i = 0; i < 6; ++i)
        texts.push_back(fmt::format("slow{}.\n\nquick {}.\n\n  t{} x.", i, i, i));
    const auto outputs = f.run(texts);
    ASSERT_TRUE(outputs.has_value());
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ((*outputs)[i], fmt::format("[slow{}.]\n\n[quick {}.]\n\n  [t{} x.]", i, i, i));
    EXPECT_LE(f.recorder->peak.load(), 3);
    ASSERT_EQ(f.reports.size(), 18u);
    // Steps count finished chunks and rise by one, whichever chunk finished.
    for (std::size_t i = 0; i < f.reports.size(); ++i)
        EXPECT_EQ(f.reports[i], (Progress{"translating", i + 1, 18, ProgressKind::Step}));
}

TEST(TranslateClient, ZeroParallelRequestsRunOneAtATime) {
    // At 5 characters each sentence is its own chunk, since two would need 7. Each waits 3 ms,
    // long enough for overlapping calls to show in the peak.
    Fixture f(0, 5);
    const auto outputs = f.run({"aa. bb. cc. dd."});
    EXPECT_EQ(outputs, (std::vector<std::string>{"[aa.] [bb.] [cc.] [dd.]"}));
    EXPECT_EQ(f.recorder->peak.load(), 1);
}

TEST(TranslateClient, EarliestFailingChunkEndsTheRequest) {
    // Each paragraph is its own chunk at 8 characters, and all four may run at once. The second
    // fails after 40 ms and the fourth after 4 ms, yet position in the text decides which error is
    // returned.
    Fixture f(4, 8);
    // The second chunk fails late; the fourth would have failed first.
    const auto outputs = f.run({"ok one.\n\nslowfail\n\nok two.\n\nfail"});
    ASSERT_FALSE(outputs.has_value());
    EXPECT_EQ(outputs.error().text(), "network error: failed: slowfail");
}

TEST(TranslateClient, CancelledRequestIsAdmittedButSendsNothing) {
    Fixture f;
    f.ctx.cancel.cancel();
    const auto outputs = f.run({"Salom"});
    EXPECT_EQ(outputs.error().kind(), ErrorKind::Cancelled);
    // Admission comes before the cancel check, so even a request cancelled in advance is counted
    // once.
    EXPECT_EQ(f.recorder->admitted.size(), 1u);
    EXPECT_TRUE(f.recorder->chunks.empty());
}

TEST(TranslateClient, RefusedAdmissionSendsNothing) {
    Fixture f;
    // One character over what the stub admits. Let through, this text would be cut into 56 chunks,
    // so an empty chunk list shows that admission comes before sending.
    const auto outputs = f.run({std::string(100001, 'a')});
    EXPECT_EQ(outputs.error().kind(), ErrorKind::FairUse);
    EXPECT_TRUE(f.recorder->chunks.empty());
}

TEST(TranslateClient, TranslateMatchesTranslateManyWithoutProgress) {
    Fixture f;
    const auto one = runtime::Runtime::shared().block_on(f.client->translate(" Salom.\n", "uzn_Latn", "kaa"));
    EXPECT_EQ(one, " [Salom.]\n");
    // The translate call takes no context, so the fixture's callback has nothing to receive.
    EXPECT_TRUE(f.reports.empty());
}

} // namespace
} // namespace core::translate

namespace core::translate {
namespace {

TEST(TranslateClient, AnEngineThatThrowsFailsTheRequestInsteadOfHangingIt) {
    struct Case {
        bool on_pool;
        std::string expected;
    };
    // The label shows where the exception was caught: the pool names its task, while an exception
    // from the awaited coroutine is reported as a failed translation.
    const Case cases[] = {{true, "configuration error: offline task failed: std::bad_alloc"},
                          {false, "configuration error: translation failed: std::bad_alloc"}};
    for (const auto& c : cases) {
        auto settings = default_translate_settings();
        // Keeps the three paragraphs apart, so the throwing chunk has a good neighbour on each
        // side.
        settings.chunk_chars = 6;
        const TranslateClient client(settings, std::make_shared<ThrowingEngine>(c.on_pool));
        const std::vector<std::string> texts{"fine.\n\nthrow.\n\nfine."};
        const auto outputs = runtime::Runtime::shared().block_on(client.translate_many(texts, "uzn_Latn", "kaa", JobContext::silent()));
        ASSERT_FALSE(outputs.has_value());
        EXPECT_EQ(outputs.error().kind(), ErrorKind::Config);
        EXPECT_EQ(outputs.error().text(), c.expected);
    }
}

// After the first error or a cancel, the chunks still out are abandoned: the
// request does not wait for them, and each engine call is told to stop.
TEST(TranslateClient, AnEndedRequestAbandonsTheChunksStillOut) {
    struct Case {
        std::string text;
        bool cancel;
        ErrorKind kind;
    };
    const Case cases[] = {
        {"fail.\n\nslow one.\n\nslow two.", false, ErrorKind::Network},
        {"slow one.\n\nslow two.", true, ErrorKind::Cancelled},
    };
    for (const auto& c : cases) {
        // Fresh counters for each case, shared with the engine's coroutines, which can still be
        // running after the request has returned.
        auto patience = std::make_shared<Patience>();
        auto settings = default_translate_settings();
        settings.chunk_chars = 10;
        // More than the number of chunks, so the slow ones are out together.
        settings.parallel_requests = 8;
        const TranslateClient client(settings, std::make_shared<PatientEngine>(patience));
        auto ctx = JobContext::silent();
        std::thread cancelling([&] {
            if (!c.cancel)
                return;
            // Cancelling earlier could end the request before anything was sent, so the thread
            // waits until both slow chunks are waiting.
            while (patience->waiting < 2)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            ctx.cancel.cancel();
        });
        const std::vector<std::string> texts{c.text};
        const auto outputs = runtime::Runtime::shared().block_on(client.translate_many(texts, "uzn_Latn", "kaa", ctx));
        // Joined before the first ASSERT, which may return from the test: destroying a thread that
        // is still joinable ends the program.
        cancelling.join();
        ASSERT_FALSE(outputs.has_value()) << c.text;
        EXPECT_EQ(outputs.error().kind(), c.kind) << c.text;
        // Both slow chunks were sent; each must hear it was abandoned.
        while (patience->ended < 2)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        // A chunk that waited out its full time would count as ended but not as abandoned, and so
        // fail here.
        EXPECT_EQ(patience->abandoned.load(), 2) << c.text;
    }
}

} // namespace
} // namespace core::translate
