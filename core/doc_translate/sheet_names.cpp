/*
 * Cleans text into sheet names and rewrites formula references to renamed sheets.
 * rename_references walks a formula once from left to right, copying what it does not change and
 * handing quoted or bare names that stand before an exclamation mark to renamed. If that finds a
 * new name, reference_text writes the whole reference again and decides about quotes from the new
 * names. Lookups go through lower, so the keys of the rename map must be made with it too.
 */
#include "core/doc_translate/sheet_names.hpp"

#include <vector>

#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include "core/text/utf8.hpp"

namespace core::doc_translate::names {
namespace {

bool is_dropped(char32_t c) {
    return c < 32 || (c >= 127 && c <= 159) || c == '*' || c == '/' || c == ':' || c == '?' || c == '[' ||
           c == '\\' || c == ']';
}

std::string_view trim_apostrophes(std::string_view text) {
    while (text.starts_with('\''))
        text.remove_prefix(1);
    while (text.ends_with('\''))
        text.remove_suffix(1);
    return text;
}

// Trailing white space and apostrophes in any mix.
std::string_view trim_end(std::string_view text) {
    // Removing one kind can expose the other, so rounds repeat until one removes nothing: "a' '"
    // becomes "a'" in the first round and "a" in the second.
    for (bool changed = true; changed;) {
        const auto before = text.size();
        while (text.ends_with('\''))
            text.remove_suffix(1);
        const auto trimmed = text::utf8::trim_white_space(text);
        // trim_white_space trims both ends, but only the end is wanted here, so the new length is
        // measured from the unchanged start of `text`.
        text = text.substr(0, static_cast<std::size_t>(trimmed.data() + trimmed.size() - text.data()));
        if (trimmed.empty())
            text = {};
        changed = text.size() != before;
    }
    return text;
}

bool is_name_char(char32_t c) { return c == '_' || c == '.' || u_isalnum(static_cast<UChar32>(c)); }

// A name that can stand in a formula without quotes. The first character must be a letter or
// underscore, so "2024" fails, and so does "Q1 Sales" for its space.
bool is_plain_name(std::string_view name) {
    std::size_t pos = 0;
    if (name.empty())
        return false;
    const char32_t first = text::utf8::next(name, pos);
    if (first != '_' && !u_isalpha(static_cast<UChar32>(first)))
        return false;
    while (pos < name.size())
        if (!is_name_char(text::utf8::next(name, pos)))
            return false;
    return true;
}

bool is_ascii_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// A1 (up to three column letters and a row) or R1C1 (R, C, R2, C3, R2C3).
bool reads_as_cell(std::string_view name) {
    // "TAX24" reads as a cell, three letters and then digits to the end, while "Sales24" has too
    // many letters and does not.
    std::size_t letters = 0;
    while (letters < name.size() && is_ascii_letter(name[letters]))
        ++letters;
    const auto digits_from = [&](std::size_t at) {
        while (at < name.size() && is_digit(name[at]))
            ++at;
        return at;
    };
    if (letters >= 1 && letters <= 3 && letters < name.size() && digits_from(letters) == name.size())
        return true;
    // Both parts are optional and their digits too, so "R", "rc" and "R2C3" match; `any` keeps out
    // names with neither letter. "Rate" stops after its R, short of the end, and does not match.
    std::size_t at = 0;
    bool any = false;
    if (at < name.size() && (name[at] == 'R' || name[at] == 'r'))
        at = digits_from(at + 1), any = true;
    if (at < name.size() && (name[at] == 'C' || name[at] == 'c'))
        at = digits_from(at + 1), any = true;
    return any && at == name.size();
}

bool is_boolean_word(std::string_view name) {
    const auto folded = lower(name);
    return folded == "true" || folded == "false";
}

// One name that needs quotes is enough, because reference_text puts a single pair around the whole
// range.
bool needs_quotes(const std::vector<std::string>& names) {
    for (const auto& name : names)
        if (!is_plain_name(name) || reads_as_cell(name) || is_boolean_word(name))
            return true;
    return false;
}

// Jan and "Q1 Sales" give 'Jan:Q1 Sales'!, and "Bob's" gives 'Bob''s'! with its apostrophe
// doubled. The exclamation mark is part of the result, so callers must skip the one in the
// formula.
std::string reference_text(const std::vector<std::string>& names) {
    std::string joined;
    for (std::size_t i = 0; i < names.size(); ++i)
        joined += (i ? ":" : "") + names[i];
    if (!needs_quotes(names))
        return joined + "!";
    std::string quoted = "'";
    for (char c : joined)
        quoted += c == '\'' ? std::string("''") : std::string(1, c);
    return quoted + "'!";
}

// Renamed names of a reference, or none when no name of it is renamed.
std::optional<std::vector<std::string>> renamed(std::string_view names,
                                                const std::map<std::string, std::string, std::less<>>& renames) {
    // "Jan:Mar" is looked up as two names. One that is not renamed keeps its spelling, so the
    // range can be written back whole.
    std::vector<std::string> out;
    bool changed = false;
    for (std::size_t start = 0;;) {
        const auto colon = names.find(':', start);
        const auto name = names.substr(start, colon == std::string_view::npos ? std::string_view::npos : colon - start);
        const auto found = renames.find(lower(name));
        changed |= found != renames.end();
        out.emplace_back(found != renames.end() ? found->second : std::string(name));
        if (colon == std::string_view::npos)
            break;
        start = colon + 1;
    }
    if (!changed)
        return std::nullopt;
    return out;
}

// Turns each doubled apostrophe back into one, the reverse of the doubling in reference_text.
std::string unquote(std::string_view quoted) {
    std::string out;
    for (std::size_t i = 0; i < quoted.size(); ++i) {
        out += quoted[i];
        if (quoted[i] == '\'' && i + 1 < quoted.size() && quoted[i + 1] == '\'')
            ++i;
    }
    return out;
}

} // namespace

// ICU's toLower without an argument follows the default locale, so map keys and lookups must be
// made under the same one.
std::string lower(std::string_view text) {
    std::string out;
    icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())))
        .toLower()
        .toUTF8String(out);
    return out;
}

std::string clean(std::string_view text) {
    std::string kept;
    for (std::size_t pos = 0; pos < text.size();) {
        const std::size_t start = pos;
        if (!is_dropped(text::utf8::next(text, pos)))
            kept.append(text.substr(start, pos - start));
    }
    // White space is trimmed on both sides of the apostrophe step, since either may enclose the
    // other.
    std::string_view name = text::utf8::trim_white_space(kept);
    name = text::utf8::trim_white_space(trim_apostrophes(name));
    // The cut to 31 can leave a space or apostrophe at the end, so the end is trimmed after it,
    // not before.
    name = trim_end(name.substr(0, text::utf8::advance(name, 0, 31)));
    // Compared last, so that "'History '" is caught as well once its apostrophes and space are
    // gone.
    if (lower(name) == "history")
        return {};
    return std::string(name);
}

std::optional<std::string> rename_references(std::string_view formula,
                                             const std::map<std::string, std::string, std::less<>>& renames) {
    std::string out;
    bool changed = false;
    std::size_t pos = 0;
    // `pos` marks the first character not yet handled. Each branch below either copies from it or
    // writes a replacement and moves it past the old reference.
    const auto copy_to = [&](std::size_t end) {
        out.append(formula.substr(pos, end - pos));
        pos = end;
    };
    while (pos < formula.size()) {
        const char c = formula[pos];
        if (c == '"') {
            std::size_t end = pos + 1;
            // A doubled quotation mark belongs to the literal and is stepped over as a pair; a
            // single one ends it. An unclosed literal runs to the end of the formula, which is why
            // the copy below is clamped.
            while (end < formula.size() && !(formula[end] == '"' && (end + 1 >= formula.size() || formula[end + 1] != '"')))
                end += formula[end] == '"' ? 2 : 1;
            copy_to(std::min(end + 1, formula.size()));
            continue;
        }
        if (c == '\'') {
            std::size_t end = pos + 1;
            while (end < formula.size() && !(formula[end] == '\'' && (end + 1 >= formula.size() || formula[end + 1] != '\'')))
                end += formula[end] == '\'' ? 2 : 1;
            const bool is_reference = end + 1 < formula.size() && formula[end + 1] == '!';
            const auto inner = formula.substr(pos + 1, std::min(end, formula.size()) - pos - 1);
            // A leading bracket names another workbook, as in '[Book.xlsx]Jan'!A1, so the quoted
            // text is copied as it is.
            if (is_reference && !inner.starts_with('[')) {
                if (auto names = renamed(unquote(inner), renames)) {
                    out += reference_text(*names);
                    // Skips the closing apostrophe and the exclamation mark, both already written
                    // by reference_text.
                    pos = end + 2;
                    changed = true;
                    continue;
                }
            }
            copy_to(std::min(end + 1, formula.size()));
            continue;
        }
        std::size_t probe = pos;
        const char32_t here = text::utf8::next(formula, probe);
        const bool starts_name = is_name_char(here) && (pos == 0 || formula[pos - 1] != ']');
        if (!starts_name) {
            copy_to(probe);
            continue;
        }
        std::size_t end = pos;
        // `after` runs one character ahead, so `end` stays before the character that stops the
        // run. Colons are taken in to keep a range such as Jan:Mar! together. With jan renamed to
        // "Q1 Sales", SUM(Jan!A1) copies SUM and the parenthesis, replaces Jan! and copies the
        // rest, giving SUM('Q1 Sales'!A1).
        for (std::size_t after = end; end < formula.size(); end = after) {
            const char32_t ch = text::utf8::next(formula, after);
            if (!is_name_char(ch) && ch != ':')
                break;
        }
        if (end < formula.size() && formula[end] == '!') {
            if (auto names = renamed(formula.substr(pos, end - pos), renames)) {
                out += reference_text(*names);
                pos = end + 1;
                changed = true;
                continue;
            }
        }
        // The run is copied whole, so the next round does not begin in the middle of a name.
        copy_to(end);
    }
    if (!changed)
        return std::nullopt;
    return out;
}

} // namespace core::doc_translate::names
