// Find, replace, words and text statistics over flow text.
#include "core/document/edit.hpp"

#include <unicode/uchar.h>

#include "core/document/edit/pcre.hpp"
#include "core/text/utf8.hpp"

namespace core::document::edit {

namespace pcre {

Code compile(std::string_view pattern, bool match_case, Lines lines) {
    // \C matches one byte, which can end a match inside a character.
    std::uint32_t options = PCRE2_UTF | PCRE2_UCP | PCRE2_NEVER_BACKSLASH_C;
    // Case folding is left to the engine, so the subject is never lowercased and match offsets
    // stay valid for the original text.
    if (!match_case)
        options |= PCRE2_CASELESS;
    // Flow text separates paragraphs with newlines, so this makes ^ and $ work at each paragraph's
    // edges.
    if (lines == Lines::Multi)
        options |= PCRE2_MULTILINE;
    int error = 0;
    PCRE2_SIZE offset = 0;
    Code code(pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(), options, &error, &offset,
                            nullptr));
    if (!code)
        return nullptr;
    std::size_t size = 0;
    // A pattern that compiles but grows too large, for instance through nested repeats, is
    // reported just like a syntax error, so callers need only the null check.
    if (pcre2_pattern_info(code.get(), PCRE2_INFO_SIZE, &size) != 0 || size > size_limit)
        return nullptr;
    return code;
}

// Without limits, a pattern such as (a+)+b can backtrack exponentially on a long run of "a".
// Passing a limit makes pcre2_match return a negative code, which callers treat as no match. The
// result is null when allocation fails.
MatchContext limited_context() {
    MatchContext context(pcre2_match_context_create(nullptr));
    if (context) {
        pcre2_set_match_limit(context.get(), match_limit);
        pcre2_set_depth_limit(context.get(), depth_limit);
    }
    return context;
}

} // namespace pcre

namespace {

std::string escape_literal(std::string_view text) {
    std::string out;
    for (char c : text) {
        auto u = static_cast<unsigned char>(c);
        // "a.b" becomes "a\.b". Letters and digits must stay bare, since a backslash gives many of
        // them a special meaning, and bytes from 0x80 up must too, or a backslash would land
        // inside a UTF-8 sequence.
        if (u < 0x80 && !std::isalnum(u) && c != '_' && c != ' ')
            out += '\\';
        out += c;
    }
    return out;
}

// Maps byte offsets to character offsets in one forward pass (offsets come in order).
class CharCounter {
public:
    explicit CharCounter(std::string_view text) : m_text(text) {}
    // Counts the bytes that start a character: in "éa", byte 2 gives 1 and byte 3 gives 2. The
    // count never goes back, so a smaller offset than an earlier one would get the later, wrong
    // answer.
    std::size_t at(std::size_t byte) {
        for (; m_byte < byte && m_byte < m_text.size(); ++m_byte)
            m_chars += !text::utf8::is_continuation(m_text[m_byte]);
        return m_chars;
    }

private:
    std::string_view m_text;
    std::size_t m_byte = 0;
    std::size_t m_chars = 0;
};

// Looks only at the characters just outside the match: "cat" is refused in "cats" and accepted in
// "cat.". The edges of the text count as boundaries.
bool word_boundary_ok(const std::u32string& chars, Range match) {
    if (match.start > 0 && is_word_char(chars[match.start - 1]))
        return false;
    return match.end >= chars.size() || !is_word_char(chars[match.end]);
}

bool is_letter_or_digit(char32_t c) {
    if (c < 0x80)
        return std::isalnum(static_cast<int>(c)) != 0;
    if (u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_ALPHABETIC))
        return true;
    auto type = u_charType(static_cast<UChar32>(c));
    // The number categories bring in characters that are not alphabetic, such as the superscript
    // two.
    return type == U_DECIMAL_DIGIT_NUMBER || type == U_LETTER_NUMBER || type == U_OTHER_NUMBER;
}

bool is_space(char32_t c) { return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_WHITE_SPACE); }

// Returns byte ranges in ascending order without empty ones; find_with relies on that order to
// convert them in one pass.
std::vector<Range> byte_matches(std::string_view text, const pcre::Code& code) {
    std::vector<Range> out;
    pcre::MatchData data(pcre2_match_data_create_from_pattern(code.get(), nullptr));
    auto context = pcre::limited_context();
    if (!data || !context)
        return out;
    auto subject = reinterpret_cast<PCRE2_SPTR>(text.data());
    std::size_t at = 0;
    std::uint32_t flags = 0;
    // The end of the text is a valid starting point too. For "a*" on "ba", an empty match at 0 is
    // skipped, then [1, 2) is found, then an empty match at 2; the retry there may not be empty,
    // fails, and ends the loop.
    while (at <= text.size()) {
        int rc = pcre2_match(code.get(), subject, text.size(), at, flags, data.get(), context.get());
        if (rc < 0)
            break;  // no further match, malformed text, or a limit stopped the search
        auto* ovector = pcre2_get_ovector_pointer(data.get());
        std::size_t start = ovector[0], end = ovector[1];
        if (end > start)
            out.push_back({start, end});
        // The first call checked the whole subject's UTF-8; checking again on
        // every call would make a search quadratic in the text length.
        // After an empty match, the next one may not be empty at the same place.
        flags = PCRE2_NO_UTF_CHECK | (end == start ? PCRE2_NOTEMPTY_ATSTART : 0);
        at = end;
    }
    return out;
}

// The name is a view into the replacement template, so it is valid only as long as the template.
// For "${1}x" the name is "1" and the length 3, braces included.
struct Group {
    std::string_view name;
    std::size_t length;  // bytes of the template consumed after "$"
};

std::optional<Group> group_reference(std::string_view rest) {
    if (!rest.empty() && rest[0] == '{') {
        auto close = rest.find('}');
        // An unclosed brace or an empty "{}" is no reference, and the caller then writes the
        // dollar sign as it stands.
        if (close == std::string_view::npos || close == 1)
            return std::nullopt;
        auto name = rest.substr(1, close - 1);
        for (char c : name) {
            if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_')
                return std::nullopt;
        }
        return Group{name, close + 1};
    }
    std::size_t n = 0;
    // The name takes as many characters as it can: "$1st" asks for a group called "1st", and
    // "${1}st" is needed for group 1 followed by "st".
    while (n < rest.size() && (std::isalnum(static_cast<unsigned char>(rest[n])) || rest[n] == '_'))
        ++n;
    if (n == 0)
        return std::nullopt;
    return Group{rest.substr(0, n), n};
}

std::string_view captured(std::string_view subject, const pcre::Code& code, pcre2_match_data* data,
                          std::string_view name, int count) {
    int number = -1;
    if (std::ranges::all_of(name, [](char c) { return std::isdigit(static_cast<unsigned char>(c)); })) {
        // Six digits always fit an int, so std::stoi cannot throw out of range; longer numbers
        // expand to nothing.
        if (name.size() > 6)
            return {};
        number = std::stoi(std::string(name));
    } else {
        // An unknown name yields a negative error code, which the range check below turns into
        // empty text.
        number = pcre2_substring_number_from_name(code.get(), reinterpret_cast<PCRE2_SPTR>(std::string(name).c_str()));
    }
    // `count` is one more than the highest group that took part, so later groups are caught here
    // and skipped earlier ones by PCRE2_UNSET. With (a)|(b), matching "a" gives count 2 and
    // refuses group 2; matching "b" gives count 3 with group 1 unset.
    if (number < 0 || number >= count)
        return {};
    auto* ovector = pcre2_get_ovector_pointer(data);
    if (ovector[2 * number] == PCRE2_UNSET)
        return {};
    return subject.substr(ovector[2 * number], ovector[2 * number + 1] - ovector[2 * number]);
}

} // namespace

std::vector<Range> find_with(std::string_view text, std::string_view pattern, const SearchOptions& options) {
    if (pattern.empty())
        return {};
    // Literal searches use the same engine with their punctuation escaped, so case folding and
    // limits work alike in both modes.
    std::string expression = options.regex ? std::string(pattern) : escape_literal(pattern);
    auto code = pcre::compile(expression, options.match_case, pcre::Lines::Multi);
    if (!code)
        return {};
    CharCounter counter(text);
    std::vector<Range> matches;
    for (auto [start, end] : byte_matches(text, code)) {
        // The start is converted before the end because the counter only moves forward.
        std::size_t s = counter.at(start);
        matches.push_back({s, counter.at(end)});
    }
    if (!options.whole_word)
        return matches;
    auto chars = text::utf8::decode(text);
    // The filter runs after matching, so a refused match is not retried at another length: the
    // regex "cat|cats" on "cats" finds "cat", drops it and reports nothing.
    std::erase_if(matches, [&](Range m) { return !word_boundary_ok(chars, m); });
    return matches;
}

bool is_valid_pattern(std::string_view pattern, const SearchOptions& options) {
    if (!options.regex)
        return true;
    return pcre::compile(pattern, options.match_case, pcre::Lines::Multi) != nullptr;
}

// The captures come from matching again at the match's own place in the whole
// text, so lookarounds, \b and anchors see the context they saw when finding.
std::string expand_replacement(std::string_view text, Range match, std::string_view pattern,
                               std::string_view replacement, const SearchOptions& options) {
    if (!options.regex)
        return std::string(replacement);
    // match.start counts characters, while PCRE2 needs a byte offset.
    std::size_t from = text::utf8::lead_offset(text, match.start);
    auto code = pcre::compile(pattern, options.match_case, pcre::Lines::Multi);
    if (!code)
        return std::string(replacement);
    pcre::MatchData data(pcre2_match_data_create_from_pattern(code.get(), nullptr));
    auto context = pcre::limited_context();
    if (!data || !context)
        return std::string(replacement);
    // Anchoring ties the match to the place already found, and barring an empty match follows
    // byte_matches, which reports non-empty ones only.
    int count = pcre2_match(code.get(), reinterpret_cast<PCRE2_SPTR>(text.data()), text.size(), from,
                            PCRE2_ANCHORED | PCRE2_NOTEMPTY_ATSTART, data.get(), context.get());
    // If the match cannot be repeated, the template is inserted with its "$" references
    // unexpanded.
    if (count <= 0)
        return std::string(replacement);
    std::string out;
    for (std::size_t i = 0; i < replacement.size();) {
        if (replacement[i] != '$') {
            out += replacement[i++];
            continue;
        }
        std::string_view rest = replacement.substr(i + 1);
        if (!rest.empty() && rest[0] == '$') {
            out += '$';
            i += 2;
            continue;
        }
        auto group = group_reference(rest);
        // Only the dollar sign is consumed here; what follows it is copied by the next rounds, so
        // "$ 5" comes out unchanged.
        if (!group) {
            out += '$';
            ++i;
            continue;
        }
        // For "a@b" with the pattern (\w+)@(\w+), the template "$2 at $1" gives "b at a". A group
        // that is unknown or took no part adds nothing.
        out += captured(text, code, data.get(), group->name, count);
        i += 1 + group->length;
    }
    return out;
}

namespace {

// The flow text without marks, and the flow position of each of its characters.
struct MarklessFlow {
    std::string text;
    // Indexed by character, not byte, with one extra entry at the end holding the flow's full
    // length.
    std::vector<std::size_t> positions;
};

MarklessFlow markless_flow(std::span<const Paragraph> paragraphs) {
    MarklessFlow flow;
    std::size_t position = 0;
    for (std::size_t i = 0; i < paragraphs.size(); ++i) {
        if (i > 0) {
            flow.text += '\n';
            flow.positions.push_back(position++);
        }
        for (const auto& run : paragraphs[i].runs) {
            auto length = run.char_len();
            if (!run.is_mark()) {
                flow.text += run.text;
                for (std::size_t k = 0; k < length; ++k)
                    flow.positions.push_back(position + k);
            }
            // Marks add no text but still use up their length. Runs "ab", a mark one character
            // long and "cd" give the text "abcd" and positions 0, 1, 3, 4, 5.
            position += length;
        }
    }
    flow.positions.push_back(position);
    return flow;
}

} // namespace

std::vector<Range> find_in(std::span<const Paragraph> paragraphs, std::string_view pattern, const SearchOptions& options) {
    auto flow = markless_flow(paragraphs);
    auto matches = find_with(flow.text, pattern, options);
    for (auto& match : matches)
        match = {flow.positions[match.start], flow.positions[match.end - 1] + 1};
    return matches;
}

std::size_t replace_all_with(std::vector<Paragraph>& paragraphs, std::string_view pattern,
                             std::string_view replacement, const SearchOptions& options, Splices* splices) {
    auto flow = markless_flow(paragraphs);
    auto matches = find_with(flow.text, pattern, options);
    // Working from the last match back keeps the positions of the earlier ones correct while the
    // paragraphs change, so the flow is mapped only once.
    for (auto it = matches.rbegin(); it != matches.rend(); ++it) {
        std::size_t start = flow.positions[it->start];
        // style_at looks for a run starting before the position, so one past the start reaches the
        // run of the first matched character. It must be read before that character is deleted.
        RunStyle style = style_at(paragraphs, start + 1);
        // Expansion reads the copy of the text taken before any edit, so replacements already made
        // cannot change the captures.
        std::string with = expand_replacement(flow.text, *it, pattern, replacement, options);
        // Only the matched characters go; marks between them stay where the text was.
        for (std::size_t k = it->end; k > it->start;) {
            std::size_t first = k - 1;
            // A gap in the positions means a mark lies between two matched characters. For "abcd"
            // over positions 0, 1, 3, 4, this deletes [3, 5) and then [0, 2); going backwards
            // keeps the lower positions valid.
            while (first > it->start && flow.positions[first - 1] + 1 == flow.positions[first])
                --first;
            delete_range(paragraphs, flow.positions[first], flow.positions[k - 1] + 1, splices);
            k = first;
        }
        insert(paragraphs, start, with, style, splices);
    }
    return matches.size();
}

// Because apostrophes count, "don't" is one word, and a whole-word search for "don" does not match
// inside it.
bool is_word_char(char32_t c) {
    return c == U'\'' || c == U'_' || c == U'\u02BB' || c == U'\u02BC' || c == U'\u2019' || is_letter_or_digit(c);
}

Range word_at(std::string_view text, std::size_t position) {
    auto chars = text::utf8::decode(text);
    std::size_t i = std::min(position, chars.size());
    // Growing both ways from a point between characters finds a word that ends there too: in "ab
    // cd", position 2 gives [0, 2). With no word character on either side, the range is empty at
    // the position.
    std::size_t start = i, end = i;
    while (start > 0 && is_word_char(chars[start - 1]))
        --start;
    while (end < chars.size() && is_word_char(chars[end]))
        ++end;
    return {start, end};
}

TextStats stats(std::string_view text) {
    TextStats out;
    bool in_word = false, word_has_letter = false, line_has_content = false;
    auto end_word = [&] {
        // A run without a letter or digit is not a word, so "a - b" counts two.
        out.words += in_word && word_has_letter;
        in_word = word_has_letter = false;
    };
    for (std::size_t i = 0; i < text.size();) {
        char32_t c = text::utf8::next(text, i);
        bool space = is_space(c);
        // Spaces count as characters, but paragraph ends and atom_char do not.
        if (c != U'\n' && c != atom_char)
            ++out.chars;
        if (!space && c != atom_char) {
            ++out.chars_no_spaces;
            line_has_content = true;
        }
        if (c == U'\n') {
            // Only lines with something besides white space and atom_char count: "a\n\nb" has two
            // paragraphs.
            out.paragraphs += line_has_content;
            line_has_content = false;
        }
        // Only white space ends a word, so "a-b" counts as one. A newline is white space too, so
        // words never run across paragraphs.
        if (space) {
            end_word();
        } else {
            in_word = true;
            word_has_letter = word_has_letter || is_letter_or_digit(c);
        }
    }
    // Text need not end in white space or a newline, so the last word and the last line are closed
    // here.
    end_word();
    out.paragraphs += line_has_content;
    return out;
}

} // namespace core::document::edit
