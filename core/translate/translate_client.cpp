/*
 * Converts script pairs directly; for other pairs it cuts the texts into one list of pieces and
 * runs the Text pieces as separate coroutines behind a sliding window. Results arrive through a
 * channel in finishing order and wait in a map until their piece reaches the front of the window.
 * A shared RequestState keeps the engine, codes and channel alive for coroutines that outlast the
 * request. Job cancellation comes through the same channel, so the receiving loop has a single
 * thing to wait for.
 */
#include "core/translate/translate_client.hpp"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <deque>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <utility>

#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>
#include <asio/experimental/as_tuple.hpp>
#include <asio/experimental/concurrent_channel.hpp>
#include <asio/steady_timer.hpp>
#include <asio/this_coro.hpp>
#include <asio/use_awaitable.hpp>

#include "core/translate/script_only_engine.hpp"
#include "core/translate/segment.hpp"
#include "core/transliterate/transliterate.hpp"

namespace core::translate {
namespace {

using runtime::Task;
// (piece number, its result); the number `cancel_seen` says the job was cancelled.
using Events = asio::experimental::concurrent_channel<void(asio::error_code, std::size_t, Result<std::string>)>;
// Cannot clash with a piece number, since no vector holds that many elements.
constexpr std::size_t cancel_seen = std::numeric_limits<std::size_t>::max();
// How often a request looks at its job's cancel flag while chunks are out.
constexpr auto cancel_poll = std::chrono::milliseconds(50);

// The progress of one request: one report per finished chunk, in finishing order.
struct ChunkProgress {
    // Held by value, because a piece can outlast the caller's context reference.
    JobContext ctx;
    std::atomic<std::uint64_t> done = 0;
    std::uint64_t total = 0;

    void advance() {
        // `fetch_add` returns the count before the addition, so two pieces finishing together
        // still report different numbers, such as 3 and 4.
        const std::uint64_t now = done.fetch_add(1, std::memory_order_seq_cst) + 1;
        ctx.emit(now, total, "translating", ProgressKind::Step);
    }
};

// What the pieces of one request share. Pieces still running when the request
// ends keep it alive, are told to stop through `abandoned` and report nothing more.
struct RequestState {
    RequestState(SharedEngine engine, std::string from, std::string to, const JobContext& ctx, std::uint64_t total,
                 std::shared_ptr<Events> events)
        : engine(std::move(engine)), from(std::move(from)), to(std::move(to)), progress{ctx, 0, total},
          events(std::move(events)) {}

    SharedEngine engine;
    std::string from;
    std::string to;
    ChunkProgress progress;
    // Room for every piece in flight and the cancel notice, so no send waits.
    std::shared_ptr<Events> events;
    CancelToken abandoned;
};

// Runs on every way out of `translate_many`, errors and exceptions included. After a success no
// piece is left, but the watcher still loops, and this is what ends it. It relies on copies of a
// CancelToken sharing one flag.
struct AbandonOnExit {
    CancelToken token;
    ~AbandonOnExit() { token.cancel(); }
};

// A started piece: a Keep segment is ready at once, a Text one answers on the events.
struct Pending {
    // The output this piece is appended to; pieces of one text share it, while `number` is unique
    // within the request.
    std::size_t text_index = 0;
    std::size_t number = 0;
    std::optional<std::string> ready;
};

Task<Result<std::string>> translate_piece(std::shared_ptr<RequestState> state, std::string text) {
    // A piece started after the job was cancelled ends here without reaching the engine.
    if (auto checked = state->progress.ctx.cancel.check(); !checked)
        co_return fail(std::move(checked).error());
    auto translated = co_await state->engine->translate_chunk(std::move(text), state->from, state->to, state->abandoned);
    // Failed chunks do not count as progress, and neither do chunks that finish after the request
    // has ended.
    if (translated && !state->abandoned.is_cancelled())
        state->progress.advance();
    co_return translated;
}

// Always answers, so the request never waits for a piece that threw.
Task<void> run_piece(std::shared_ptr<RequestState> state, std::size_t number, std::string text) {
    // Filled by the normal path or by one of the two handlers, so it always holds a result when it
    // is sent.
    std::optional<Result<std::string>> translated;
    try {
        translated.emplace(co_await translate_piece(state, std::move(text)));
    } catch (const std::exception& e) {
        translated.emplace(fail(CoreError::config(std::string("translation failed: ") + e.what())));
    } catch (...) {
        translated.emplace(fail(CoreError::config("translation failed: unknown exception")));
    }
    state->events->try_send(asio::error_code{}, number, std::move(*translated));
}

// Turns a cancel of the job into an event, so the request ends while chunks are still out.
Task<void> watch_cancel(std::shared_ptr<RequestState> state) {
    asio::steady_timer timer(co_await asio::this_coro::executor);
    // The state, and with it the engine, can stay alive for up to one more poll after the request
    // ends.
    while (!state->abandoned.is_cancelled()) {
        if (state->progress.ctx.cancel.is_cancelled()) {
            state->events->try_send(asio::error_code{}, cancel_seen, fail(CoreError::cancelled()));
            co_return;
        }
        timer.expires_after(cancel_poll);
        co_await timer.async_wait(asio::use_awaitable);
    }
}

std::vector<std::string> convert_scripts(std::span<const std::string> texts, std::string_view from,
                                         std::string_view to) {
    std::vector<std::string> outputs;
    outputs.reserve(texts.size());
    // A text for which the conversion gives no value is passed through unchanged.
    for (const auto& text : texts)
        outputs.push_back(transliterate::transliterate(text, from, to).value_or(text));
    return outputs;
}

} // namespace

TranslateClient::TranslateClient(TranslateSettings settings, SharedEngine engine)
    : settings(std::move(settings)), engine(std::move(engine)) {}

TranslateClient TranslateClient::script_only(TranslateSettings settings) {
    return TranslateClient(std::move(settings), std::make_shared<ScriptOnlyEngine>());
}

Task<Result<std::vector<std::string>>> TranslateClient::translate_many(std::span<const std::string> texts,
                                                                       std::string from, std::string to,
                                                                       const JobContext& ctx) const {
    // Decided before segmentation and admission, so such a pair works even with an engine that
    // refuses everything, and each text is converted whole.
    if (transliterate::supports(from, to))
        co_return convert_scripts(texts, from, to);

    std::vector<std::pair<std::size_t, Segment>> pieces;
    for (std::size_t index = 0; index < texts.size(); ++index)
        for (const auto& segment : segment_text(texts[index], settings.chunk_chars))
            pieces.emplace_back(index, segment);
    std::uint64_t chunks = 0;
    std::uint64_t chars = 0;
    // Only Text pieces count, for the progress total as well as for the volume; kept whitespace is
    // not sent.
    for (const auto& [index, segment] : pieces) {
        if (segment.kind == Segment::Kind::Text)
            ++chunks, chars += char_len(segment.text);
    }
    // Nothing has been spawned yet, so a refusal leaves no work behind. The engine is asked even
    // when there are no characters to send.
    if (auto admitted = engine->admit(chars, from, to); !admitted)
        co_return fail(std::move(admitted).error());

    const auto executor = co_await asio::this_coro::executor;
    // With 0 the window would stay empty and the loop below would return blank outputs without
    // translating anything.
    const std::size_t bound = std::max<std::uint64_t>(settings.parallel_requests, 1);
    // For a bound of 4 this is 5 slots: a piece leaves the window only after its result was
    // received, so at most 4 results are unread, and the watcher sends once.
    auto events = std::make_shared<Events>(executor, bound + 1);
    auto state = std::make_shared<RequestState>(engine, from, to, ctx, chunks, events);
    const AbandonOnExit abandon_on_exit{state->abandoned};
    asio::co_spawn(executor, watch_cancel(state), asio::detached);
    std::deque<Pending> window;
    std::size_t next = 0;
    const auto start_next = [&] {
        const std::size_t number = next++;
        const auto& [index, segment] = pieces[number];
        Pending pending{index, number, std::nullopt};
        // A Keep piece also takes a window slot. The chunk text is copied into the coroutine
        // because `segment` only borrows from `texts`, which may be gone before an abandoned piece
        // ends.
        if (segment.kind == Segment::Kind::Keep)
            pending.ready.emplace(segment.text);
        else
            asio::co_spawn(executor, run_piece(state, number, std::string(segment.text)), asio::detached);
        window.push_back(std::move(pending));
    };
    while (next < pieces.size() && window.size() < bound)
        start_next();

    // Pieces finish in any order; results are taken in list order.
    std::map<std::size_t, Result<std::string>> finished;
    // Sized up front, so an empty text, which has no pieces, still gets its empty output.
    std::vector<std::string> outputs(texts.size());
    while (!window.empty()) {
        Pending& front = window.front();
        if (!front.ready) {
            // If piece 2 finishes before piece 0, it is parked in `finished` and needs no receive
            // when its turn comes.
            while (!finished.contains(front.number)) {
                auto [error, number, translated] = co_await events->async_receive(asio::experimental::as_tuple(asio::use_awaitable));
                if (error || number == cancel_seen)
                    co_return fail(CoreError::cancelled());
                finished.emplace(number, std::move(translated));
            }
            auto taken = finished.extract(front.number);
            // Checked only at the front, so when piece 2 fails before piece 1 does, the error of
            // piece 1 is returned.
            if (!taken.mapped())
                co_return fail(std::move(taken.mapped()).error());
            front.ready.emplace(std::move(*taken.mapped()));
        }
        outputs[front.text_index] += *front.ready;
        // The slot is freed before the next piece starts, which keeps the window within `bound`.
        window.pop_front();
        if (next < pieces.size())
            start_next();
    }
    co_return outputs;
}

Task<Result<std::string>> TranslateClient::translate(std::string text, std::string from, std::string to) const {
    // `translate_many` borrows both the texts and the context; as locals of this coroutine they
    // live until the await is over.
    const std::vector<std::string> texts{std::move(text)};
    const auto ctx = JobContext::silent();
    auto outputs = co_await translate_many(texts, std::move(from), std::move(to), ctx);
    if (!outputs)
        co_return fail(std::move(outputs).error());
    if (outputs->empty())
        co_return std::string();
    co_return std::move(outputs->back());
}

Task<Result<std::string>> TranslateClient::transliterate(std::string text, Transliteration transliteration) const {
    auto [from, to] = transliteration.codes();
    auto converted = co_await translate(std::move(text), std::move(from), std::move(to));
    co_return converted;
}

} // namespace core::translate
