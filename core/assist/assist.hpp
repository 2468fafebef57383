// The client side of the writing assistant: what to ask for and its checks
// against the service's limits, the Write request body, the status reply and
// the reading of the Write stream into events and one outcome. No I/O: the
// account client carries the frames.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/connect_stream/connect_stream.hpp"
#include "core/error/core_error.hpp"
#include "core/wire/value.hpp"

namespace core::assist {

enum class Operation : std::uint8_t {
    Continue,
    Rewrite,
    Shorten,
    Expand,
    FixGrammar,
    ToneFormal,
    ToneSimple,
    Summarize,
    Prompt,
};
inline constexpr Operation all_operations[] = {Operation::Continue,   Operation::Rewrite,    Operation::Shorten,
                                               Operation::Expand,     Operation::FixGrammar, Operation::ToneFormal,
                                               Operation::ToneSimple, Operation::Summarize,  Operation::Prompt};

// "OPERATION_CONTINUE" and the like, compared exactly.
std::string_view wire_name(Operation operation);
std::optional<Operation> operation_from_wire(std::string_view name);

enum class Editor : std::uint8_t { Word, Excel, PowerPoint };
std::string_view wire_name(Editor editor);

struct Usage {
    std::int64_t used = 0;
    std::int64_t limit = 0;
    std::int64_t remaining = 0;
    bool unlimited = false;
    std::string resets_at; // as the service writes it
    static Result<Usage> from_wire(const wire::Value& value);
    friend bool operator==(const Usage&, const Usage&) = default;
};

// Character counts; 0 means no limit.
struct InputLimits {
    std::uint64_t max_text_chars = 0;
    std::uint64_t max_context_chars = 0;
    std::uint64_t max_instruction_chars = 0;
    static Result<InputLimits> from_wire(const wire::Value& value);
    friend bool operator==(const InputLimits&, const InputLimits&) = default;
};

struct Language {
    std::string name;
    std::string code;
    static Result<Language> from_wire(const wire::Value& value);
    friend bool operator==(const Language&, const Language&) = default;
};

// The GetStatus reply as sent; a member given twice makes it unreadable.
struct StatusWire {
    Usage usage;
    InputLimits limits;
    std::vector<Language> languages;
    std::vector<std::string> operations;
    static Result<StatusWire> from_wire(const wire::Value& value);
};

struct Status {
    Usage usage;
    InputLimits limits;
    std::vector<Language> languages;
    std::vector<Operation> operations; // the known names, in order, repeats kept
    static Status from(StatusWire reply);
    friend bool operator==(const Status&, const Status&) = default;
};

enum class WriteIssue : std::uint8_t { Operation, Text, Instruction, TextLong, ContextLong, InstructionLong };

struct WriteRequest {
    std::optional<Operation> operation;
    std::optional<Editor> editor;
    std::string text;
    std::string context;
    std::string instruction;
    std::string language; // empty: the language of the text

    // The first problem that keeps the request from being sent.
    std::optional<WriteIssue> issue(const InputLimits& limits) const;
    // Members in ascending name order; blank texts left out.
    nlohmann::json body() const;
};

struct QuotaExceeded {
    std::string reason;
    Usage usage;
    std::int64_t retry_after_seconds = 0;
    friend bool operator==(const QuotaExceeded&, const QuotaExceeded&) = default;
};

// The refusal carried by a "resource_exhausted" error: its debug JSON, else
// its protobuf value; defaults when neither reads.
QuotaExceeded quota_from(const connect_stream::ConnectError& error);

struct WriteEvent {
    struct Started {
        Usage usage;
    };
    struct Delta {
        std::string text;
    };
    std::variant<Started, Delta> value;
};
using WriteCallback = std::function<void(const WriteEvent&)>;

struct WriteOutcome {
    struct Finished {
        std::string text;
        std::string finish_reason;
        Usage usage;
    };
    struct Quota {
        QuotaExceeded refusal;
    };
    struct Unavailable {
        std::string message;
    };
    struct Cancelled {};
    std::variant<Finished, Quota, Unavailable, Cancelled> value;
};

// The service said "unauthenticated" before it started writing.
struct SessionRejected {
    std::string message;
};
using Attempt = std::variant<WriteOutcome, SessionRejected>;

// The reader of one attempt's body. Keeps only an unfinished frame's bytes.
class WriteStream {
public:
    // An attempt's end, or none to read on.
    Result<std::optional<Attempt>> feed(std::span<const std::byte> chunk, const WriteCallback& callback);
    Result<Attempt> failed(const connect_stream::ConnectError& error);
    // At the end of the body without a result.
    CoreError ended() const;
    bool started() const { return m_started; }

private:
    connect_stream::FrameReader m_reader;
    std::string m_text;
    bool m_started = false;
};

// The characters of `text` up to 16, with "T" as a space: "2025-03-01 00:00".
std::string reset_time(std::string_view resets_at);

} // namespace core::assist
