// The one error type of the core library: each variant is one kind of failure
// with a fixed English text. Also the Result alias and the TRY macro.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <variant>

namespace core {

// Service error codes the program tells apart; "unauthenticated" is not one.
enum class RpcCode : std::uint8_t {
    AlreadyExists,
    InvalidArgument,
    NotFound,
    FailedPrecondition,
    ResourceExhausted,
    PermissionDenied,
    Unavailable,
};

// Exact, case-sensitive match of the Connect code text.
std::optional<RpcCode> parse_rpc_code(std::string_view text);
std::string_view rpc_code_text(RpcCode code);
std::string_view rpc_code_name(RpcCode code);

// Why offline translation cannot run.
struct ModelGap {
    struct Core {
        friend bool operator==(const Core&, const Core&) = default;
    };
    struct Language {
        std::string code;
        friend bool operator==(const Language&, const Language&) = default;
    };
    struct Unavailable {
        std::string file;
        std::uint16_t status = 0;
        friend bool operator==(const Unavailable&, const Unavailable&) = default;
    };
    struct AppOutdated {
        std::string required;
        friend bool operator==(const AppOutdated&, const AppOutdated&) = default;
    };
    std::variant<Core, Language, Unavailable, AppOutdated> value;

    std::string text() const;
    std::string debug() const;
    friend bool operator==(const ModelGap&, const ModelGap&) = default;
};

// Which fair-use limit of offline translation was reached.
enum class FairLimit : std::uint8_t { Minute = 0, Day = 1 };
std::string_view fair_limit_text(FairLimit limit);

enum class ErrorKind : std::uint8_t {
    Io, Pdf, Ocr, ModelMissing, Convert, ToolMissing, Network, NeedsInternet, Checksum,
    Ai, Unauthenticated, Service, Refused, Config, Model, FairUse, Cancelled,
};

class CoreError {
public:
    struct Io {
        std::filesystem::path path;
        std::error_code source;
        friend bool operator==(const Io&, const Io&) = default;
    };
    struct ToolMissing {
        std::string tool;
        std::string hint;
        friend bool operator==(const ToolMissing&, const ToolMissing&) = default;
    };
    struct Refused {
        RpcCode code;
        std::string message;
        friend bool operator==(const Refused&, const Refused&) = default;
    };

    static CoreError io(std::filesystem::path path, std::error_code source);
    // The current errno as the I/O error.
    static CoreError io_errno(std::filesystem::path path);
    static CoreError pdf(std::string text) { return {ErrorKind::Pdf, std::move(text)}; }
    static CoreError ocr(std::string text) { return {ErrorKind::Ocr, std::move(text)}; }
    static CoreError model_missing(std::string name) { return {ErrorKind::ModelMissing, std::move(name)}; }
    static CoreError convert(std::string text) { return {ErrorKind::Convert, std::move(text)}; }
    static CoreError tool_missing(std::string tool, std::string hint);
    static CoreError network(std::string text) { return {ErrorKind::Network, std::move(text)}; }
    static CoreError needs_internet(std::string language) { return {ErrorKind::NeedsInternet, std::move(language)}; }
    static CoreError checksum(std::string file) { return {ErrorKind::Checksum, std::move(file)}; }
    static CoreError ai(std::string text) { return {ErrorKind::Ai, std::move(text)}; }
    static CoreError unauthenticated(std::string message) { return {ErrorKind::Unauthenticated, std::move(message)}; }
    static CoreError service(std::string message) { return {ErrorKind::Service, std::move(message)}; }
    static CoreError refused(RpcCode code, std::string message);
    static CoreError config(std::string text) { return {ErrorKind::Config, std::move(text)}; }
    static CoreError model(ModelGap gap);
    static CoreError fair_use(FairLimit limit);
    static CoreError cancelled();
    // The one mapping of a service error code: "unauthenticated", an RpcCode text, or anything else.
    static CoreError from_service_code(std::string_view code, std::string message);

    ErrorKind kind() const { return m_kind; }
    bool is(ErrorKind kind) const { return m_kind == kind; }
    // The display text, shown or logged unchanged.
    std::string text() const;
    // Variant name with payload, e.g. Refused { code: NotFound, message: "x" }.
    std::string debug() const;
    // The inner I/O error of Io; empty for every other variant.
    std::optional<std::error_code> source() const;
    // True when an Io error means the storage is full.
    bool is_disk_full() const;

    // Payload accessors; each returns null when the variant differs.
    const Io* as_io() const { return std::get_if<Io>(&m_payload); }
    const ToolMissing* as_tool_missing() const { return std::get_if<ToolMissing>(&m_payload); }
    const Refused* as_refused() const { return std::get_if<Refused>(&m_payload); }
    const ModelGap* as_model_gap() const { return std::get_if<ModelGap>(&m_payload); }
    std::optional<FairLimit> fair_limit() const;
    // The text payload of the one-text variants (Pdf, Ocr, Convert, Network, …).
    const std::string* as_text() const { return std::get_if<std::string>(&m_payload); }

    friend bool operator==(const CoreError& a, const CoreError& b) {
        return a.m_kind == b.m_kind && a.m_payload == b.m_payload;
    }

private:
    using Payload = std::variant<std::monostate, std::string, Io, ToolMissing, Refused, ModelGap, FairLimit>;
    CoreError(ErrorKind kind, Payload payload) : m_kind(kind), m_payload(std::move(payload)) {}

    ErrorKind m_kind;
    Payload m_payload;
};

template <typename T>
using Result = std::expected<T, CoreError>;

inline std::unexpected<CoreError> fail(CoreError error) { return std::unexpected(std::move(error)); }

// A text in double quotes, with quotes, backslashes and control characters
// escaped, as debug forms and messages show it.
std::string debug_quote(std::string_view text);

// The OS message of an I/O error in the form "No such file or directory (os error 2)".
std::string io_error_text(const std::error_code& code);

} // namespace core

#define TRY(expr)                                                   \
    __extension__({                                                 \
        auto&& try_result_ = (expr);                                \
        if (!try_result_) [[unlikely]]                              \
            return std::unexpected(std::move(try_result_).error()); \
        std::move(try_result_).value();                             \
    })

// TRY for coroutines, which must co_return. GCC 12 cannot compile a co_await
// inside it: await into a local first, then CO_TRY(std::move(local)).
#define CO_TRY(expr)                                                   \
    __extension__({                                                    \
        auto&& try_result_ = (expr);                                   \
        if (!try_result_) [[unlikely]]                                 \
            co_return std::unexpected(std::move(try_result_).error()); \
        std::move(try_result_).value();                                \
    })
