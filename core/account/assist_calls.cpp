// The writing assistant's calls of the account client.
#include <memory>
#include <mutex>

#include "core/account/account_client.hpp"

namespace core::account {

using assist::Attempt;
using assist::WriteOutcome;

namespace {

constexpr const char* write_path = "ravilo.assist.v1.AssistService/Write";
constexpr const char* status_path = "ravilo.assist.v1.AssistService/GetStatus";

// What the sink of one attempt saw; the sink runs on the HTTP client's thread.
struct WriteState {
    assist::WriteStream stream;
    // Set by the sink when it ends the stream itself. While it is empty, write_once() takes the
    // result from what open_stream() returned.
    std::optional<Result<Attempt>> end;
    std::size_t received = 0; // the whole text is kept until the end
};

} // namespace

Task<Result<assist::Status>> AccountClient::assist_status(Session& session, std::uint64_t now) const {
    Result<assist::StatusWire> reply =
        co_await authorized<assist::StatusWire>(session, status_path, Message::object(), now);
    if (!reply)
        co_return fail(std::move(reply).error());
    co_return assist::Status::from(std::move(*reply));
}

Task<Result<Attempt>> AccountClient::write_once(const Session& session, const assist::WriteRequest& request,
                                                const CancelToken& cancel,
                                                const assist::WriteCallback& callback) const {
    // Shared, because the sink is moved into open_stream() while this coroutine still reads the
    // state afterwards. `callback` is captured by reference, so it must stay alive until the call
    // is done.
    auto state = std::make_shared<WriteState>();
    ChunkSink sink = [state, cancel, &callback](std::span<const std::byte> chunk) -> Result<Flow> {
        if (cancel.is_cancelled()) {
            state->end = Attempt(WriteOutcome{WriteOutcome::Cancelled{}});
            return Flow::Stop;
        }
        // Subtracting avoids an overflowing sum, and `received` never passes the cap. With
        // 16777000 bytes received, a chunk of 216 still fits and one of 217 is refused before it
        // is fed.
        if (chunk.size() > max_stream_reply - state->received) {
            state->end = fail(http::body_cap_error(max_stream_reply));
            return Flow::Stop;
        }
        state->received += chunk.size();
        Result<std::optional<Attempt>> fed = state->stream.feed(chunk, callback);
        if (!fed) {
            state->end = fail(std::move(fed).error());
            return Flow::Stop;
        }
        if (*fed) {
            state->end = std::move(**fed);
            return Flow::Stop;
        }
        // The token may have been set while feed() ran. An outcome decoded from this same chunk
        // has already been returned above and wins over the cancel.
        if (cancel.is_cancelled()) {
            state->end = Attempt(WriteOutcome{WriteOutcome::Cancelled{}});
            return Flow::Stop;
        }
        return Flow::Continue;
    };
    Result<StreamOpened> opened =
        co_await open_stream(write_path, std::string(session.token), request.body(), std::move(sink), &cancel);
    // The sink's verdict outranks what open_stream() reports, so a decoded outcome is not lost to
    // a cancel that arrives after it.
    if (state->end)
        co_return std::move(*state->end);
    if (!opened) {
        if (opened.error().is(ErrorKind::Cancelled))
            co_return Attempt(WriteOutcome{WriteOutcome::Cancelled{}});
        co_return fail(std::move(opened).error());
    }
    if (opened->refusal)
        co_return state->stream.failed(*opened->refusal);
    if (cancel.is_cancelled())
        co_return Attempt(WriteOutcome{WriteOutcome::Cancelled{}});
    // The body ended without a verdict from the sink, so this is an error even though the transfer
    // itself went through; a completed write has already returned through `end`.
    co_return fail(state->stream.ended());
}

Task<Result<WriteOutcome>> AccountClient::assist_write(Session& session, assist::WriteRequest request,
                                                       CancelToken cancel, assist::WriteCallback callback) const {
    if (!token_fresh(session, unix_now())) {
        Result<void> refreshed = co_await refresh_in_place(session);
        if (!refreshed)
            co_return fail(std::move(refreshed).error());
    }
    // Two rounds at most. An attempt that holds no WriteOutcome leads to one refresh and one more
    // try, and a second such attempt falls out of the loop as unauthenticated. Errors and outcomes
    // return at once.
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (attempt == 1) {
            Result<void> refreshed = co_await refresh_in_place(session);
            if (!refreshed)
                co_return fail(std::move(refreshed).error());
        }
        Result<Attempt> result = co_await write_once(session, request, cancel, callback);
        if (!result)
            co_return fail(std::move(result).error());
        if (WriteOutcome* outcome = std::get_if<WriteOutcome>(&*result))
            co_return std::move(*outcome);
    }
    co_return fail(CoreError::unauthenticated("unauthenticated"));
}

} // namespace core::account
