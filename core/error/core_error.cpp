/*
 * Builds error values and renders them in two forms: text for display and debug with the variant
 * name and payload. Each factory pairs a kind with the payload type that belongs to it, and both
 * renderers rely on that pairing when they dereference an accessor without checking it. Service
 * codes pass through one table that serves parsing as well as printing.
 */
#include "core/error/core_error.hpp"

#include <array>
#include <cerrno>
#include <cstring>

#include <fmt/format.h>

namespace core {
namespace {

// text is the spelling parse_rpc_code matches; name is the one debug prints.
struct RpcCodeInfo {
    RpcCode code;
    std::string_view text;
    std::string_view name;
};

// rpc_code_text and rpc_code_name index this table by the enum's number, so the rows must follow
// the order of RpcCode: NotFound is 2 and finds the third row.
constexpr std::array<RpcCodeInfo, 7> rpc_codes{{
    {RpcCode::AlreadyExists, "already_exists", "AlreadyExists"},
    {RpcCode::InvalidArgument, "invalid_argument", "InvalidArgument"},
    {RpcCode::NotFound, "not_found", "NotFound"},
    {RpcCode::FailedPrecondition, "failed_precondition", "FailedPrecondition"},
    {RpcCode::ResourceExhausted, "resource_exhausted", "ResourceExhausted"},
    {RpcCode::PermissionDenied, "permission_denied", "PermissionDenied"},
    {RpcCode::Unavailable, "unavailable", "Unavailable"},
}};

// Indexed by ErrorKind, so a new kind needs its name at the same position: Config is 13 and finds
// the fourteenth entry.
constexpr std::array<std::string_view, 17> kind_names{
    "Io", "Pdf", "Ocr", "ModelMissing", "Convert", "ToolMissing", "Network", "NeedsInternet", "Checksum",
    "Ai", "Unauthenticated", "Service", "Refused", "Config", "Model", "FairUse", "Cancelled",
};

} // namespace

std::string debug_quote(std::string_view text) {
    std::string out = "\"";
    // The unsigned type matters: where char is signed, bytes from 0x80 up would be negative and be
    // taken for control characters. As it is they pass through unchanged, so UTF-8 sequences stay
    // whole.
    for (unsigned char c : text) {
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (c < 0x20 || c == 0x7f)
                out += fmt::format("\\u{{{:x}}}", c);
            else
                out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

namespace {

std::string io_debug(const std::error_code& code) {
    return fmt::format("Os {{ code: {}, message: {} }}", code.value(), debug_quote(code.message()));
}

} // namespace

// An unknown text, another letter case or "unauthenticated" gives an empty result, which
// from_service_code takes as the sign to fall back to Service.
std::optional<RpcCode> parse_rpc_code(std::string_view text) {
    for (const auto& info : rpc_codes)
        if (info.text == text)
            return info.code;
    return std::nullopt;
}

// The index is not range-checked, so only declared enumerators may be passed.
std::string_view rpc_code_text(RpcCode code) { return rpc_codes[static_cast<std::size_t>(code)].text; }
std::string_view rpc_code_name(RpcCode code) { return rpc_codes[static_cast<std::size_t>(code)].name; }

std::string ModelGap::text() const {
    // std::visit needs an overload for every alternative, so a new kind of gap does not compile
    // until it has a text here.
    struct Visitor {
        std::string operator()(const Core&) const { return "the offline model is not installed"; }
        std::string operator()(const Language& l) const {
            return fmt::format("the offline language pack {} is not installed", l.code);
        }
        std::string operator()(const Unavailable& u) const {
            return fmt::format("the model server answered {} for {}", u.status, u.file);
        }
        std::string operator()(const AppOutdated& a) const {
            return fmt::format("the offline model needs Ravilo Rovidiz {} or newer", a.required);
        }
    };
    return std::visit(Visitor{}, value);
}

std::string ModelGap::debug() const {
    // Strings go through debug_quote, so the code de prints as Language("de") and a quote inside a
    // value cannot be mistaken for its end.
    struct Visitor {
        std::string operator()(const Core&) const { return "Core"; }
        std::string operator()(const Language& l) const { return fmt::format("Language({})", debug_quote(l.code)); }
        std::string operator()(const Unavailable& u) const {
            return fmt::format("Unavailable {{ file: {}, status: {} }}", debug_quote(u.file), u.status);
        }
        std::string operator()(const AppOutdated& a) const {
            return fmt::format("AppOutdated {{ required: {} }}", debug_quote(a.required));
        }
    };
    return std::visit(Visitor{}, value);
}

std::string_view fair_limit_text(FairLimit limit) {
    return limit == FairLimit::Minute ? "too many offline translations in a minute"
                                      : "the daily fair-use volume for offline translation is used up";
}

std::string io_error_text(const std::error_code& code) {
    // The number is added only for the system and generic categories, whose values are OS error
    // numbers; in another category it would mislead.
    if (code.category() == std::system_category() || code.category() == std::generic_category())
        return fmt::format("{} (os error {})", code.message(), code.value());
    return code.message();
}

CoreError CoreError::io(std::filesystem::path path, std::error_code source) {
    return {ErrorKind::Io, Io{std::move(path), source}};
}

// Reads errno when called, so it must follow the failed operation before anything else that can
// change errno.
CoreError CoreError::io_errno(std::filesystem::path path) {
    return io(std::move(path), std::error_code(errno, std::system_category()));
}

CoreError CoreError::tool_missing(std::string tool, std::string hint) {
    return {ErrorKind::ToolMissing, ToolMissing{std::move(tool), std::move(hint)}};
}

CoreError CoreError::refused(RpcCode code, std::string message) {
    return {ErrorKind::Refused, Refused{code, std::move(message)}};
}

CoreError CoreError::model(ModelGap gap) { return {ErrorKind::Model, std::move(gap)}; }
CoreError CoreError::fair_use(FairLimit limit) { return {ErrorKind::FairUse, limit}; }
// This kind carries nothing; monostate gives the variant a value that operator== can still
// compare.
CoreError CoreError::cancelled() { return {ErrorKind::Cancelled, std::monostate{}}; }

// "unauthenticated" is tested first because the table does not hold it. "not_found" gives Refused
// with NotFound, while a code such as "internal" gives Service, which keeps the message but not
// the code.
CoreError CoreError::from_service_code(std::string_view code, std::string message) {
    if (code == "unauthenticated")
        return unauthenticated(std::move(message));
    if (auto rpc = parse_rpc_code(code))
        return refused(*rpc, std::move(message));
    return service(std::move(message));
}

std::string CoreError::text() const {
    // Null for kinds whose payload is not a string; payload() then yields an empty view instead of
    // dereferencing it.
    const std::string* s = as_text();
    auto payload = [&] { return s ? std::string_view(*s) : std::string_view(); };
    switch (m_kind) {
    case ErrorKind::Io: return fmt::format("io error at {}: {}", as_io()->path.string(), io_error_text(as_io()->source));
    case ErrorKind::Pdf: return fmt::format("pdf error: {}", payload());
    case ErrorKind::Ocr: return fmt::format("ocr error: {}", payload());
    case ErrorKind::ModelMissing: return fmt::format("model {} is not installed", payload());
    case ErrorKind::Convert: return fmt::format("conversion error: {}", payload());
    case ErrorKind::ToolMissing:
        return fmt::format("external tool {} is not available: {}", as_tool_missing()->tool, as_tool_missing()->hint);
    case ErrorKind::Network: return fmt::format("network error: {}", payload());
    case ErrorKind::NeedsInternet: return fmt::format("{} needs an internet connection", payload());
    case ErrorKind::Checksum: return fmt::format("{} does not match the manifest", payload());
    case ErrorKind::Ai: return fmt::format("ai provider error: {}", payload());
    // These two kinds show their message without a prefix, as Refused does.
    case ErrorKind::Unauthenticated:
    case ErrorKind::Service: return std::string(payload());
    case ErrorKind::Refused: return as_refused()->message;
    case ErrorKind::Config: return fmt::format("configuration error: {}", payload());
    case ErrorKind::Model: return as_model_gap()->text();
    case ErrorKind::FairUse: return std::string(fair_limit_text(*fair_limit()));
    case ErrorKind::Cancelled: return "operation cancelled";
    }
    // Not reached for a declared kind. With no default case in the switch, compilers can warn when
    // a new kind is not handled.
    return {};
}

std::string CoreError::debug() const {
    std::string_view name = kind_names[static_cast<std::size_t>(m_kind)];
    switch (m_kind) {
    case ErrorKind::Io:
        return fmt::format("Io {{ path: {}, source: {} }}", debug_quote(as_io()->path.string()), io_debug(as_io()->source));
    case ErrorKind::ToolMissing:
        return fmt::format("ToolMissing {{ tool: {}, hint: {} }}", debug_quote(as_tool_missing()->tool),
                           debug_quote(as_tool_missing()->hint));
    case ErrorKind::Refused:
        return fmt::format("Refused {{ code: {}, message: {} }}", rpc_code_name(as_refused()->code),
                           debug_quote(as_refused()->message));
    case ErrorKind::Model: return fmt::format("Model({})", as_model_gap()->debug());
    case ErrorKind::FairUse: return fmt::format("FairUse({})", *fair_limit() == FairLimit::Minute ? "Minute" : "Day");
    case ErrorKind::Cancelled: return "Cancelled";
    // The remaining kinds all carry a string, so as_text() is not null here and a Network error
    // with text x prints as Network("x"). A new kind with another payload type needs its own case
    // above.
    default: return fmt::format("{}({})", name, debug_quote(*as_text()));
    }
}

std::optional<std::error_code> CoreError::source() const {
    if (const Io* io = as_io())
        return io->source;
    return std::nullopt;
}

bool CoreError::is_disk_full() const {
    const Io* io = as_io();
    // Comparing with std::errc maps the system's code to the portable condition. An exceeded quota
    // has no std::errc value, so EDQUOT is compared by raw number.
    return io && (io->source == std::errc::no_space_on_device || io->source.value() == EDQUOT);
}

// Engaged only for FairUse errors, the one kind built with a FairLimit payload; text and debug
// dereference it in that case alone.
std::optional<FairLimit> CoreError::fair_limit() const {
    if (const FairLimit* limit = std::get_if<FairLimit>(&m_payload))
        return *limit;
    return std::nullopt;
}

} // namespace core
