/*
 * Converts the writing assistant's wire data to and from C++ values and follows a reply stream to
 * its result. Incoming JSON goes through from_wire readers; stream messages and the quota's debug
 * JSON first pass through last_members. WriteRequest offers issue for checking and body for
 * sending, and neither calls the other. WriteStream::feed takes chunks in arrival order, gathers
 * text in m_text and reports progress through the callback, while the final Attempt is its return
 * value. Quota errors take a side path through quota_from, which can read either JSON or protobuf.
 */
#include "core/assist/assist.hpp"

#include <array>
#include <utility>

#include "core/text/base64.hpp"
#include "core/text/utf8.hpp"
#include "core/wire/record.hpp"

namespace core::assist {

using namespace core::wire;

namespace {

// wire_name indexes this by the enum's numeric value, so the order must match the enumerators of
// Operation. Swapping two entries still compiles but sends the wrong operation.
constexpr std::array<std::string_view, 9> operation_names = {
    "OPERATION_CONTINUE",    "OPERATION_REWRITE",     "OPERATION_SHORTEN",
    "OPERATION_EXPAND",      "OPERATION_FIX_GRAMMAR", "OPERATION_TONE_FORMAL",
    "OPERATION_TONE_SIMPLE", "OPERATION_SUMMARIZE",   "OPERATION_PROMPT"};
constexpr std::array<std::string_view, 3> editor_names = {"EDITOR_WORD", "EDITOR_EXCEL", "EDITOR_POWERPOINT"};

bool blank(std::string_view text) { return text::utf8::trim_white_space(text).empty(); }

// A limit of 0 means no limit, and a text exactly at the limit passes.
bool longer(std::string_view text, std::uint64_t limit) { return limit != 0 && text::utf8::length(text) > limit; }

// Stream messages and the quota's debug JSON take the last of repeated
// members; the record readers refuse repeats, so the earlier ones go first.
Value last_members(Value value) {
    // Recurses through arrays and objects, so repeats are removed at every depth; other values
    // come back unchanged.
    if (Array* array = std::get_if<Array>(&value.data())) {
        for (Value& element : *array)
            element = last_members(std::move(element));
    } else if (Object* object = std::get_if<Object>(&value.data())) {
        // Built back to front: the first member met under a name is the last one sent, and earlier
        // ones are skipped. {"a":1,"b":2,"a":3} gives kept as a:3, b:2, and the reversed copy
        // below restores the sending order as b:2, a:3.
        Object kept;
        for (auto it = object->rbegin(); it != object->rend(); ++it) {
            bool later = false;
            for (const Member& member : kept)
                later = later || member.first == it->first;
            if (!later)
                kept.emplace_back(std::move(it->first), last_members(std::move(it->second)));
        }
        value = Object(std::make_move_iterator(kept.rbegin()), std::make_move_iterator(kept.rend()));
    }
    return value;
}

struct StartedWire {
    Usage usage;
    static Result<StartedWire> from_wire(const Value& value) {
        StartedWire started;
        TRY(read_fields(value, "struct Started", {{"usage", record(started.usage)}}));
        return started;
    }
};

struct DeltaWire {
    std::string text;
    static Result<DeltaWire> from_wire(const Value& value) {
        DeltaWire delta;
        // Qualified because a plain text here would name this struct's own string, not the reader.
        TRY(read_fields(value, "struct Delta", {{"text", wire::text(delta.text)}}));
        return delta;
    }
};

struct DoneWire {
    std::string finish_reason;
    Usage usage;
    static Result<DoneWire> from_wire(const Value& value) {
        DoneWire done;
        TRY(read_fields(value, "struct Done",
                        {{"finishReason", wire::text(done.finish_reason)}, {"usage", record(done.usage)}}));
        return done;
    }
};

// The three parts are tested separately in feed, so one message may carry several; they are then
// handled in the order started, delta, done.
struct WriteMessage {
    std::optional<StartedWire> started;
    std::optional<DeltaWire> delta;
    std::optional<DoneWire> done;
    static Result<WriteMessage> from_wire(const Value& value) {
        WriteMessage message;
        TRY(read_fields(value, "struct WriteMessage",
                        {{"started", nullable(message.started)},
                         {"delta", nullable(message.delta)},
                         {"done", nullable(message.done)}}));
        return message;
    }
};

// JSON form of the quota detail. quota_from_proto fills the same three values from field numbers 1
// to 3, so a new field needs both readers.
struct QuotaWire {
    QuotaExceeded quota;
    static Result<QuotaWire> from_wire(const Value& value) {
        QuotaWire wire;
        TRY(read_fields(value, "struct QuotaWire",
                        {{"reason", wire::text(wire.quota.reason)},
                         {"usage", record(wire.quota.usage)},
                         {"retryAfterSeconds", plain_int64(wire.quota.retry_after_seconds)}}));
        return wire;
    }
};

// Protobuf reading of the quota detail: stops at the first thing it cannot
// read and keeps what it had.
class ProtoReader {
public:
    explicit ProtoReader(std::span<const std::byte> bytes) : m_bytes(bytes) {}
    bool done() const { return m_at >= m_bytes.size(); }
    // Each byte gives seven bits, lowest group first, and a clear top bit marks the last byte. AC
    // 02 gives 44 + (2 << 7) = 300. Input that runs out before a last byte gives nothing.
    std::optional<std::uint64_t> varint() {
        std::uint64_t value = 0;
        for (unsigned shift = 0; m_at < m_bytes.size(); shift += 7) {
            const auto byte = std::to_integer<std::uint8_t>(m_bytes[m_at++]);
            // Shifting a 64-bit value by 64 or more is undefined, so bytes past the tenth are
            // consumed but add nothing.
            if (shift < 64)
                value |= std::uint64_t{byte & 0x7Fu} << shift;
            if (byte < 0x80)
                return value;
        }
        return std::nullopt;
    }
    std::optional<std::span<const std::byte>> bytes() {
        const std::optional<std::uint64_t> length = varint();
        // Compares with the bytes left instead of adding length to m_at, since a huge length could
        // wrap the sum and pass. m_at never exceeds the size, so the subtraction cannot wrap.
        if (!length || *length > m_bytes.size() - m_at)
            return std::nullopt;
        const auto piece = m_bytes.subspan(m_at, static_cast<std::size_t>(*length));
        m_at += piece.size();
        return piece;
    }

private:
    std::span<const std::byte> m_bytes;
    std::size_t m_at = 0;
};

std::string utf8_text(std::span<const std::byte> bytes) {
    return text::utf8::sanitize(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

// Calls `field(number, varint, bytes)` for each field of the right shape;
// a varint field of number `n` is given when `is_text(n)` is false.
template <typename IsText, typename Field>
void read_proto(std::span<const std::byte> bytes, IsText is_text, Field field) {
    ProtoReader reader(bytes);
    while (!reader.done()) {
        const std::optional<std::uint64_t> key = reader.varint();
        if (!key)
            return;
        // The key packs the field number above three bits of wire type. Key 0x32 is 50: 50 >> 3 is
        // field 6 and 50 & 7 is type 2, a length-prefixed piece.
        const std::uint64_t number = *key >> 3;
        const auto type = static_cast<unsigned>(*key & 7);
        if (type == 0) {
            const std::optional<std::uint64_t> value = reader.varint();
            if (!value)
                return;
            // The value has been read already, so a field of the wrong shape is dropped without
            // losing the position of the next one.
            if (!is_text(number))
                field(number, *value, std::span<const std::byte>());
        } else if (type == 2) {
            const auto piece = reader.bytes();
            if (!piece)
                return;
            if (is_text(number))
                field(number, 0, *piece);
        } else {
            // Other wire types are not skipped: reading ends here, and fields already handed over
            // keep their values.
            return;
        }
    }
}

// Fields that are absent keep the defaults of Usage, numbers without a branch are ignored, and a
// repeated number takes its last value.
Usage usage_from_proto(std::span<const std::byte> bytes) {
    Usage usage;
    read_proto(
        bytes, [](std::uint64_t number) { return number == 6; },
        [&usage](std::uint64_t number, std::uint64_t value, std::span<const std::byte> piece) {
            // Protobuf sends a negative int64 as its 64-bit two's complement, so the cast brings
            // the sign back: all 64 bits set becomes -1.
            const auto signed_value = static_cast<std::int64_t>(value);
            if (number == 2)
                usage.used = signed_value;
            else if (number == 3)
                usage.limit = signed_value;
            else if (number == 4)
                usage.remaining = signed_value;
            else if (number == 5)
                usage.unlimited = value != 0;
            else if (number == 6)
                usage.resets_at = utf8_text(piece);
        });
    return usage;
}

QuotaExceeded quota_from_proto(std::span<const std::byte> bytes) {
    QuotaExceeded quota;
    // Field 2 is a nested message, which travels length-prefixed like a string, so it must count
    // as text here to reach the usage branch.
    read_proto(
        bytes, [](std::uint64_t number) { return number == 1 || number == 2; },
        [&quota](std::uint64_t number, std::uint64_t value, std::span<const std::byte> piece) {
            if (number == 1)
                quota.reason = utf8_text(piece);
            else if (number == 2)
                quota.usage = usage_from_proto(piece);
            else if (number == 3)
                quota.retry_after_seconds = static_cast<std::int64_t>(value);
        });
    return quota;
}

} // namespace

std::string_view wire_name(Operation operation) { return operation_names[static_cast<std::size_t>(operation)]; }

// Exact match only. A name outside all_operations gives nullopt, which Status::from relies on to
// skip it.
std::optional<Operation> operation_from_wire(std::string_view name) {
    for (Operation operation : all_operations)
        if (wire_name(operation) == name)
            return operation;
    return std::nullopt;
}

std::string_view wire_name(Editor editor) { return editor_names[static_cast<std::size_t>(editor)]; }

Result<Usage> Usage::from_wire(const Value& value) {
    Usage usage;
    TRY(read_fields(value, "struct Usage",
                    {{"used", plain_int64(usage.used)},
                     {"limit", plain_int64(usage.limit)},
                     {"remaining", plain_int64(usage.remaining)},
                     {"unlimited", flag(usage.unlimited)},
                     {"resetsAt", wire::text(usage.resets_at)}}));
    return usage;
}

Result<InputLimits> InputLimits::from_wire(const Value& value) {
    InputLimits limits;
    TRY(read_fields(value, "struct InputLimits",
                    {{"maxTextChars", plain_uint64(limits.max_text_chars)},
                     {"maxContextChars", plain_uint64(limits.max_context_chars)},
                     {"maxInstructionChars", plain_uint64(limits.max_instruction_chars)}}));
    return limits;
}

Result<Language> Language::from_wire(const Value& value) {
    Language language;
    TRY(read_fields(value, "struct Language",
                    {{"name", wire::text(language.name)}, {"code", wire::text(language.code)}}));
    return language;
}

Result<StatusWire> StatusWire::from_wire(const Value& value) {
    StatusWire reply;
    MemberReader names = [&reply](const Value& member) -> Result<void> {
        const Array* array = member.as_array();
        // Must come before the size is read, because array is null when the member is not a
        // sequence.
        TRY(expect(member, "a sequence", array != nullptr));
        // Filled apart from the reply and moved in only when every element has been read, so a bad
        // element leaves reply.operations untouched.
        std::vector<std::string> read(array->size());
        for (std::size_t i = 0; i < array->size(); ++i)
            TRY(wire::text(read[i])((*array)[i]));
        reply.operations = std::move(read);
        return {};
    };
    TRY(read_fields(value, "struct StatusWire",
                    {{"usage", record(reply.usage)},
                     {"limits", record(reply.limits)},
                     {"languages", list(reply.languages)},
                     {"operations", std::move(names)}}));
    return reply;
}

// Operation names this program does not know are skipped, not treated as errors, so a service that
// offers more operations still yields a usable status. The order of the known ones is kept.
Status Status::from(StatusWire reply) {
    Status status{std::move(reply.usage), reply.limits, std::move(reply.languages), {}};
    for (const std::string& name : reply.operations)
        if (const auto operation = operation_from_wire(name))
            status.operations.push_back(*operation);
    return status;
}

// Returns the first problem only, so the order of checks decides what is reported. Prompt needs an
// instruction and may have blank text; every other operation needs text and may have a blank
// instruction. The length checks cover all three fields whether required or not: a Prompt with 11
// characters of text under a limit of 10 gives TextLong.
std::optional<WriteIssue> WriteRequest::issue(const InputLimits& limits) const {
    if (!operation)
        return WriteIssue::Operation;
    if (*operation == Operation::Prompt && blank(instruction))
        return WriteIssue::Instruction;
    if (*operation != Operation::Prompt && blank(text))
        return WriteIssue::Text;
    if (longer(text, limits.max_text_chars))
        return WriteIssue::TextLong;
    if (longer(context, limits.max_context_chars))
        return WriteIssue::ContextLong;
    if (longer(instruction, limits.max_instruction_chars))
        return WriteIssue::InstructionLong;
    return std::nullopt;
}

// Does not validate. An unset operation or editor is sent as null, while blank text fields are
// left out entirely.
nlohmann::json WriteRequest::body() const {
    nlohmann::json body = nlohmann::json::object(); // an object keeps its keys sorted
    body["operation"] = operation ? nlohmann::json(wire_name(*operation)) : nlohmann::json(nullptr);
    body["editor"] = editor ? nlohmann::json(wire_name(*editor)) : nlohmann::json(nullptr);
    for (const auto& [key, field] : {std::pair{"text", &text}, std::pair{"context", &context},
                                     std::pair{"instruction", &instruction}, std::pair{"language", &language}})
        if (!blank(*field))
            body[key] = *field;
    return body;
}

// Prefers the debug JSON and falls back to the base64 protobuf value when that JSON is absent,
// null or unreadable. With no detail or undecodable base64 it returns a default QuotaExceeded, so
// the caller still reports a quota outcome.
QuotaExceeded quota_from(const connect_stream::ConnectError& error) {
    const connect_stream::ErrorDetail* detail = error.detail("ravilo.assist.v1.QuotaExceeded");
    if (detail == nullptr)
        return {};
    if (detail->debug && !detail->debug->is_null())
        if (Result<QuotaWire> wire = QuotaWire::from_wire(last_members(*detail->debug)))
            return std::move(wire->quota);
    std::string value = detail->value;
    // Strips whatever padding came and pads again to a multiple of four, so "QQ", "QQ=" and "QQ=="
    // all reach the decoder as "QQ==".
    while (value.ends_with('='))
        value.pop_back();
    while (value.size() % 4 != 0)
        value.push_back('=');
    const std::optional<std::vector<std::byte>> bytes = text::base64::decode(value);
    if (!bytes)
        return {};
    return quota_from_proto(*bytes);
}

// An empty optional means the stream goes on and the next chunk is needed; an Attempt or an error
// ends it. One chunk may complete no frame or several, and frames after the one that ends the
// stream are not looked at.
Result<std::optional<Attempt>> WriteStream::feed(std::span<const std::byte> chunk, const WriteCallback& callback) {
    std::vector<connect_stream::Frame> frames = TRY(m_reader.push(chunk));
    for (connect_stream::Frame& frame : frames) {
        if (const connect_stream::EndStream* end = frame.end()) {
            // A successful stream returns at its done message, so an end frame without an error
            // reached here means no result came.
            if (!end->error)
                return fail(ended());
            return std::optional<Attempt>(TRY(failed(*end->error)));
        }
        WriteMessage message = TRY(WriteMessage::from_wire(last_members(std::move(*frame.message()))));
        if (message.started) {
            // Remembered across chunks: failed uses it to tell a session refused at the outset
            // from an error during writing.
            m_started = true;
            callback(WriteEvent{WriteEvent::Started{message.started->usage}});
        }
        if (message.delta) {
            // Append before the callback, which receives the moved-out delta text; the other order
            // would lose it from the final result.
            m_text += message.delta->text;
            callback(WriteEvent{WriteEvent::Delta{std::move(message.delta->text)}});
        }
        if (message.done)
            return std::optional<Attempt>(WriteOutcome{WriteOutcome::Finished{
                std::exchange(m_text, {}), std::move(message.done->finish_reason), std::move(message.done->usage)}});
    }
    return std::optional<Attempt>();
}

// Turns a service error into an outcome where one fits. Only the unavailable case discards the
// partial text; the others leave m_text as it was.
Result<Attempt> WriteStream::failed(const connect_stream::ConnectError& error) {
    if (error.code == "canceled")
        return WriteOutcome{WriteOutcome::Cancelled{}};
    if (error.code == "unavailable") {
        m_text.clear();
        return WriteOutcome{WriteOutcome::Unavailable{error.message}};
    }
    // Once writing has started, the same code is no longer a SessionRejected and falls through to
    // the plain error at the end.
    if (error.code == "unauthenticated" && !m_started)
        return SessionRejected{error.message};
    if (error.code == "resource_exhausted")
        return WriteOutcome{WriteOutcome::Quota{quota_from(error)}};
    return fail(connect_stream::ConnectError(error).into_core());
}

// finish tells whether the reader stopped on a frame boundary, which separates a stream that
// closed without a result from one cut inside a message.
CoreError WriteStream::ended() const {
    if (m_reader.finish())
        return CoreError::service("the writing stream ended without a result");
    return CoreError::service("stream ended in the middle of a message");
}

// Keeps the first 16 characters, so "YYYY-MM-DDThh:mm:ssZ" becomes "YYYY-MM-DD hh:mm". The time is
// not converted to another zone.
std::string reset_time(std::string_view resets_at) {
    std::string shown(resets_at.substr(0, text::utf8::advance(resets_at, 0, 16)));
    for (char& c : shown)
        if (c == 'T')
            c = ' ';
    return shown;
}

} // namespace core::assist
