/*
 * Takes a start tag apart and writes it again with some attributes changed, and applies byte-range
 * replacements to a whole part. The tag functions all go through tag_text, so they share its UTF-8
 * check and its error, and then split name from attributes at the first white space.
 */
#include "core/xlsx/xlsx.hpp"

#include <algorithm>
#include <unordered_set>

#include <fmt/format.h>

#include "core/text/splice.hpp"
#include "core/text/utf8.hpp"
#include "core/xlsx/attributes.hpp"

namespace core::workbook::patch {
namespace utf8 = core::text::utf8;

namespace {

// The length of the name at the start of the tag text: up to white space.
std::size_t name_length(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        // Decoding moves i past the character, so its start is kept: "row r" gives 3, not 4.
        std::size_t at = i;
        if (utf8::is_white_space(utf8::next(text, i)))
            return at;
    }
    return text.size();
}

std::string_view trim_end_white_space(std::string_view text) {
    // The result must be a view into text, as its offset comes from subtracting pointers: for "  c
    // " it starts at 2 with length 1, so 3 bytes are kept.
    std::string_view trimmed = utf8::trim_white_space(text);
    // Only the end: keep what trim removed at the front.
    return text.substr(0, std::size_t(trimmed.data() - text.data()) + trimmed.size());
}

} // namespace

// Brackets go before the slash, which is last only once ">" is gone: <c r="A1" /> becomes c
// r="A1". On invalid UTF-8 the error gives the offset of the first bad sequence.
Result<std::string> tag_text(std::string_view tag) {
    if (!utf8::is_valid(tag)) {
        std::size_t at = 0;
        char32_t scalar = 0;
        while (at < tag.size()) {
            std::size_t length = utf8::sequence(tag.substr(at), scalar);
            if (length == 0)
                break;
            at += length;
        }
        return std::unexpected(
            CoreError::convert(fmt::format("malformed workbook xml: invalid utf-8 sequence at byte {}", at)));
    }
    std::string_view text = tag;
    while (text.starts_with('<'))
        text.remove_prefix(1);
    while (text.ends_with('>'))
        text.remove_suffix(1);
    while (text.ends_with('/'))
        text.remove_suffix(1);
    // Text of nothing but white space becomes empty here, without reaching the pointer arithmetic.
    if (!text.empty() && text.find_first_not_of(" \t\r\n") != std::string_view::npos)
        text = trim_end_white_space(text);
    else
        text = {};
    return std::string(text);
}

Result<std::string> tag_name(std::string_view tag) {
    std::string text = TRY(tag_text(tag));
    text.resize(name_length(text));
    return text;
}

Result<std::optional<std::string>> attribute_value(std::string_view tag, std::string_view name) {
    std::string text = TRY(tag_text(tag));
    std::optional<std::string> found;
    attributes::for_each(std::string_view(text).substr(name_length(text)), [&](std::string_view attribute, std::string_view raw) {
        // The first of repeated attributes wins.
        if (!found && attribute == name)
            found = utf8::sanitize(raw);
    });
    return found;
}

// Kept attributes stay in their order, edited ones change in place, an edit without a value drops
// its attribute, and new ones follow in the order of the edits. With s set to 5 and t to n, <c
// r="A1" s="3"/> in the open form becomes <c r="A1" s="5" t="n">. Edit values are written as
// given, so they must already be escaped.
Result<std::string> rebuild_tag(std::string_view tag, const AttributeEdits& edits, TagForm form) {
    std::string text = TRY(tag_text(tag));
    std::size_t length = name_length(text);
    std::string out = "<";
    out.append(text, 0, length);
    std::unordered_set<std::string_view> handled;
    auto write = [&](std::string_view name, std::string_view value) {
        out += ' ';
        out += name;
        out += "=\"";
        out += value;
        out += '"';
    };
    attributes::for_each(std::string_view(text).substr(length), [&](std::string_view name, std::string_view raw) {
        auto edit = std::find_if(edits.begin(), edits.end(), [&](const auto& e) { return e.first == name; });
        if (edit != edits.end()) {
            handled.insert(edit->first);
            if (edit->second)
                write(name, *edit->second);
            return;
        }
        // A value that stood in single quotes may hold a bare double quote, which would end the
        // rewritten value early.
        std::string value = utf8::sanitize(raw);
        std::string quoted;
        for (char c : value) {
            if (c == '"')
                quoted += "&quot;";
            else
                quoted += c;
        }
        write(name, quoted);
    });
    for (const auto& [name, value] : edits) {
        // Removing an attribute the tag lacks does nothing.
        if (value && !handled.contains(name)) {
            handled.insert(name);
            write(name, *value);
        }
    }
    out += form == TagForm::Empty ? "/>" : ">";
    return out;
}

std::string splice(std::string_view part, std::vector<Replacement> replacements) {
    std::vector<core::text::ByteEdit> edits;
    edits.reserve(replacements.size());
    for (auto& r : replacements)
        edits.push_back({r.start, r.end, std::move(r.text)});
    // Offsets count in the part as passed in, not in the result. At equal starts the shorter range
    // goes first, so an insertion at 10 to 10 lands before the replacement of 10 to 14.
    return core::text::splice(part, std::move(edits), core::text::EqualStarts::ShorterFirst);
}

} // namespace core::workbook::patch
