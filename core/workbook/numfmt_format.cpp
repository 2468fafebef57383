/*
 * Shows a value as text through a number format code. The code is split into sections; each is
 * stripped of bracket groups, cut into pieces and classed as General, Date or Number, and the
 * result is cached per thread. format then picks a section by the sign of the value and hands it
 * to the date or number renderer. Quotes and backslashes must survive the earlier steps, because
 * pieces is where they turn into literal text.
 */
#include "core/workbook/numfmt.hpp"

#include <memory>
#include <unordered_map>

#include "core/workbook/numfmt_section.hpp"
#include "core/workbook/unicode.hpp"

namespace core::workbook::numfmt {
namespace {

struct Code {
    std::vector<Section> sections;
};

// Sections split at ";" outside quotes; "\;" does not split.
std::vector<std::string> split_sections(std::string_view code) {
    // Starting with one string means even an empty code yields a section, which format relies on
    // when it reads sections[0].
    std::vector<std::string> sections(1);
    bool quoted = false;
    for (std::size_t i = 0; i < code.size(); ++i) {
        const char c = code[i];
        if (c == '"')
            quoted = !quoted;
        // The backslash and its character are copied together, so an escaped quote does not toggle
        // quoted. The backslash stays in the text because pieces still needs it. Between quotes it
        // is an ordinary character.
        if (c == '\\' && !quoted && i + 1 < code.size()) {
            sections.back() += c;
            sections.back() += code[++i];
            continue;
        }
        if (c == ';' && !quoted) {
            sections.emplace_back();
            continue;
        }
        sections.back() += c;
    }
    return sections;
}

bool is_elapsed_marker(std::string_view group) {
    if (group.empty())
        return false;
    // Setting bit 0x20 folds ASCII capitals to small letters, so "HH" and "hh" both pass while
    // "hm" fails on its second letter.
    const char first = static_cast<char>(group.front() | 0x20);
    if (first != 'h' && first != 'm' && first != 's')
        return false;
    for (char c : group)
        if ((c | 0x20) != first)
            return false;
    return true;
}

struct Cleaned {
    std::string text;
    bool condition = false;
};

// Bracket groups outside quotes are dropped (colours, locale tags), except
// elapsed-time markers, which stay for `pieces`, and currency tags, whose
// symbol stays as literal text: "[$€-407]" shows "€". A condition such as
// "[<1000]" is noted: the renderer does not choose sections by condition.
Cleaned clean_brackets(std::string_view section) {
    Cleaned cleaned;
    int depth = 0;
    bool quoted = false;
    std::string group;
    for (char c : section) {
        if (depth > 0) {
            if (c == '[') {
                ++depth;
            } else if (c == ']') {
                if (--depth == 0) {
                    // For the group "$€-407" the dash is at byte 4, so substr(1, 3) takes the
                    // three bytes of "€". Without a dash, npos - 1 is a count past the end and
                    // substr takes the rest. "[$-409]" names no symbol and is dropped.
                    if (is_elapsed_marker(group))
                        cleaned.text += "[" + group + "]";
                    else if (group.starts_with('$') && group.size() > 1 && group[1] != '-')
                        cleaned.text += "\"" + group.substr(1, group.find('-') - 1) + "\"";
                    else if (!group.empty() && (group.front() == '<' || group.front() == '>' || group.front() == '='))
                        cleaned.condition = true;
                }
            } else if (c != '"') {
                group += c;
            }
            continue;
        }
        if (c == '"')
            quoted = !quoted;
        if (c == '[' && !quoted) {
            depth = 1;
            group.clear();
            continue;
        }
        cleaned.text += c;
    }
    return cleaned;
}

bool is_general_text(std::string_view text) {
    if (text.find_first_not_of(" \t\r\n") == std::string_view::npos || text == "@")
        return true;
    static constexpr std::string_view word = "general";
    if (text.size() != word.size())
        return false;
    for (std::size_t i = 0; i < word.size(); ++i)
        if ((text[i] | 0x20) != word[i])
            return false;
    return true;
}

// Quoted and escaped text arrives as Piece::Text, so the letters of a literal such as "days" do
// not make a section a date.
bool is_date_piece(const Piece& piece) {
    if (std::holds_alternative<Piece::Elapsed>(piece.value))
        return true;
    const auto* c = std::get_if<Piece::Char>(&piece.value);
    // The range check comes before the cast to char, which would otherwise turn U+0164 into 0x64,
    // the letter d.
    if (!c || c->c >= 0x80)
        return false;
    const char lower = static_cast<char>(c->c | 0x20);
    return lower == 'd' || lower == 'h' || lower == 'm' || lower == 's' || lower == 'y';
}

Section parse_section(std::string_view raw) {
    Section section;
    const Cleaned cleaned = clean_brackets(raw);
    // Taken from the raw text, so "[Red]" does not count as empty although cleaning leaves nothing
    // of it.
    section.empty = raw.empty();
    if (cleaned.condition || is_general_text(cleaned.text))
        return section;
    section.pieces = pieces(cleaned.text);
    bool date = false;
    for (const Piece& piece : section.pieces)
        date = date || is_date_piece(piece);
    // One date piece outweighs digit placeholders, so "mmss.0" is a date.
    if (date) {
        section.kind = Section::Kind::Date;
        const std::string upper = unicode::upper(cleaned.text);
        section.twelve_hour = upper.find("AM/PM") != std::string::npos || upper.find("A/P") != std::string::npos;
    } else {
        section.kind = Section::Kind::Number;
    }
    return section;
}

// The shared pointer keeps a caller's Code alive even if a later call clears the cache.
std::shared_ptr<const Code> parsed(std::string_view code) {
    // Per thread: workbooks move between threads but are never shared.
    thread_local std::unordered_map<std::string, std::shared_ptr<const Code>> cache;
    std::string key(code);
    if (auto it = cache.find(key); it != cache.end())
        return it->second;
    if (cache.size() >= 4096)
        cache.clear();
    auto result = std::make_shared<Code>();
    for (const std::string& raw : split_sections(code))
        result->sections.push_back(parse_section(raw));
    cache.emplace(std::move(key), result);
    return result;
}

// Built in place: GCC 12 warns wrongly about moving a braced variant.
void push(std::vector<Piece>& out, auto alternative) {
    out.emplace_back();
    out.back().value = std::move(alternative);
}

} // namespace

// unicode::next moves i past the character it decodes, so each branch starts just after c and
// skips only what else it uses up.
std::vector<Piece> pieces(std::string_view section) {
    std::vector<Piece> out;
    std::size_t i = 0;
    while (i < section.size()) {
        const char32_t c = unicode::next(section, i);
        if (c == '"') {
            // An unclosed quote takes the rest of the section as text.
            const auto close = section.find('"', i);
            const std::size_t end = close == std::string_view::npos ? section.size() : close;
            push(out, Piece::Text{std::string(section.substr(i, end - i))});
            i = close == std::string_view::npos ? section.size() : close + 1;
        } else if (c == '\\') {
            if (i < section.size()) {
                const std::size_t start = i;
                unicode::next(section, i);
                push(out, Piece::Text{std::string(section.substr(start, i - start))});
            }
        } else if (c == '_') {
            // The underscore and the character after it become a single space.
            if (i < section.size())
                unicode::next(section, i);
            push(out, Piece::Text{" "});
        } else if (c == '*') {
            if (i < section.size())
                unicode::next(section, i);
        } else if (c == '[' && section.find(']', i) != std::string_view::npos &&
                   is_elapsed_marker(section.substr(i, section.find(']', i) - i))) {
            const auto close = section.find(']', i);
            const char unit = static_cast<char>(section[i] | 0x20);
            // i stands after the opening bracket, so close - i is the number of letters: "[hh]"
            // gives Unit::Hour and 2.
            push(out, Piece::Elapsed{unit == 'h' ? Unit::Hour : unit == 'm' ? Unit::Minute : Unit::Second,
                                          static_cast<unsigned>(close - i)});
            i = close + 1;
        } else {
            push(out, Piece::Char{c});
        }
    }
    return out;
}

void append_piece(std::string& out, const Piece& piece) {
    if (const auto* text = std::get_if<Piece::Text>(&piece.value))
        out += text->text;
    else if (const auto* c = std::get_if<Piece::Char>(&piece.value))
        unicode::append(out, c->c);
}

std::string format(double value, std::optional<std::string_view> code, Dates dates) {
    if (!code)
        return general(value);
    const auto compiled = parsed(*code);
    const auto& sections = compiled->sections;
    std::size_t chosen = 0;
    double rendered = value;
    // The second section gets the magnitude because it marks negatives in its own way: "0;(0)"
    // turns -5 into "(5)". With a single section the value keeps its sign. Zero needs a third
    // section, and NaN fails both tests and stays with the first.
    if (sections.size() >= 2 && value < 0) {
        chosen = 1;
        rendered = -value;
    } else if (sections.size() >= 3 && value == 0) {
        chosen = 2;
    }
    const Section& section = sections[chosen];
    // An empty negative or zero section shows nothing: "0;;" hides zeros.
    if (chosen > 0 && section.empty)
        return {};
    switch (section.kind) {
    case Section::Kind::General: return general(value);
    case Section::Kind::Date: return render_date(section, rendered, value, dates);
    case Section::Kind::Number: return render_number(section, rendered, value);
    }
    return general(value);
}

} // namespace core::workbook::numfmt
