/*
 * Checks and repairs sheet names, and rewrites sheet prefixes in formula text when names change.
 * Names are compared through fold, which also produces the keys a RenameMap is searched by.
 * rename_references scans a formula from left to right, copies what it does not recognize, and
 * hands each sheet prefix to rename_span. That function replaces the matching names and decides
 * whether the result needs quotes.
 */
#include "core/workbook/names.hpp"

#include <fmt/format.h>

#include "core/workbook/cell.hpp"
#include "core/workbook/unicode.hpp"

namespace core::workbook::names {
namespace {

// Counted in code points of the decoded name, not in bytes.
constexpr std::size_t max_length = 31;

// Besides the listed punctuation this covers the control characters below 0x20 and from 0x7F to
// 0x9F.
bool is_forbidden(char32_t c) {
    return c == '*' || c == '/' || c == ':' || c == '?' || c == '[' || c == '\\' || c == ']' || c < 0x20 ||
           (c >= 0x7F && c <= 0x9F);
}

bool is_space(char32_t c) { return unicode::is_white_space(c); }

std::u32string decode(std::string_view text) {
    std::u32string out;
    for (std::size_t i = 0; i < text.size();)
        out += unicode::next(text, i);
    return out;
}

std::string encode(std::u32string_view text) {
    std::string out;
    for (char32_t c : text)
        unicode::append(out, c);
    return out;
}

void trim_if(std::u32string& text, bool (*pred)(char32_t), bool front, bool back) {
    while (front && !text.empty() && pred(text.front()))
        text.erase(text.begin());
    while (back && !text.empty() && pred(text.back()))
        text.pop_back();
}

bool is_apostrophe(char32_t c) { return c == '\''; }

// The name in double quotes with backslash escapes, as messages show it.
std::string quoted(std::string_view name) {
    std::string out = "\"";
    for (char32_t c : decode(name)) {
        switch (c) {
        case '\\': out += "\\\\"; break;
        case '"': out += "\\\""; break;
        case '\t': out += "\\t"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case 0: out += "\\0"; break;
        default:
            if (c < 0x20 || (c >= 0x7F && c <= 0x9F))
                out += fmt::format("\\u{{{:x}}}", std::uint32_t(c));
            else
                unicode::append(out, c);
        }
    }
    return out + "\"";
}

Result<void> refuse(std::string_view name, std::string_view reason) {
    return fail(CoreError::convert(fmt::format("sheet name {} {}", quoted(name), reason)));
}

// ASCII is decided by explicit ranges, and the Unicode tables are asked only from 0x80 up.
bool is_letter(char32_t c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= 0x80 && unicode::is_alphabetic(c)); }
bool is_name_char(char32_t c) {
    return is_letter(c) || (c >= '0' && c <= '9') || c == '.' || c == '_' || (c >= 0x80 && unicode::is_alphanumeric(c));
}

// Tells whether a name would be misread in a formula without quotes. That holds for an empty name,
// a first character that is neither a letter nor an underscore (2024), any character outside the
// name set (My Sheet), and names that read as something else, such as A1 or TRUE.
bool needs_quotes(std::string_view part) {
    const std::u32string chars = decode(part);
    if (chars.empty())
        return true;
    if (!is_letter(chars.front()) && chars.front() != '_')
        return true;
    for (char32_t c : chars)
        if (!is_name_char(c))
            return true;
    if (CellRef::parse(part))
        return true;
    // R or C followed by a digit looks like the start of a row-and-column reference, so r2d2 is
    // quoted as well.
    if (chars.size() >= 2 && (chars[0] == 'R' || chars[0] == 'r' || chars[0] == 'C' || chars[0] == 'c') &&
        chars[1] >= '0' && chars[1] <= '9')
        return true;
    const auto boolean = cell::parse_bool(part);
    return boolean.has_value();
}

} // namespace

std::string fold(std::string_view name) { return unicode::lower(name); }

bool same_sheet(std::string_view a, std::string_view b) { return a == b || fold(a) == fold(b); }

// Reports the first rule that fails. Any entry of others that folds to the same key refuses the
// name, so a caller renaming a sheet only in case has to leave its present name out of the list.
Result<void> validate(std::string_view name, const std::vector<std::string>& others) {
    std::u32string chars = decode(name);
    std::u32string trimmed = chars;
    trim_if(trimmed, is_space, true, true);
    if (trimmed.empty())
        return refuse(name, "is empty");
    // The trimmed copy serves only the emptiness test; blanks at the ends count toward the length.
    if (chars.size() > max_length)
        return refuse(name, "is longer than 31 characters");
    for (char32_t c : chars)
        if (is_forbidden(c))
            return refuse(name, "contains a character that is not allowed");
    // front() and back() are valid here because the emptiness test above has already returned for
    // an empty name.
    if (chars.front() == '\'' || chars.back() == '\'')
        return refuse(name, "starts or ends with an apostrophe");
    const std::string folded = fold(name);
    if (folded == "history")
        return refuse(name, "is reserved");
    for (const std::string& other : others)
        if (fold(other) == folded)
            return refuse(name, "is already used");
    return {};
}

// Drops forbidden characters, trims, and cuts to the maximum length. The result can be empty, when
// nothing usable is left or the name is the reserved one, and it is not checked against existing
// names.
std::string clean(std::string_view text) {
    std::u32string chars;
    for (char32_t c : decode(text))
        if (!is_forbidden(c))
            chars += c;
    trim_if(chars, is_space, true, true);
    trim_if(chars, is_apostrophe, true, true);
    // Removing apostrophes can expose blanks inside them: ' x ' becomes x only with this second
    // pass.
    trim_if(chars, is_space, true, true);
    if (chars.size() > max_length)
        chars.resize(max_length);
    // The cut may leave a blank or an apostrophe at the new end.
    trim_if(chars, is_space, false, true);
    trim_if(chars, is_apostrophe, false, true);
    std::string out = encode(chars);
    return fold(out) == "history" ? std::string() : out;
}

// Takes a prefix without its "!" and outer quotes, with doubled apostrophes already reduced to
// one. With jan mapped to January, Jan:Mar becomes January:Mar. Gives nothing when no part is in
// the map.
std::optional<std::string> rename_span(std::string_view prefix, const RenameMap& map) {
    std::vector<std::string> parts;
    for (std::size_t start = 0;;) {
        const auto colon = prefix.find(':', start);
        parts.emplace_back(prefix.substr(start, colon == std::string_view::npos ? std::string_view::npos : colon - start));
        if (colon == std::string_view::npos)
            break;
        start = colon + 1;
    }
    bool found = false;
    for (std::string& part : parts) {
        if (auto it = map.find(fold(part)); it != map.end()) {
            part = it->second;
            found = true;
        }
    }
    if (!found)
        return std::nullopt;
    std::string joined;
    bool quote = false;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i > 0)
            joined += ':';
        joined += parts[i];
        // One part that needs quotes puts the whole span in a single pair: 'My Jan:Mar'.
        quote = quote || needs_quotes(parts[i]);
    }
    if (!quote)
        return joined;
    std::string out = "'";
    // An apostrophe inside a quoted name is written twice.
    for (char c : joined)
        out += c == '\'' ? std::string("''") : std::string(1, c);
    return out + "'";
}

std::optional<std::string> rename_references(std::string_view formula, const RenameMap& map) {
    std::string out;
    bool replaced = false;
    std::optional<char32_t> previous;
    std::size_t i = 0;
    // Gives the end of the run of name characters starting at from, or from itself when there is
    // none.
    const auto read_run = [&](std::size_t from) {
        std::size_t end = from;
        while (end < formula.size()) {
            std::size_t after = end;
            if (!is_name_char(unicode::next(formula, after)))
                break;
            end = after;
        }
        return end;
    };
    while (i < formula.size()) {
        std::size_t after = i;
        const char32_t c = unicode::next(formula, after);
        // A string literal is copied untouched, so "Jan!A1" inside quotes is not renamed. A
        // doubled quote is part of the literal and does not end it.
        if (c == '"') {
            std::size_t end = i + 1;
            while (end < formula.size()) {
                if (formula[end] == '"') {
                    if (end + 1 < formula.size() && formula[end + 1] == '"') {
                        end += 2;
                        continue;
                    }
                    ++end;
                    break;
                }
                ++end;
            }
            out.append(formula.substr(i, end - i));
            previous = '"';
            i = end;
            continue;
        }
        if (c == '\'') {
            std::string name;
            std::size_t end = i + 1;
            bool closed = false;
            while (end < formula.size()) {
                if (formula[end] == '\'') {
                    if (end + 1 < formula.size() && formula[end + 1] == '\'') {
                        // Collected with the doubling removed, because map keys hold plain names.
                        name += '\'';
                        end += 2;
                        continue;
                    }
                    closed = true;
                    ++end;
                    break;
                }
                name += formula[end++];
            }
            std::optional<std::string> renamed;
            // A quoted name is a sheet prefix only when "!" follows directly. One starting with
            // "[" points into another workbook and keeps its text.
            if (closed && end < formula.size() && formula[end] == '!' && !name.starts_with('['))
                renamed = rename_span(name, map);
            out += renamed ? *renamed : std::string(formula.substr(i, end - i));
            replaced = replaced || renamed.has_value();
            previous = '\'';
            i = end;
            continue;
        }
        if (is_name_char(c) && !(previous && is_name_char(*previous))) {
            std::size_t end = read_run(i);
            // Takes in a span such as Jan:Mar! as one prefix. In A1:B2 no "!" follows the second
            // run, so the first run is handled alone.
            if (end < formula.size() && formula[end] == ':') {
                const std::size_t second = read_run(end + 1);
                if (second > end + 1 && second < formula.size() && formula[second] == '!')
                    end = second;
            }
            // In [1]Jan!A1 the run comes right after "]", so it names a sheet of another workbook
            // and must not be renamed.
            const bool external = previous && *previous == ']';
            std::optional<std::string> renamed;
            if (end < formula.size() && formula[end] == '!' && !external)
                renamed = rename_span(formula.substr(i, end - i), map);
            out += renamed ? *renamed : std::string(formula.substr(i, end - i));
            replaced = replaced || renamed.has_value();
            previous = U'a'; // a run always ends the way it started: with a name character
            i = end;
            continue;
        }
        out.append(formula.substr(i, after - i));
        previous = c;
        i = after;
    }
    if (!replaced)
        return std::nullopt;
    return out;
}

} // namespace core::workbook::names
