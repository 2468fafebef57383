#include "core/markdown/inline.hpp"

#include <unicode/uchar.h>

#include <algorithm>
#include <optional>
#include <string>
#include <unordered_map>

#include <fmt/format.h>

#include "core/document/data_uri.hpp"
#include "core/text/entities.hpp"
#include "core/document/links.hpp"
#include "core/text/ascii.hpp"
#include "core/text/utf8.hpp"

namespace core::document::markdown {
namespace {

namespace utf8 = text::utf8;
constexpr std::size_t npos = std::u32string::npos;

bool is_space(char32_t c) { return utf8::is_white_space(c); }
bool is_alnum(char32_t c) { return u_isalnum(static_cast<UChar32>(c)) != 0; }
bool is_ascii_punct(char32_t c) {
    return (c >= 0x21 && c <= 0x2F) || (c >= 0x3A && c <= 0x40) || (c >= 0x5B && c <= 0x60) || (c >= 0x7B && c <= 0x7E);
}

std::string to_utf8(std::u32string_view text) { return utf8::encode(text); }

// Bytes written as %XX in targets, so that the first-word and first-")" rules
// of the reader, and other readers, see the whole target.
constexpr std::string_view escaped_bytes = " ()<>\\\t\n\v\f\r";

using text::hex_digit;

std::optional<char> hex_pair(std::string_view text, std::size_t pos) {
    if (pos + 2 > text.size())
        return std::nullopt;
    int high = hex_digit(text[pos]);
    int low = hex_digit(text[pos + 1]);
    if (high < 0 || low < 0)
        return std::nullopt;
    return static_cast<char>(high * 16 + low);
}

// How many bytes of `text` from `pos` the escape that a "%" just before `pos`
// starts covers, "%" included, and the bytes it stands for; none when that
// "%" is literal. Escapes are the bytes of `escaped_bytes`, the characters
// past ASCII that are white space, and "%25" for a "%" that comes before an
// escape (so a literal "%20" in a target survives as "%2520").
std::optional<std::pair<std::size_t, std::string>> escape_after_percent(std::string_view text, std::size_t pos) {
    std::size_t percents = 0;
    while (pos + 2 * percents + 2 <= text.size() && text.substr(pos + 2 * percents, 2) == "25")
        ++percents;
    const std::size_t at = pos + 2 * percents;
    std::optional<std::pair<std::size_t, std::string>> found;
    auto byte = hex_pair(text, at);
    if (byte && escaped_bytes.find(*byte) != std::string_view::npos) {
        found.emplace(3, std::string(1, *byte));
    } else if (byte && static_cast<unsigned char>(*byte) >= 0xC2) {
        std::string bytes(1, *byte);
        std::size_t next = at + 2;
        while (bytes.size() < 4 && next < text.size() && text[next] == '%') {
            auto more = hex_pair(text, next + 1);
            if (!more || !utf8::is_continuation(*more))
                break;
            bytes += *more;
            next += 3;
        }
        char32_t c = 0;
        if (utf8::sequence(bytes, c) == bytes.size() && utf8::is_white_space(c))
            found.emplace(1 + (next - at), std::move(bytes));
    }
    if (!found)
        return std::nullopt;
    if (percents > 0)
        return std::pair<std::size_t, std::string>{3, "%"};
    return found;
}

enum class Kind { Strong, Emphasis, Strike };

class Inline {
public:
    Inline(std::string_view text, Paragraph& paragraph, std::vector<Image>& images, NoteLabels& labels,
           const References& references, const References& footnotes)
        : m_chars(utf8::decode(text)), m_paragraph(paragraph), m_images(images), m_labels(labels),
          m_references(references), m_footnotes(footnotes) {
        for (std::u32string_view d : {U"**", U"__", U"*", U"_", U"~~"})
            m_last_closer[std::u32string(d)] = last_closer(d);
    }

    InlineFindings parse();

private:
    struct OpenLink {
        std::size_t label_end;
        std::size_t after;
        std::optional<Symbol> previous;
    };
    struct Bracketed {
        std::size_t label_end;
        std::size_t after;
        std::u32string_view target;
        bool titled = false;
    };

    bool at(std::size_t pos, std::u32string_view s) const { return std::u32string_view(m_chars).substr(pos, s.size()) == s; }
    void add(std::u32string_view text) { m_paragraph.push_text(to_utf8(text), m_style); }
    void add(char32_t c) { add(std::u32string_view(&c, 1)); }
    std::size_t last_closer(std::u32string_view delimiter) const;
    std::size_t find_cached(std::u32string_view what, std::size_t from);
    bool toggle(Kind kind, std::u32string_view delimiter, bool underscore);
    // `open` is the position of the "[".
    std::optional<Bracketed> bracketed(std::size_t open);
    void image();
    void link();
    bool reference_link(std::size_t label_end);
    bool note_reference();
    bool inline_tag();
    bool autolink();
    bool raw_tag();
    void code_span();
    bool entity();

    std::u32string m_chars;
    std::size_t m_pos = 0;
    RunStyle m_style;
    std::vector<OpenLink> m_links;
    Paragraph& m_paragraph;
    std::vector<Image>& m_images;
    NoteLabels& m_labels;
    const References& m_references;
    const References& m_footnotes;
    InlineFindings m_findings;
    bool m_on[3] = {false, false, false};
    std::unordered_map<std::u32string, std::size_t> m_last_closer;
    // Forward searches are remembered (query start, answer), so that many
    // openers without a closer cost one pass instead of one pass each.
    std::unordered_map<std::u32string, std::pair<std::size_t, std::size_t>> m_found;
    // For each "[", the "]" that closes it (nested pairs balanced, escaped
    // brackets ignored) or npos; made in one pass at the first bracket.
    std::vector<std::size_t> m_closing;
};

std::size_t Inline::last_closer(std::u32string_view delimiter) const {
    if (m_chars.size() < delimiter.size() + 1)
        return npos;
    for (std::size_t p = m_chars.size() - delimiter.size(); p >= 1; --p)
        if (at(p, delimiter) && !is_space(m_chars[p - 1]))
            return p;
    return npos;
}

std::size_t Inline::find_cached(std::u32string_view what, std::size_t from) {
    auto [slot, added] = m_found.try_emplace(std::u32string(what), std::pair<std::size_t, std::size_t>{npos, npos});
    auto& [start, answer] = slot->second;
    if (!added && start != npos && from >= start && (answer == npos || from <= answer))
        return answer;
    start = from;
    answer = m_chars.find(what, from);
    return answer;
}

bool Inline::toggle(Kind kind, std::u32string_view delimiter, bool underscore) {
    if (!at(m_pos, delimiter))
        return false;
    const std::size_t after = m_pos + delimiter.size();
    const bool has_prev = m_pos > 0;
    const bool has_next = after < m_chars.size();
    const char32_t prev = has_prev ? m_chars[m_pos - 1] : U' ';
    const char32_t next = has_next ? m_chars[after] : U' ';
    bool& on = m_on[static_cast<int>(kind)];
    if (on) {
        if (!has_prev || is_space(prev) || (underscore && has_next && is_alnum(next)))
            return false;
    } else {
        if (!has_next || is_space(next) || (underscore && has_prev && is_alnum(prev)))
            return false;
        std::size_t closer = m_last_closer[std::u32string(delimiter)];
        if (closer == npos || closer <= after)
            return false;
    }
    on = !on;
    if (kind == Kind::Strong)
        m_style.bold = on;
    else if (kind == Kind::Emphasis)
        m_style.italic = on;
    else
        m_style.strike = on;
    m_pos = after;
    return true;
}

std::optional<Inline::Bracketed> Inline::bracketed(std::size_t open) {
    if (m_closing.empty()) {
        m_closing.assign(m_chars.size(), npos);
        std::vector<std::size_t> opened;
        for (std::size_t i = 0; i < m_chars.size(); ++i) {
            if (m_chars[i] == U'\\') {
                ++i;
            } else if (m_chars[i] == U'[') {
                opened.push_back(i);
            } else if (m_chars[i] == U']' && !opened.empty()) {
                m_closing[opened.back()] = i;
                opened.pop_back();
            }
        }
    }
    std::size_t label_end = m_closing[open];
    if (label_end == npos || !at(label_end, U"]("))
        return std::nullopt;
    // A target in "<" ">" may hold spaces; a bare one holds none and its
    // parentheses balance (at most 32 deep, as CommonMark readers have it).
    // An optional title in quotes or parentheses follows, then ")".
    const std::size_t size = m_chars.size();
    std::size_t p = label_end + 2;
    while (p < size && is_space(m_chars[p]))
        ++p;
    std::size_t target_start = p, target_end = p;
    if (p < size && m_chars[p] == U'<') {
        std::size_t close = find_cached(U">", p + 1);
        if (close == npos)
            return std::nullopt;
        for (std::size_t i = p + 1; i < close; ++i)
            if (m_chars[i] == U'<')
                return std::nullopt;
        target_start = p + 1;
        target_end = close;
        p = close + 1;
    } else {
        if (find_cached(U")", p) == npos)
            return std::nullopt;
        int depth = 0;
        while (p < size && !is_space(m_chars[p])) {
            char32_t c = m_chars[p];
            if (c == U'\\' && p + 1 < size) {
                p += 2;
                continue;
            }
            if (c == U'(' && ++depth > 32)
                return std::nullopt;
            if (c == U')' && depth-- == 0)
                break;
            ++p;
        }
        target_end = p;
    }
    std::size_t before_title = p;
    while (p < size && is_space(m_chars[p]))
        ++p;
    bool titled = false;
    if (p < size && p > before_title && (m_chars[p] == U'"' || m_chars[p] == U'\'' || m_chars[p] == U'(')) {
        const char32_t closer = m_chars[p] == U'(' ? U')' : m_chars[p];
        std::size_t q = p + 1;
        while (q < size && m_chars[q] != closer)
            q += m_chars[q] == U'\\' ? 2 : 1;
        if (q >= size)
            return std::nullopt;
        titled = true;
        p = q + 1;
        while (p < size && is_space(m_chars[p]))
            ++p;
    }
    if (p >= size || m_chars[p] != U')')
        return std::nullopt;
    return Bracketed{label_end, p + 1, std::u32string_view(m_chars).substr(target_start, target_end - target_start), titled};
}

// A target's backslash escapes of ASCII punctuation undone.
std::string unescaped(std::string_view target) {
    std::string out;
    for (std::size_t i = 0; i < target.size(); ++i) {
        if (target[i] == '\\' && i + 1 < target.size() && is_ascii_punct(static_cast<unsigned char>(target[i + 1])))
            ++i;
        out += target[i];
    }
    return out;
}

void Inline::image() {
    auto found = bracketed(m_pos + 1);
    if (!found) {
        add(U'!');
        ++m_pos;
        return;
    }
    std::string target = to_utf8(found->target);
    if (auto data = parse_data_uri(target)) {
        m_images.push_back(Image::from_data(SharedBytes(std::move(data->bytes)), std::move(data->format)));
        m_paragraph.runs.push_back(Run::image_atom(m_images.size() - 1));
    } else {
        Run run = Run::plain(atom_text);
        std::u32string_view source = std::u32string_view(m_chars).substr(m_pos, found->after - m_pos);
        std::u32string_view label = std::u32string_view(m_chars).substr(m_pos + 2, found->label_end - m_pos - 2);
        run.native = Native{to_utf8(source), to_utf8(label), DocFormat::Markdown};
        m_paragraph.runs.push_back(std::move(run));
    }
    m_pos = found->after;
}

void Inline::link() {
    auto found = bracketed(m_pos);
    if (!found) {
        if (m_closing[m_pos] == npos || !reference_link(m_closing[m_pos])) {
            add(U'[');
            ++m_pos;
        }
        return;
    }
    // A title after the target is not modelled.
    if (found->titled)
        ++m_findings.link_titles;
    m_links.push_back(OpenLink{found->label_end, found->after, m_style.link});
    std::string target = decode_target(unescaped(to_utf8(found->target)));
    if (!target.empty() && link_allowed(target))
        m_style.link = Symbol(target);
    ++m_pos;
}

// "[label][ref]", "[label][]" or "[label]" naming a definition: kept as
// written, the label shown.
bool Inline::reference_link(std::size_t label_end) {
    if (m_references.empty())
        return false;
    std::u32string_view label = std::u32string_view(m_chars).substr(m_pos + 1, label_end - m_pos - 1);
    std::u32string_view ref = label;
    std::size_t end = label_end + 1;
    if (at(end, U"[")) {
        std::size_t close = m_chars.find(U']', end + 1);
        if (close == npos)
            return false;
        if (close > end + 1)
            ref = std::u32string_view(m_chars).substr(end + 1, close - end - 1);
        end = close + 1;
    } else if (at(end, U"(")) {
        return false;
    }
    if (!m_references.contains(text::ascii_lower(utf8::trim_white_space(to_utf8(ref)))))
        return false;
    // The label shows as its inlines read: its code spans and emphasis, when
    // they hold the whole label, style the link's text.
    Paragraph label_runs;
    std::vector<Image> label_images;
    static const References none;
    Inline(to_utf8(label), label_runs, label_images, m_labels, none, none).parse();
    std::string shown;
    for (const Run& r : label_runs.runs)
        shown += r.native ? r.native->text : r.image ? std::string() : r.text;
    RunStyle style;
    if (!label_runs.runs.empty()
        && std::ranges::all_of(label_runs.runs, [&](const Run& r) { return r.style == label_runs.runs.front().style; }))
        style = label_runs.runs.front().style;
    Run run = Run::plain(atom_text, std::move(style));
    run.native = Native{to_utf8(std::u32string_view(m_chars).substr(m_pos, end - m_pos)), std::move(shown), DocFormat::Markdown};
    m_paragraph.runs.push_back(std::move(run));
    ++m_findings.reference_links;
    m_pos = end;
    return true;
}

bool Inline::note_reference() {
    std::size_t close = find_cached(U"]", m_pos + 2);
    if (close == npos || close == m_pos + 2)
        return false;
    std::u32string_view label = std::u32string_view(m_chars).substr(m_pos + 2, close - m_pos - 2);
    // Without a definition "[^x]" is text, as CommonMark readers show it.
    if (std::ranges::any_of(label, is_space) || !m_footnotes.contains(to_utf8(label)))
        return false;
    m_paragraph.runs.push_back(m_labels.reference(to_utf8(label)));
    m_pos = close + 1;
    return true;
}

bool Inline::inline_tag() {
    std::u32string window(std::u32string_view(m_chars).substr(m_pos, 6));
    for (char32_t& c : window)
        if (c >= U'A' && c <= U'Z')
            c = c - U'A' + U'a';
    auto starts = [&](std::u32string_view tag) { return std::u32string_view(window).starts_with(tag); };
    std::size_t length = 0;
    if (starts(U"<br>") || starts(U"<br/>") || starts(U"<br />")) {
        length = starts(U"<br>") ? 4 : starts(U"<br/>") ? 5 : 6;
        add(U'\u2028');
    } else if (starts(U"<u>")) {
        length = 3, m_style.underline = true;
    } else if (starts(U"</u>")) {
        length = 4, m_style.underline = false;
    } else if (starts(U"<sup>") || starts(U"<sub>")) {
        length = 5, m_style.vertical = window[3] == U'p' ? superscript : subscript;
    } else if (starts(U"</sup>") || starts(U"</sub>")) {
        length = 6, m_style.vertical = baseline;
    } else {
        return false;
    }
    m_pos += length;
    return true;
}

// "<scheme:...>" or "<name@host>": a link showing its address.
bool Inline::autolink() {
    std::size_t close = find_cached(U">", m_pos + 1);
    if (close == npos || close == m_pos + 1)
        return false;
    std::u32string_view inside = std::u32string_view(m_chars).substr(m_pos + 1, close - m_pos - 1);
    if (std::ranges::any_of(inside, [](char32_t c) { return c == U'<' || c <= U' ' || is_space(c); }))
        return false;
    auto ascii_alpha = [](char32_t c) { return (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z'); };
    auto ascii_alnum = [&](char32_t c) { return ascii_alpha(c) || (c >= U'0' && c <= U'9'); };
    std::string target;
    std::size_t colon = inside.find(U':');
    if (colon != npos && colon >= 2 && colon <= 32 && ascii_alpha(inside[0])
        && std::ranges::all_of(inside.substr(0, colon), [&](char32_t c) { return ascii_alnum(c) || c == U'+' || c == U'.' || c == U'-'; })) {
        target = to_utf8(inside);
    } else {
        std::size_t at_sign = inside.find(U'@');
        if (at_sign == npos || at_sign == 0 || at_sign + 1 == inside.size())
            return false;
        constexpr std::u32string_view local_extra = U".!#$%&'*+/=?^_`{|}~-";
        if (!std::ranges::all_of(inside.substr(0, at_sign), [&](char32_t c) { return ascii_alnum(c) || local_extra.find(c) != npos; })
            || !std::ranges::all_of(inside.substr(at_sign + 1), [&](char32_t c) { return ascii_alnum(c) || c == U'-' || c == U'.'; })
            || inside.back() == U'.' || inside[at_sign + 1] == U'.')
            return false;
        target = "mailto:" + to_utf8(inside);
    }
    RunStyle style = m_style;
    if (link_allowed(target))
        style.link = Symbol(target);
    m_paragraph.push_text(to_utf8(inside), style);
    m_pos = close + 1;
    return true;
}

// An inline HTML tag or comment: kept as written for Markdown, shown as nothing.
bool Inline::raw_tag() {
    const std::size_t size = m_chars.size();
    std::size_t end = npos;
    if (at(m_pos, U"<!--")) {
        std::size_t close = find_cached(U"-->", m_pos + 4);
        if (close == npos)
            return false;
        end = close + 3;
    } else {
        std::size_t p = m_pos + 1;
        if (p < size && m_chars[p] == U'/')
            ++p;
        auto letter = [](char32_t c) { return (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z'); };
        if (p >= size || !letter(m_chars[p]))
            return false;
        while (p < size && (letter(m_chars[p]) || (m_chars[p] >= U'0' && m_chars[p] <= U'9') || m_chars[p] == U'-'))
            ++p;
        if (p >= size || !(is_space(m_chars[p]) || m_chars[p] == U'/' || m_chars[p] == U'>'))
            return false;
        std::size_t close = find_cached(U">", p);
        if (close == npos)
            return false;
        for (std::size_t i = p; i < close; ++i)
            if (m_chars[i] == U'<')
                return false;
        end = close + 1;
    }
    Run run = Run::plain(atom_text);
    run.native = Native{to_utf8(std::u32string_view(m_chars).substr(m_pos, end - m_pos)), "", DocFormat::Markdown};
    m_paragraph.runs.push_back(std::move(run));
    ++m_findings.raw_html;
    m_pos = end;
    return true;
}

void Inline::code_span() {
    std::size_t n = 0;
    while (m_pos + n < m_chars.size() && m_chars[m_pos + n] == U'`')
        ++n;
    std::u32string ticks(n, U'`');
    std::size_t close = find_cached(ticks, m_pos + n);
    if (close == npos) {
        add(U'`');
        ++m_pos;
        return;
    }
    std::u32string_view inside = std::u32string_view(m_chars).substr(m_pos + n, close - m_pos - n);
    if (inside.size() >= 3 && inside.front() == U' ' && inside.back() == U' ')
        inside = inside.substr(1, inside.size() - 2);
    if (!inside.empty()) {
        RunStyle code = m_style;
        code.code = true;
        m_paragraph.push_text(to_utf8(inside), code);
    }
    m_pos = close + n;
}

bool Inline::entity() {
    // References are ASCII and at most 33 characters long.
    std::string rest = to_utf8(std::u32string_view(m_chars).substr(m_pos, 34));
    auto decoded = text::decode_entity(rest);
    if (!decoded)
        return false;
    m_paragraph.push_text(decoded->text, m_style);
    m_pos += decoded->consumed;
    return true;
}

InlineFindings Inline::parse() {
    while (m_pos < m_chars.size()) {
        if (!m_links.empty() && m_pos >= m_links.back().label_end) {
            m_style.link = m_links.back().previous;
            m_pos = m_links.back().after;
            m_links.pop_back();
            continue;
        }
        char32_t c = m_chars[m_pos];
        char32_t next = m_pos + 1 < m_chars.size() ? m_chars[m_pos + 1] : 0;
        switch (c) {
        case U'!':
            if (next == U'[') {
                image();
                continue;
            }
            break;
        case U'&':
            if (entity())
                continue;
            break;
        case U'*':
        case U'_': {
            bool underscore = c == U'_';
            std::u32string pair(2, c);
            if (next == c && toggle(Kind::Strong, pair, underscore))
                continue;
            if (toggle(Kind::Emphasis, std::u32string(1, c), underscore))
                continue;
            break;
        }
        case U'~':
            if (toggle(Kind::Strike, U"~~", false))
                continue;
            break;
        case U'<':
            if (inline_tag() || autolink() || raw_tag())
                continue;
            break;
        case U'[':
            if (next == U'^' && note_reference())
                continue;
            link();
            continue;
        case U'\\':
            if (is_ascii_punct(next)) {
                add(next);
                m_pos += 2;
                continue;
            }
            break;
        case U'`':
            code_span();
            continue;
        default: break;
        }
        add(c);
        ++m_pos;
    }
    // Labels of links still open at the end were read as they came.
    return m_findings;
}

} // namespace

InlineFindings parse_inline(std::string_view text, Paragraph& paragraph, std::vector<Image>& images,
                            NoteLabels& labels, const References& references, const References& footnotes) {
    return Inline(text, paragraph, images, labels, references, footnotes).parse();
}

bool has_white_space(std::string_view text) {
    std::size_t pos = 0;
    while (pos < text.size())
        if (utf8::is_white_space(utf8::next(text, pos)))
            return true;
    return false;
}

std::string decode_target(std::string_view target) {
    std::string out;
    std::size_t pos = 0;
    while (pos < target.size()) {
        auto escape = target[pos] == '%' ? escape_after_percent(target, pos + 1) : std::nullopt;
        if (escape) {
            out += escape->second;
            pos += escape->first;
        } else {
            out += target[pos++];
        }
    }
    return out;
}

std::string encode_target(std::string_view target) {
    std::string out;
    std::size_t pos = 0;
    while (pos < target.size()) {
        std::size_t at = pos;
        char32_t c = utf8::next(target, at);
        bool escape = (c < 0x80 && escaped_bytes.find(static_cast<char>(c)) != std::string_view::npos) ||
                      (c >= 0x80 && utf8::is_white_space(c)) || (c == U'%' && escape_after_percent(target, pos + 1));
        for (; pos < at; ++pos) {
            if (escape)
                out += fmt::format("%{:02X}", static_cast<unsigned char>(target[pos]));
            else
                out += target[pos];
        }
    }
    return out;
}

} // namespace core::document::markdown
