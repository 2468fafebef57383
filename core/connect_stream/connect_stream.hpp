// Framing of Connect server streams with the JSON codec: one flags byte (0x02
// ends the stream), a 4-byte big-endian length, the JSON text. Builds request
// frames, cuts response bodies into frames as bytes arrive, maps the
// end-of-stream error. No I/O. Compression is never used or honoured.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "core/error/core_error.hpp"
#include "core/wire/value.hpp"

namespace core::connect_stream {

inline constexpr std::uint8_t end_stream_flag = 0x02;

struct ErrorDetail {
    std::string type;  // may carry a prefix ending in "/"
    std::string value; // base64 as sent, not decoded
    std::optional<wire::Value> debug;

    static Result<ErrorDetail> from_wire(const wire::Value& value);
    friend bool operator==(const ErrorDetail&, const ErrorDetail&) = default;
};

// A service error, from an end-of-stream message or a refused request's body.
struct ConnectError {
    std::string code; // lower snake case, e.g. "not_found"
    std::string message;
    std::vector<ErrorDetail> details;

    static Result<ConnectError> from_wire(const wire::Value& value);
    // First detail whose type, after its last "/", equals `type_name` exactly.
    const ErrorDetail* detail(std::string_view type_name) const;
    CoreError into_core() &&;
    friend bool operator==(const ConnectError&, const ConnectError&) = default;
};

struct EndStream {
    std::optional<ConnectError> error; // absent or null: the stream ended well

    static Result<EndStream> from_wire(const wire::Value& value);
    friend bool operator==(const EndStream&, const EndStream&) = default;
};

struct Frame {
    std::variant<wire::Value, EndStream> content;

    bool is_end() const { return std::holds_alternative<EndStream>(content); }
    const wire::Value* message() const { return std::get_if<wire::Value>(&content); }
    const EndStream* end() const { return std::get_if<EndStream>(&content); }
};

// The request frame: flags 0, the length, the compact JSON text.
std::vector<std::byte> envelope(const nlohmann::json& message);

// Longest message body a reader takes unless told otherwise.
inline constexpr std::size_t default_max_frame = std::size_t{64} << 20;

// A frame as cut, its body not read yet; the body lies in the reader's buffer
// and stays valid until the reader's next push.
struct RawFrame {
    std::uint8_t flags = 0;
    std::span<const std::byte> body;

    bool is_end() const { return (flags & end_stream_flag) != 0; }
    std::string_view text() const { return {reinterpret_cast<const char*>(body.data()), body.size()}; }
    // The frame as FrameReader::push reads it.
    Result<Frame> read() const;
};

class FrameReader {
public:
    // A frame head claiming a body longer than `max_frame` fails at once,
    // before any of it is buffered.
    explicit FrameReader(std::size_t max_frame = default_max_frame) : m_max_frame(max_frame) {}
    // Every frame the chunk completed, in order. A message frame that is not
    // exactly one JSON value, or an end-of-stream message that cannot be read,
    // fails with CoreError::Service; frames cut in the same call are dropped.
    Result<std::vector<Frame>> push(std::span<const std::byte> chunk);
    // The same frames unread, for a caller with a quicker way to read some of
    // its messages; fails only for a head over the cap.
    Result<std::vector<RawFrame>> push_raw(std::span<const std::byte> chunk);
    // Fails when the body stopped inside a frame.
    Result<void> finish() const;
    // Bytes received but not yet cut into a frame.
    std::size_t buffered() const { return m_buffer.size() - m_start; }

private:
    std::vector<std::byte> m_buffer;
    std::size_t m_start = 0; // consumed bytes at the front, dropped lazily
    std::size_t m_max_frame;
};

// The messages of a whole body up to its end-of-stream message; the end's
// error as CoreError; a body without an end-of-stream message fails.
Result<std::vector<wire::Value>> frames(std::span<const std::byte> body);

inline std::span<const std::byte> as_bytes(std::string_view text) {
    return std::as_bytes(std::span(text.data(), text.size()));
}

} // namespace core::connect_stream
