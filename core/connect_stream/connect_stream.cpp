/*
 * Cuts a Connect byte stream into length-prefixed frames and decodes their JSON, and builds such
 * frames for requests. FrameReader keeps bytes between calls, so chunks may break anywhere:
 * push_raw cuts whole frames, push also parses them, and finish checks that nothing is left over.
 * The last frame carries an EndStream, whose optional ConnectError is how the service reports
 * failure. For a body already held whole, frames runs these steps and returns only the messages.
 */
#include "core/connect_stream/connect_stream.hpp"

#include <cstring>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "core/wire/record.hpp"

namespace core::connect_stream {
namespace {

constexpr std::size_t header_size = 5;
constexpr std::string_view cut_short = "stream ended in the middle of a message";

// Joins header bytes 1 to 4, highest first; byte 0 holds the flags and is skipped. For example 00
// 00 01 2C gives 1 * 256 + 44 = 300. The caller must have all five header bytes.
std::uint32_t read_length(const std::byte* header) {
    std::uint32_t length = 0;
    for (int i = 1; i <= 4; ++i)
        length = (length << 8) | std::to_integer<std::uint32_t>(header[i]);
    return length;
}

} // namespace

// The payload is parsed before the kind of frame is looked at, because both kinds are JSON. A bad
// message passes on the parser's error, while a bad end frame gets a service error.
Result<Frame> RawFrame::read() const {
    auto value = wire::parse(text());
    if (!is_end()) {
        if (!value)
            return fail(std::move(value).error());
        return Frame{std::move(*value)};
    }
    // An unreadable end-of-stream message may hide the service's error, so it
    // never counts as a clean end.
    if (!value)
        return fail(CoreError::service("invalid end-of-stream message: " + value.error().text()));
    auto end = EndStream::from_wire(*value);
    if (!end)
        return fail(CoreError::service("invalid end-of-stream message: " + end.error().text()));
    return Frame{std::move(*end)};
}

Result<ErrorDetail> ErrorDetail::from_wire(const wire::Value& value) {
    ErrorDetail detail;
    wire::Value debug;
    bool has_debug = false;
    TRY(wire::read_fields(value, "struct ErrorDetail",
                          {{"type", wire::text(detail.type)},
                           {"value", wire::text(detail.value)},
                           {"debug", [&](const wire::Value& member) -> Result<void> {
                                // A null "debug" counts as absent, so the flag is needed to tell
                                // it from a member that carries a value.
                                has_debug = !member.is_null();
                                debug = member;
                                return {};
                            }}}));
    if (has_debug)
        detail.debug = std::move(debug);
    return detail;
}

Result<ConnectError> ConnectError::from_wire(const wire::Value& value) {
    ConnectError error;
    TRY(wire::read_fields(value, "struct ConnectError",
                          {{"code", wire::text(error.code)},
                           {"message", wire::text(error.message)},
                           {"details", wire::list(error.details)}}));
    return error;
}

// Compares only what follows the last slash, so "host/pkg.Info" matches "pkg.Info", as does a type
// with no slash. The first match wins. The pointer refers into details and is valid only while
// that list is unchanged.
const ErrorDetail* ConnectError::detail(std::string_view type_name) const {
    for (const ErrorDetail& detail : details) {
        std::string_view type = detail.type;
        if (const auto slash = type.rfind('/'); slash != std::string_view::npos)
            type.remove_prefix(slash + 1);
        if (type == type_name)
            return &detail;
    }
    return nullptr;
}

// Callable only on an rvalue, since the message is moved out.
CoreError ConnectError::into_core() && { return CoreError::from_service_code(code, std::move(message)); }

Result<EndStream> EndStream::from_wire(const wire::Value& value) {
    EndStream end;
    TRY(wire::read_fields(value, "struct EndStream", {{"error", [&](const wire::Value& member) -> Result<void> {
                                                           // An "error" of null leaves end.error empty, which
                                                           // means a clean end.
                                                           if (!member.is_null())
                                                               end.error = TRY(ConnectError::from_wire(member));
                                                           return {};
                                                       }}}));
    return end;
}

std::vector<std::byte> envelope(const nlohmann::json& message) {
    // The replace handler substitutes invalid UTF-8; the default one would throw.
    const std::string text = message.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    // Our requests are small objects; a text past the length field is cut to fit it.
    const auto length = static_cast<std::uint32_t>(std::min<std::size_t>(text.size(), UINT32_MAX));
    std::vector<std::byte> frame(header_size + length);
    frame[0] = std::byte{0};
    // Highest byte first, the order read_length expects: 300 is written as 00 00 01 2C.
    for (int i = 0; i < 4; ++i)
        frame[1 + i] = static_cast<std::byte>((length >> (24 - 8 * i)) & 0xFF);
    std::memcpy(frame.data() + header_size, text.data(), length);
    return frame;
}

Result<std::vector<RawFrame>> FrameReader::push_raw(std::span<const std::byte> chunk) {
    // Used bytes are dropped only once they make up at least half the buffer, so small frames do
    // not each cause a move of the rest. With 600 of 1000 bytes used, 400 are moved to the front.
    if (m_start > 0 && m_start >= m_buffer.size() / 2) {
        m_buffer.erase(m_buffer.begin(), m_buffer.begin() + static_cast<std::ptrdiff_t>(m_start));
        m_start = 0;
    }
    m_buffer.insert(m_buffer.end(), chunk.begin(), chunk.end());
    std::vector<RawFrame> complete;
    while (buffered() >= header_size) {
        const std::byte* header = m_buffer.data() + m_start;
        // Kept in 64 bits because a length near the 32-bit maximum plus the header would wrap.
        const std::uint64_t total = std::uint64_t{read_length(header)} + header_size;
        // Checked before waiting for the payload, so an oversized frame is refused on its header
        // alone and is never collected.
        if (total - header_size > m_max_frame)
            return fail(CoreError::service(fmt::format("a stream message of {} bytes is over the limit of {} bytes",
                                                       total - header_size, m_max_frame)));
        // The partial frame stays for the next chunk: a 300-byte payload needs 305 bytes, so with
        // 200 buffered the loop stops here.
        if (buffered() < total)
            break;
        complete.push_back({std::to_integer<std::uint8_t>(header[0]),
                            {header + header_size, static_cast<std::size_t>(total - header_size)}});
        // Only the start moves; nothing is erased inside the loop, so the pointers into the buffer
        // stay valid.
        m_start += static_cast<std::size_t>(total);
    }
    return complete;
}

// One frame that cannot be read fails the whole call, and the frames before it are not returned.
Result<std::vector<Frame>> FrameReader::push(std::span<const std::byte> chunk) {
    const std::vector<RawFrame> raw = TRY(push_raw(chunk));
    std::vector<Frame> complete;
    complete.reserve(raw.size());
    for (const RawFrame& frame : raw)
        complete.push_back(TRY(frame.read()));
    return complete;
}

// For use after the last chunk. Even a partial header counts as a cut message, but a missing end
// frame is not noticed here.
Result<void> FrameReader::finish() const {
    if (buffered() != 0)
        return fail(CoreError::service(std::string(cut_short)));
    return {};
}

Result<std::vector<wire::Value>> frames(std::span<const std::byte> body) {
    FrameReader reader;
    std::vector<Frame> cut = TRY(reader.push(body));
    std::vector<wire::Value> messages;
    for (Frame& frame : cut) {
        if (wire::Value* message = std::get_if<wire::Value>(&frame.content)) {
            messages.push_back(std::move(*message));
            continue;
        }
        // The first end frame decides the result: an error discards the messages gathered so far,
        // and otherwise they are returned without looking at later frames.
        EndStream& end = std::get<EndStream>(frame.content);
        if (end.error)
            return fail(std::move(*end.error).into_core());
        return messages;
    }
    if (reader.buffered() != 0)
        return fail(CoreError::service(std::string(cut_short)));
    // Connect always closes a stream with an end-of-stream message; without it
    // the connection was cut, even when the cut fell between two frames.
    return fail(CoreError::service("stream ended without an end-of-stream message"));
}

} // namespace core::connect_stream
