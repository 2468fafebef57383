// The documents service's calls of the account client.
#include <memory>

#include "core/account/account_client.hpp"

namespace core::account {

namespace {

constexpr const char* service = "ravilo.documents.v1.DocumentsService/";

std::string method(const char* name) { return std::string(service) + name; }

// Room for a base64 text of the largest file in one message.
constexpr std::size_t max_download_frame = papers::max_download_bytes / 3 * 4 + (std::size_t{1} << 20);

struct DownloadState {
    connect_stream::FrameReader reader{max_download_frame};
    papers::DownloadAssembler assembler;
    std::optional<CoreError> error;
    bool ended = false;
};

} // namespace

Task<Result<papers::GenerateOutcome>> AccountClient::generate_paper(Session& session, papers::PaperRequest request,
                                                                    std::uint64_t now) const {
    Result<papers::GenerateResponse> reply =
        co_await authorized<papers::GenerateResponse>(session, method("Generate"), request.body(), now);
    if (!reply)
        co_return fail(std::move(reply).error());
    co_return std::move(*reply).outcome();
}

Task<Result<papers::TaskState>> AccountClient::paper_task(Session& session, std::string task_id,
                                                          std::uint64_t now) const {
    Result<papers::TaskResponse> reply =
        co_await authorized<papers::TaskResponse>(session, method("GetTask"), papers::task_request(task_id), now);
    if (!reply)
        co_return fail(std::move(reply).error());
    co_return std::move(*reply).state();
}

Task<Result<papers::History>> AccountClient::paper_history(Session& session, std::int64_t page,
                                                           std::uint32_t per_page, std::uint64_t now) const {
    Result<papers::History> history = co_await authorized<papers::History>(
        session, method("ListHistory"), papers::history_request(page, per_page), now);
    co_return history;
}

Task<Result<std::int64_t>> AccountClient::delete_paper(Session& session, std::int64_t id, std::uint64_t now) const {
    Result<wire::Value> reply =
        co_await authorized<wire::Value>(session, method("DeleteHistoryItem"), papers::delete_request(id), now);
    if (!reply)
        co_return fail(std::move(reply).error());
    co_return id;
}

Task<Result<papers::PaperDownload>> AccountClient::download_paper(Session& session, std::string task_id,
                                                                  papers::PaperFormat format,
                                                                  std::uint64_t now) const {
    const Message request = papers::download_request(task_id, format);
    auto attempt = [this, &request](std::string token) -> Task<Result<papers::PaperDownload>> {
        auto state = std::make_shared<DownloadState>();
        ChunkSink sink = [state](std::span<const std::byte> chunk) -> Result<Flow> {
            // Chunks are read from the frame's text: a file's base64 never
            // becomes a JSON tree.
            Result<std::vector<connect_stream::RawFrame>> frames = state->reader.push_raw(chunk);
            if (!frames) {
                state->error = std::move(frames).error();
                return Flow::Stop;
            }
            for (const connect_stream::RawFrame& raw : *frames) {
                if (!raw.is_end()) {
                    if (Result<void> added = state->assembler.add_text(raw.text()); !added) {
                        state->error = std::move(added).error();
                        return Flow::Stop;
                    }
                    continue;
                }
                Result<connect_stream::Frame> frame = raw.read();
                if (!frame)
                    state->error = std::move(frame).error();
                else if (const connect_stream::EndStream* end = frame->end(); end->error)
                    state->error = connect_stream::ConnectError(*end->error).into_core();
                state->ended = true;
                return Flow::Stop;
            }
            return Flow::Continue;
        };
        Result<StreamOpened> opened = co_await open_stream(method("Download"), std::move(token), request, sink);
        if (state->error)
            co_return fail(std::move(*state->error));
        if (!opened)
            co_return fail(std::move(opened).error());
        if (opened->refusal)
            co_return fail(std::move(*opened->refusal).into_core());
        if (!state->ended) {
            if (Result<void> whole = state->reader.finish(); !whole)
                co_return fail(std::move(whole).error());
            co_return fail(CoreError::service("stream ended without an end-of-stream message"));
        }
        co_return std::move(state->assembler).finish();
    };
    Result<papers::PaperDownload> download = co_await with_session<papers::PaperDownload>(session, now, attempt);
    co_return download;
}

} // namespace core::account
