/*
 * Works in two steps: affix_encoding scans the affix file's raw bytes for a SET line, then decode
 * turns a file's bytes into text with the encoding it is given. The scan must come first, and its
 * result serves the word list too, which has no declaration of its own. Both functions keep no
 * state.
 */
#include "core/spell/dictionary_text.hpp"

#include <algorithm>
#include <optional>
#include <string_view>

#include "core/text/utf8.hpp"

namespace core::spell {
namespace {

std::string_view as_text(std::span<const std::byte> bytes) {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

bool starts_with(std::span<const std::byte> bytes, std::string_view prefix) {
    return as_text(bytes).starts_with(prefix);
}

// The next white-space separated word of `line` from `at`; empty at the end.
std::u32string_view next_word(std::u32string_view line, std::size_t& at) {
    while (at < line.size() && text::utf8::is_white_space(line[at]))
        ++at;
    const std::size_t start = at;
    while (at < line.size() && !text::utf8::is_white_space(line[at]))
        ++at;
    return line.substr(start, at - start);
}

// What one line says about the encoding: nothing, or the search's end.
std::optional<text::Encoding> set_line(std::string_view line) {
    // Other lines may hold bytes of a single-byte encoding that are not valid UTF-8. Skipping them
    // lets the scan reach a SET line further down.
    if (!text::utf8::is_valid(line))
        return std::nullopt;
    const std::u32string chars = text::utf8::decode(line);
    std::u32string_view rest(chars);
    while (rest.starts_with(U'\uFEFF'))
        rest.remove_prefix(1);
    std::size_t at = 0;
    if (next_word(rest, at) != U"SET")
        return std::nullopt;
    const std::u32string_view label = next_word(rest, at);
    if (label.empty())
        return std::nullopt;
    std::string lower = text::utf8::encode(label);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
    // The prefix is 10 characters long: "microsoft-cp1251" becomes "cp1251", a label the table can
    // look up.
    if (lower.starts_with("microsoft-"))
        lower.erase(0, 10);
    // An unknown label still ends the search, as UTF-8; only a SET without a label lets a later
    // line decide.
    return text::Encoding::for_label(lower).value_or(text::Encoding::utf8());
}

} // namespace

text::Encoding affix_encoding(std::span<const std::byte> aff) {
    std::string_view rest = as_text(aff);
    while (!rest.empty()) {
        const std::size_t end = rest.find('\n');
        // On a last line without a line feed `end` is npos, and substr then takes all that
        // remains.
        const std::string_view line = rest.substr(0, end);
        if (auto found = set_line(line))
            return *found;
        if (end == std::string_view::npos)
            break;
        rest.remove_prefix(end + 1);
    }
    return text::Encoding::utf8();
}

std::string decode(std::span<const std::byte> bytes, text::Encoding encoding) {
    // Only the mark of the given encoding is cut; any other leading bytes go to the decoder as
    // content.
    if (encoding == text::Encoding::utf8() && starts_with(bytes, "\xEF\xBB\xBF"))
        bytes = bytes.subspan(3);
    else if ((encoding == text::Encoding::utf16le() && starts_with(bytes, "\xFF\xFE")) ||
             (encoding == text::Encoding::utf16be() && starts_with(bytes, "\xFE\xFF")))
        bytes = bytes.subspan(2);
    const std::string decoded = encoding.decode(bytes);
    std::string out;
    out.reserve(decoded.size());
    // Done after decoding, when CR and LF are one byte each even for UTF-16 input. Only a CR right
    // before an LF goes: "a\r\r\nb" becomes "a\r\nb", and a lone CR stays.
    for (std::size_t i = 0; i < decoded.size(); ++i)
        if (!(decoded[i] == '\r' && i + 1 < decoded.size() && decoded[i + 1] == '\n'))
            out.push_back(decoded[i]);
    return out;
}

} // namespace core::spell
