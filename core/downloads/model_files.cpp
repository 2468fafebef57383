/*
 * Checks and normalises the text that downloads depend on: name segments, lock keys, ETags and
 * sizes from response headers. The header readers build on each other: size_header parses what
 * header finds, and linked_sha narrows what normalize_etag returns. Malformed header text yields
 * none rather than an error, so a caller can't tell it from a missing header. Only checked_segment
 * and create_parent report failures.
 */
#include "core/downloads/model_files.hpp"

#include <algorithm>
#include <charconv>

namespace core::downloads {
namespace {

bool ascii_iequal(std::string_view a, std::string_view b) {
    // Folds A-Z only, so the result doesn't depend on the locale; header names are ASCII.
    const auto fold = [](unsigned char c) { return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c; };
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) {
               return fold(static_cast<unsigned char>(x)) == fold(static_cast<unsigned char>(y));
           });
}

std::string_view trim(std::string_view text) {
    constexpr std::string_view blanks = " \t\r\n\f\v";
    const auto begin = text.find_first_not_of(blanks);
    if (begin == std::string_view::npos)
        return {};
    return text.substr(begin, text.find_last_not_of(blanks) - begin + 1);
}

} // namespace

Result<std::string_view> checked_segment(std::string_view text) {
    // Dots and slashes are refused along with everything else outside the set, so a segment can't
    // be ".." or span two folders.
    const bool valid = !text.empty() && std::ranges::all_of(text, [](char c) {
        return c == '-' || c == '_' || (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    });
    if (!valid)
        return fail(CoreError::config("invalid model name segment '" + std::string(text) + "'"));
    return text;
}

Result<void> create_parent(const std::filesystem::path& path) {
    const std::filesystem::path parent = path.parent_path();
    if (parent.empty())
        return {};
    // The error_code overload reports through `error` instead of throwing; a folder that already
    // exists is no error.
    std::error_code error;
    std::filesystem::create_directories(parent, error);
    if (error)
        return fail(CoreError::io(parent, error));
    return {};
}

std::string update_key(std::string_view code, std::string_view variant) {
    return std::string(variant) + ":" + std::string(code);
}

std::optional<std::string> normalize_etag(std::string_view value) {
    value = trim(value);
    // The weak mark goes before the quotes because it stands outside them: W/"abc" becomes "abc"
    // in quotes, then abc. A lowercase w/ is kept.
    if (value.starts_with("W/"))
        value.remove_prefix(2);
    while (!value.empty() && value.front() == '"')
        value.remove_prefix(1);
    while (!value.empty() && value.back() == '"')
        value.remove_suffix(1);
    if (value.empty())
        return std::nullopt;
    return std::string(value);
}

std::optional<std::string> linked_sha(std::string_view value) {
    auto normalized = normalize_etag(value);
    if (!normalized || normalized->size() != 64 || !std::ranges::all_of(*normalized, [](char c) {
            return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
        }))
        return std::nullopt;
    // Lower case matches the form of our own hex digests, so the two compare as plain strings.
    // Adding 32 turns 'A' (65) into 'a' (97).
    std::ranges::transform(*normalized, normalized->begin(), [](char c) { return c >= 'A' && c <= 'F' ? c + 32 : c; });
    return normalized;
}

// The view points into `headers`, which must outlive it. The first entry with the name decides: if
// its value has other characters, the result is none even when a later entry would do.
std::optional<std::string_view> header(const std::vector<http::Header>& headers, std::string_view name) {
    for (const http::Header& entry : headers) {
        if (!ascii_iequal(entry.name, name))
            continue;
        const bool visible = std::ranges::all_of(entry.value, [](char c) { return c == '\t' || (c >= 0x20 && c <= 0x7E); });
        if (!visible)
            return std::nullopt;
        return std::string_view(entry.value);
    }
    return std::nullopt;
}

std::optional<std::uint64_t> size_header(const std::vector<http::Header>& headers, std::string_view name) {
    auto value = header(headers, name);
    if (!value)
        return std::nullopt;
    std::string_view digits = trim(*value);
    if (digits.starts_with('+'))
        digits.remove_prefix(1);
    if (digits.empty() || digits.find_first_not_of("0123456789") != std::string_view::npos)
        return std::nullopt;
    std::uint64_t size = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), size);
    // A number above 64 bits sets `error` and gives none. Zero gives none too, so a size that is
    // returned is always positive.
    if (error != std::errc() || end != digits.data() + digits.size() || size == 0)
        return std::nullopt;
    return size;
}

} // namespace core::downloads
