#include "core/translate/translate_client.hpp"

#include <algorithm>
#include <atomic>
#include <deque>
#include <memory>
#include <optional>
#include <utility>

#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>
#include <asio/experimental/as_tuple.hpp>
#include <asio/experimental/concurrent_channel.hpp>
#include <asio/this_coro.hpp>
#include <asio/use_awaitable.hpp>

#include "core/translate/script_only_engine.hpp"
#include "core/translate/segment.hpp"
#include "core/transliterate/transliterate.hpp"

namespace core::translate {
namespace {

using runtime::Task;
using PieceChannel = asio::experimental::concurrent_channel<void(asio::error_code, Result<std::string>)>;

// The progress of one request: one report per finished chunk, in finishing order.
struct ChunkProgress {
    JobContext ctx;
    std::atomic<std::uint64_t> done = 0;
    std::uint64_t total = 0;

    void advance() {
        const std::uint64_t now = done.fetch_add(1, std::memory_order_seq_cst) + 1;
        ctx.emit(now, total, "translating", ProgressKind::Step);
    }
};

// What the pieces of one request share. Pieces still running when the request
// ends keep it alive, finish on their own and report nothing more.
struct RequestState {
    RequestState(SharedEngine engine, std::string from, std::string to, const JobContext& ctx, std::uint64_t total)
        : engine(std::move(engine)), from(std::move(from)), to(std::move(to)), progress{ctx, 0, total} {}

    SharedEngine engine;
    std::string from;
    std::string to;
    ChunkProgress progress;
    CancelToken abandoned;
};

struct AbandonOnExit {
    CancelToken token;
    ~AbandonOnExit() { token.cancel(); }
};

// A started piece: a Keep segment is ready at once, a Text one answers on its channel.
struct Pending {
    std::size_t text_index = 0;
    std::optional<std::string> ready;
    std::shared_ptr<PieceChannel> channel;
};

Task<Result<std::string>> translate_piece(std::shared_ptr<RequestState> state, std::string text) {
    if (auto checked = state->progress.ctx.cancel.check(); !checked)
        co_return fail(std::move(checked).error());
    auto translated = co_await state->engine->translate_chunk(std::move(text), state->from, state->to);
    if (translated && !state->abandoned.is_cancelled())
        state->progress.advance();
    co_return translated;
}

Task<void> run_piece(std::shared_ptr<RequestState> state, std::string text, std::shared_ptr<PieceChannel> channel) {
    auto translated = co_await translate_piece(std::move(state), std::move(text));
    channel->try_send(asio::error_code{}, std::move(translated));
}

Task<Result<std::string>> take(Pending& pending) {
    if (pending.ready)
        co_return std::move(*pending.ready);
    auto received = co_await pending.channel->async_receive(asio::experimental::as_tuple(asio::use_awaitable));
    auto& [error, translated] = received;
    if (error)
        co_return fail(CoreError::cancelled());
    co_return std::move(translated);
}

std::vector<std::string> convert_scripts(std::span<const std::string> texts, std::string_view from,
                                         std::string_view to) {
    std::vector<std::string> outputs;
    outputs.reserve(texts.size());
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
    if (transliterate::supports(from, to))
        co_return convert_scripts(texts, from, to);

    std::vector<std::pair<std::size_t, Segment>> pieces;
    for (std::size_t index = 0; index < texts.size(); ++index)
        for (const auto& segment : segment_text(texts[index], settings.chunk_chars))
            pieces.emplace_back(index, segment);
    std::uint64_t chunks = 0;
    std::uint64_t chars = 0;
    for (const auto& [index, segment] : pieces) {
        if (segment.kind == Segment::Kind::Text)
            ++chunks, chars += char_len(segment.text);
    }
    if (auto admitted = engine->admit(chars, from, to); !admitted)
        co_return fail(std::move(admitted).error());

    auto state = std::make_shared<RequestState>(engine, from, to, ctx, chunks);
    const AbandonOnExit abandon_on_exit{state->abandoned};
    const auto executor = co_await asio::this_coro::executor;
    const std::size_t bound = std::max<std::uint64_t>(settings.parallel_requests, 1);
    std::deque<Pending> window;
    std::size_t next = 0;
    const auto start_next = [&] {
        const auto& [index, segment] = pieces[next++];
        Pending pending{index, std::nullopt, nullptr};
        if (segment.kind == Segment::Kind::Keep) {
            pending.ready.emplace(segment.text);
        } else {
            pending.channel = std::make_shared<PieceChannel>(executor, 1);
            asio::co_spawn(executor, run_piece(state, std::string(segment.text), pending.channel), asio::detached);
        }
        window.push_back(std::move(pending));
    };
    while (next < pieces.size() && window.size() < bound)
        start_next();

    std::vector<std::string> outputs(texts.size());
    while (!window.empty()) {
        auto translated = co_await take(window.front());
        const std::size_t index = window.front().text_index;
        window.pop_front();
        if (!translated)
            co_return fail(std::move(translated).error());
        outputs[index] += *translated;
        if (next < pieces.size())
            start_next();
    }
    co_return outputs;
}

Task<Result<std::string>> TranslateClient::translate(std::string text, std::string from, std::string to) const {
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
