// Decoding pending bytes through the font's code page, Unicode escapes, and
// delivering text to the current destination.
#include "core/rtf/parser.hpp"

#include <span>
#include <utility>

#include "core/document/push_revised.hpp"
#include "core/rtf/writer.hpp"
#include "core/text/ascii.hpp"
#include "core/text/utf8.hpp"

namespace core::document::rtf {
namespace {

std::string_view trimmed(std::string_view text) { return core::text::utf8::trim_white_space(text); }

// An index that is missing, negative or past the end gives nothing, and so does a slot that is
// itself empty. Callers can therefore pass the document's raw numbers: with a color table of two
// entries, index 2 means no color rather than a read out of range.
template <typename T>
std::optional<T> entry(const std::vector<std::optional<T>>& list, std::optional<std::int32_t> index) {
    if (!index || *index < 0 || static_cast<std::size_t>(*index) >= list.size())
        return std::nullopt;
    return list[static_cast<std::size_t>(*index)];
}

// body_text() recognises its own mark for hidden text by this exact prefix, so the test and the
// markup being built must share it.
constexpr std::string_view hidden_opening = "{\\v ";

// Keeps tab and the printable characters; other C0 controls, DEL and C1 go.
std::string printable(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        std::size_t start = i;
        char32_t c = core::text::utf8::next(text, i);
        if (c == '\t' || (c >= 0x20 && c <= 0x7E) || c >= 0xA0)
            out.append(text.substr(start, i - start));
    }
    return out;
}

} // namespace

// Decodes the gathered bytes in one go, so a character of several bytes that arrived piecemeal
// comes out whole. The font is read from the state at this moment, which means bytes must be
// flushed before the font or the group changes. A font without a known encoding falls back to the
// document's.
void Parser::flush() {
    if (m_pending.empty())
        return;
    std::string bytes = std::exchange(m_pending, {});
    std::optional<std::int32_t> font = m_state.font ? m_state.font : m_default_font;
    core::text::Encoding encoding = m_encoding;
    if (font)
        if (auto found = m_font_encodings.find(*font); found != m_font_encodings.end())
            encoding = found->second;
    auto span = std::span(reinterpret_cast<const std::byte*>(bytes.data()), bytes.size());
    route(encoding.decode(span));
}

void Parser::route_char(char32_t c) {
    std::string text;
    core::text::utf8::append(text, c);
    route(text);
}

// Text may arrive in pieces, so the table destinations build up names and color parts in members
// and complete an entry only at its ';'.
void Parser::route(std::string_view text) {
    switch (m_state.dest) {
    case Destination::Body:
    case Destination::Field:
    case Destination::Story:
        body_text(text);
        return;
    case Destination::FontTable:
        for (char c : text) {
            if (c == ';')
                push_font();
            else
                m_font_name += c;
        }
        return;
    case Destination::ColorTable:
        for (char c : text) {
            if (c != ';')
                continue;
            // An entry with no component at all is kept as an empty slot, which keeps later
            // indices right and reads as no color. If at least one is given, the others count as
            // 0: \red255; becomes 255, 0, 0.
            if (!m_red && !m_green && !m_blue)
                m_colors.emplace_back();
            else
                m_colors.push_back(Rgb{m_red.value_or(0), m_green.value_or(0), m_blue.value_or(0)});
            m_red = m_green = m_blue = std::nullopt;
        }
        return;
    case Destination::StyleSheet:
        for (char c : text) {
            if (c != ';') {
                m_style_name += c;
                continue;
            }
            // A ';' files the entry and puts its kind, outline and number back to their defaults,
            // so a following entry that names no number lands on paragraph style 0.
            if (std::exchange(m_style_character, false))
                m_char_styles[m_style_number] = std::exchange(m_style_name, {});
            else
                m_styles[m_style_number] = StyleDef{std::exchange(m_style_name, {}), m_style_outline};
            m_style_outline.reset();
            m_style_number = 0;
        }
        return;
    case Destination::Collect:
        m_collected.append(text);
        return;
    case Destination::ListText:
        m_list_text.append(text);
        return;
    case Destination::Graphic:
        m_graphic_name.append(text);
        return;
    default:
        return;
    }
}

void Parser::body_text(std::string_view text) {
    std::string kept = printable(text);
    // Hidden text is not on the page: it stays as markup that shows nothing,
    // the pieces of one stretch in one mark.
    if (m_state.hidden) {
        if (kept.empty())
            return;
        auto& runs = m_story.paragraph.runs;
        if (runs.empty() || !runs.back().is_mark() || runs.back().native->format != DocFormat::Rtf
            || !runs.back().native->xml.starts_with(hidden_opening)) {
            Run mark = Run::plain(atom_text);
            mark.native = Native{std::string(hidden_opening) + "}", "", DocFormat::Rtf};
            runs.push_back(std::move(mark));
        }
        // The markup grows in place: its closing brace comes off, the escaped text goes on, and
        // the brace returns. {\v ab} followed by cd becomes {\v abcd}, while the unescaped text is
        // kept beside it in hidden.
        std::string& xml = runs.back().native->xml;
        xml.pop_back();
        append_text(xml, kept);
        xml += '}';
        auto& hidden = runs.back().native->hidden;
        if (!hidden)
            hidden.emplace();
        *hidden += kept;
        return;
    }
    if (kept.empty())
        return;
    // The flag is used up by the first visible text that is not empty, whether or not a
    // placeholder is found there, and at most one is taken off.
    if (std::exchange(m_strip_attachment, false)) {
        for (std::string_view placeholder : {std::string_view(atom_text), std::string_view("\xC2\xAC")}) {
            if (std::string_view(kept).starts_with(placeholder)) {
                kept.erase(0, placeholder.size());
                break;
            }
        }
    }
    push_revised(m_story.paragraph.runs, kept, run_style(), revision());
}

bool Parser::text_word(std::string_view name, std::optional<std::int32_t> n) {
    if (name == "uc") {
        m_state.uc = n && *n >= 0 ? *n : 0;
        return true;
    }
    if (name == "u") {
        if (n)
            unicode_escape(*n);
        return true;
    }
    if (name == "f") {
        m_state.font = n;
        return true;
    }
    return false;
}

void Parser::unicode_escape(std::int32_t n) {
    // Set ahead of the range check, so the fallback characters after an unusable number are passed
    // over as well.
    m_skip = m_state.uc;
    // RTF writes units above 32767 as negative 16-bit numbers: -10179 becomes 55357, which is
    // 0xD83D.
    std::int64_t unit = n < 0 ? std::int64_t{n} + 65536 : n;
    if (unit < 0 || unit > 0xFFFF)
        return;
    auto code = static_cast<char16_t>(unit);
    // Taking the held half clears it, so one without a partner is dropped without output. 0xD83D
    // followed by 0xDE00 gives 0x10000 + 0xF400 + 0x200, or 0x1F600.
    if (auto high = std::exchange(m_high_surrogate, std::nullopt)) {
        if (*high >= 0xD800 && *high <= 0xDBFF && code >= 0xDC00 && code <= 0xDFFF) {
            route_char(0x10000 + ((char32_t(*high) - 0xD800) << 10) + (code - 0xDC00));
            return;
        }
    }
    if (code >= 0xD800 && code <= 0xDFFF) {
        m_high_surrogate = code;
        return;
    }
    route_char(code);
}

// A blank name is not stored, so it cannot replace one already known for the same number.
void Parser::push_font() {
    std::string_view name = trimmed(m_font_name);
    if (!name.empty())
        m_font_names.insert_or_assign(m_font_number, Symbol(name));
    m_font_name.clear();
}

RunStyle Parser::run_style() const {
    RunStyle style;
    style.bold = m_state.bold;
    style.italic = m_state.italic;
    style.underline = m_state.underline;
    style.strike = m_state.strike;
    style.vertical = m_state.vertical;
    // \fs counts half points: 25 is 12.5 points.
    if (m_state.size)
        style.size = static_cast<float>(*m_state.size) / 2.0f;
    style.color = entry(m_colors, m_state.color);
    style.highlight = entry(m_colors, m_state.highlight);
    // Unlike flush(), this does not fall back to the default font: a run that names none keeps its
    // font unset.
    if (m_state.font)
        if (auto found = m_font_names.find(*m_state.font); found != m_font_names.end())
            style.font = found->second;
    if (m_state.char_style) {
        if (auto found = m_char_styles.find(*m_state.char_style); found != m_char_styles.end()) {
            auto name = core::text::ascii_lower(core::text::utf8::trim_white_space(found->second));
            // Inline code; its face is the style's, not the run's.
            if (name == "verbatim char" || name == "source text" || name == "html code") {
                style.code = true;
                if (style.font && *style.font->name() == "Courier New")
                    style.font.reset();
            }
        }
    }
    style.link = m_state.link;
    return style;
}

namespace {

std::optional<Symbol> revision_date(std::optional<std::int32_t> dttm) {
    auto text = dttm ? dttm_text(*dttm) : std::nullopt;
    return text ? std::optional<Symbol>(*text) : std::nullopt;
}

} // namespace

// Deletion wins when both flags are set, and insertion() gives the caller the other half. A
// deletion without an author of its own takes the insertion's, but the date is not borrowed.
std::optional<Revision> Parser::revision() const {
    if (m_state.deleted) {
        auto index = m_state.rev_author_del ? m_state.rev_author_del : m_state.rev_author;
        return Revision{entry(m_revision_authors, index), RevisionKind::Deletion, revision_date(m_state.rev_date_del)};
    }
    return insertion();
}

std::optional<Revision> Parser::insertion() const {
    if (m_state.inserted)
        return Revision{entry(m_revision_authors, m_state.rev_author), RevisionKind::Insertion, revision_date(m_state.rev_date)};
    return std::nullopt;
}

} // namespace core::document::rtf
