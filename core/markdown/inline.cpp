/*
 * Turns the inline part of Markdown text into a paragraph's runs in one scan from left to right
 * followed by three passes. The scan puts nodes in a flat list under a root and notes unmatched
 * emphasis marks and open brackets on two stacks; a "]" that completes a link or image folds the
 * nodes since its "[" under a new node and settles the emphasis inside it. At the end the
 * remaining emphasis is folded, style tags are paired and the tree is walked to write runs and
 * images, in that order. The functions after the parser read link definitions, normalise their
 * labels and write link targets, with the same escape rules as the parser.
 */
#include "core/markdown/inline.hpp"

#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <optional>
#include <string>
#include <unordered_map>

#include <fmt/format.h>

#include "core/document/data_uri.hpp"
#include "core/document/links.hpp"
#include "core/markdown/html_tag.hpp"
#include "core/text/ascii.hpp"
#include "core/text/entities.hpp"
#include "core/text/utf8.hpp"

namespace core::document::markdown {
namespace {

namespace utf8 = text::utf8;
constexpr std::size_t npos = std::u32string::npos;

bool is_space(char32_t c) { return utf8::is_white_space(c); }
bool is_ascii_punct(char32_t c) {
    return (c >= 0x21 && c <= 0x2F) || (c >= 0x3A && c <= 0x40) || (c >= 0x5B && c <= 0x60) || (c >= 0x7B && c <= 0x7E);
}

std::string to_utf8(std::u32string_view text) { return utf8::encode(text); }

// Bytes written as %XX in targets, so that the first-word and first-")" rules
// of the reader, and other readers, see the whole target.
constexpr std::string_view escaped_bytes = " ()<>\\\t\n\v\f\r";

using text::hex_digit;

// The value of the two hex digits at `pos`, as one byte: "C2" gives 12 * 16 + 2 = 194. Where
// `char` is signed such a byte is negative, so callers cast it to unsigned before they compare it.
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
// escape (so "%2520" reads as "%20").
std::optional<std::pair<std::size_t, std::string>> escape_after_percent(std::string_view text, std::size_t pos) {
    std::size_t percents = 0;
    // Counts the "25" pairs in a row, each one level of escaped "%". They count only if a real
    // escape follows them: in "%2541" the 41 is "A", which is not in `escaped_bytes`, so the whole
    // stays literal.
    while (pos + 2 * percents + 2 <= text.size() && text.substr(pos + 2 * percents, 2) == "25")
        ++percents;
    const std::size_t at = pos + 2 * percents;
    std::optional<std::pair<std::size_t, std::string>> found;
    auto byte = hex_pair(text, at);
    if (byte && escaped_bytes.find(*byte) != std::string_view::npos) {
        found.emplace(3, std::string(1, *byte));
    } else if (byte && static_cast<unsigned char>(*byte) >= 0xC2) {
        // A byte from 0xC2 up can lead a multi-byte UTF-8 sequence. Its continuation bytes must
        // each come as their own "%XX", and the gathered bytes must form exactly one white space
        // character.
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
    // One level is undone at a time: only the first "%25" is consumed, giving "%", and the rest is
    // left as plain characters. "%2520" thus becomes "%" followed by the untouched "20", and
    // "%252520" becomes "%2520".
    if (percents > 0)
        return std::pair<std::size_t, std::string>{3, "%"};
    return found;
}

// CommonMark's white space and punctuation (Unicode P and S), for delimiter runs.
bool is_unicode_space(char32_t c) {
    // Tab, line feed, form feed and carriage return are control characters to Unicode, not
    // separators, so they are named one by one; the category covers the plain space and its wider
    // relatives.
    return c == U'\t' || c == U'\n' || c == U'\f' || c == U'\r' || u_charType(static_cast<UChar32>(c)) == U_SPACE_SEPARATOR;
}
// ASCII is answered from the ranges above without a lookup in ICU; past it the categories of
// punctuation and of symbols count alike.
bool is_unicode_punct(char32_t c) {
    if (c < 0x80)
        return is_ascii_punct(c);
    switch (u_charType(static_cast<UChar32>(c))) {
    case U_DASH_PUNCTUATION:
    case U_START_PUNCTUATION:
    case U_END_PUNCTUATION:
    case U_CONNECTOR_PUNCTUATION:
    case U_OTHER_PUNCTUATION:
    case U_INITIAL_PUNCTUATION:
    case U_FINAL_PUNCTUATION:
    case U_MATH_SYMBOL:
    case U_CURRENCY_SYMBOL:
    case U_MODIFIER_SYMBOL:
    case U_OTHER_SYMBOL: return true;
    default: return false;
    }
}
bool is_blank(char32_t c) { return c == U' ' || c == U'\t' || c == U'\n'; }

// A character reference as Markdown reads one: a number of at most seven
// decimal or six hexadecimal digits; a longer one is text.
std::optional<text::DecodedReference> reference_at(std::string_view text) {
    // Only the digit count is checked here. "&#12345678;" has its semicolon at 10, and 10 - 2 = 8
    // digits is over 7, so it is text; "&#x1F600;" has 8 - 3 = 5 and goes on to the decoder. The
    // subtraction cannot wrap, as the semicolon is looked for from index 2 and, in the hex form,
    // index 2 is the "x".
    if (text.starts_with("&#")) {
        const bool hex = text.size() > 2 && (text[2] == 'x' || text[2] == 'X');
        const std::size_t semicolon = text.find(';', 2);
        if (semicolon == std::string_view::npos || semicolon - (hex ? 3 : 2) > (hex ? 6u : 7u))
            return std::nullopt;
    }
    return text::decode_entity(text);
}

// A destination's or title's backslash escapes and character references
// undone; in a destination (`target`) also the percent escapes the writer
// uses, but for an escaped "\%", which is a "%" as it is.
std::string unescape(std::u32string_view text, bool target = false) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t c = text[i];
        // This case comes before the percent case, so that the "%" of "\%" is appended at once and
        // the digits after it are never looked at as an escape. That is what lets encode_target
        // protect a literal "%20".
        if (c == U'\\' && i + 1 < text.size() && is_ascii_punct(text[i + 1])) {
            utf8::append(out, text[++i]);
        } else if (c == U'%' && target) {
            // Escapes are ASCII: their characters are their bytes.
            const std::string rest = to_utf8(text.substr(i + 1, 64));
            // The window of 64 characters bounds the work for each "%". A chain of 32 or more "25"
            // fills it before any escape shows up, and its "%" is then kept literally.
            if (auto escape = escape_after_percent(rest, 0)) {
                out += escape->second;
                // The length counts the "%" itself and the loop adds one more step, hence the -1:
                // for "%20" it is 3, `i` moves by 2, and the next round starts after the "0".
                i += escape->first - 1;
            } else {
                out += '%';
            }
        } else if (c == U'&') {
            // References are ASCII: their bytes are their characters.
            auto decoded = reference_at(to_utf8(text.substr(i, 34)));
            if (decoded) {
                out += decoded->text;
                i += decoded->consumed - 1;
            } else {
                out += '&';
            }
        } else {
            utf8::append(out, c);
        }
    }
    return out;
}

// Line breaks count as blanks here, so the parts of a link or a definition may be spread over
// lines. A `pos` at or past the end comes back unchanged.
std::size_t skip_blanks(std::u32string_view s, std::size_t pos) {
    while (pos < s.size() && is_blank(s[pos]))
        ++pos;
    return pos;
}

// A link destination at `pos`: "<...>" on one line, or a run without blanks
// or controls whose parentheses balance (32 deep at most). Its end and its text.
std::optional<std::pair<std::size_t, std::u32string_view>> link_destination(std::u32string_view s, std::size_t pos) {
    // The end returned lies past the ">", while the text leaves both angle brackets out and keeps
    // its backslashes for unescape. "<>" is a valid, empty destination.
    if (pos < s.size() && s[pos] == U'<') {
        for (std::size_t p = pos + 1; p < s.size(); ++p) {
            if (s[p] == U'\\' && p + 1 < s.size() && is_ascii_punct(s[p + 1]))
                ++p;
            else if (s[p] == U'>')
                return std::pair{p + 1, s.substr(pos + 1, p - pos - 1)};
            else if (s[p] == U'<' || s[p] == U'\n')
                return std::nullopt;
        }
        return std::nullopt;
    }
    std::size_t p = pos;
    int depth = 0;
    while (p < s.size()) {
        char32_t c = s[p];
        // A blank or control character ends the bare form but is no error. The result may be
        // empty: for "[a]()" the run stops at once at the ")", with the end equal to `pos`.
        if (c <= U' ' || c == 0x7F)
            break;
        if (c == U'\\' && p + 1 < s.size() && is_ascii_punct(s[p + 1])) {
            p += 2;
            continue;
        }
        if (c == U'(' && ++depth > 32)
            return std::nullopt;
        // A ")" with no "(" open belongs to the link around the destination and stops the run. In
        // "a(b)c)" the depth goes 1, 0, and the last ")" finds 0, so the text is "a(b)c". The
        // decrement leaves -1 behind, which the test for unclosed parentheses below lets pass.
        if (c == U')' && depth-- == 0)
            break;
        ++p;
    }
    if (depth > 0)
        return std::nullopt;
    return std::pair{p, s.substr(pos, p - pos)};
}

// A link title at `pos`, in double or single quotes or in parentheses. Its end and its text.
std::optional<std::pair<std::size_t, std::u32string_view>> link_title(std::u32string_view s, std::size_t pos) {
    if (pos >= s.size() || (s[pos] != U'"' && s[pos] != U'\'' && s[pos] != U'('))
        return std::nullopt;
    const char32_t close = s[pos] == U'(' ? U')' : s[pos];
    for (std::size_t p = pos + 1; p < s.size(); ++p) {
        // Stepping over the escaped character keeps an escaped quote from closing the title. The
        // backslash stays in the returned view, so the caller has to pass it through unescape.
        if (s[p] == U'\\' && p + 1 < s.size() && is_ascii_punct(s[p + 1]))
            ++p;
        else if (s[p] == close)
            return std::pair{p + 1, s.substr(pos + 1, p - pos - 1)};
        else if (close == U')' && s[p] == U'(')
            return std::nullopt;
    }
    return std::nullopt;
}

// Where the link label that begins with the "[" at `pos` ends (its "]"):
// at most 999 characters, no bracket unescaped, not all blank.
std::optional<std::size_t> link_label_end(std::u32string_view s, std::size_t pos) {
    bool content = false;
    // The last place looked at is `pos` + 1000, where a "]" leaves exactly 999 characters between
    // the brackets. The bound also caps the cost of a "[" that is never closed.
    for (std::size_t p = pos + 1; p < s.size() && p <= pos + 1000; ++p) {
        char32_t c = s[p];
        // A backslash here shields whatever follows it, not just punctuation, and counts as
        // content. "[]" has no content and yields nothing, which close_bracket relies on to tell
        // it from a written label.
        if (c == U'\\' && p + 1 < s.size()) {
            content = true;
            ++p;
        } else if (c == U'[') {
            return std::nullopt;
        } else if (c == U']') {
            return content && p - pos - 1 <= 999 ? std::optional(p) : std::nullopt;
        } else if (!is_blank(c)) {
            content = true;
        }
    }
    return std::nullopt;
}

// Text also holds brackets and delimiter runs until they are matched. Tag is one half of a pair of
// style tags, and pair_tags turns it into Raw when the other half is lacking.
enum class NodeKind : std::uint8_t {
    Root, Text, Code, HardBreak, SoftBreak, Emphasis, Strong, Strike, Link, Image, Raw, Note, Tag, Vertical
};

// The tags that set a style the model holds, on or off wherever they stand.
enum class TagStyle : std::uint8_t { Italic, Bold, Strike, Underline };

// One inline of the tree that brackets and delimiter runs are folded into.
struct Node {
    NodeKind kind = NodeKind::Text;
    bool fixed = false;  // a delimiter run's or a bracket's text: no other text joins it
    bool on = false;     // Tag: begins its style
    std::uint8_t vertical = baseline;  // Tag: its style; Vertical: the position it sets
    std::u32string text;  // Text, Code, Raw, Note (its label), Tag (as written)
    std::string target;   // Link, Image
    // close_bracket fills these for links too, and emit needs them when a link has no children.
    // autolink leaves them at 0, which does no harm because its link has a text child from the
    // start.
    std::size_t source_begin = 0, source_end = 0;  // an Image's markup
    // Links to other nodes are indices into `m_nodes`, with -1 for none. Indices stay valid while
    // the vector grows; a `Node&` does not survive a call to make or append.
    int parent = -1, first = -1, last = -1, prev = -1, next = -1;
};

// A run of "*", "_" or "~" that may still open or close something. `count` falls as marks are used
// up and matches the length of the node's text, while `original` stays as it was for the rule of
// three. `prev` and `next` are indices into `m_delimiters` and form the list whose end is `m_top`.
struct Delimiter {
    int node;
    char32_t mark;
    std::size_t count, original;
    bool can_open, can_close;
    int prev = -1, next = -1;
};

// An open "[" or "![" waiting for its "]". `delimiters` becomes the bottom for process_emphasis
// when the link closes, so that emphasis marks inside the link cannot pair with marks before it.
struct Bracket {
    int node;
    std::size_t start;  // the "[" or "!"
    std::size_t after;  // past the "["
    bool image;
    int delimiters;  // the delimiter on top when it opened
};

// Reads one text into one paragraph. An object serves for a single call of parse, since the
// position, the tree and the tag state are never reset. It holds references to the caller's
// paragraph, images and tables, which have to outlive it.
class Inline {
public:
    Inline(std::string_view text, Paragraph& paragraph, std::vector<Image>& images, NoteLabels& labels,
           const Definitions& definitions, const FootnoteLabels& footnotes)
        : m_chars(utf8::decode(text)), m_paragraph(paragraph), m_images(images), m_labels(labels),
          m_definitions(definitions), m_footnotes(footnotes) {
        // The root must be node 0: append, text and line_end address it by that number.
        m_nodes.push_back(Node{NodeKind::Root});
    }

    InlineFindings parse();

private:
    // `pos` may equal the size of the text but not exceed it, or substr throws. Near the end the
    // slice is shorter than `s` and just compares unequal.
    bool at(std::size_t pos, std::u32string_view s) const { return std::u32string_view(m_chars).substr(pos, s.size()) == s; }
    std::u32string_view slice(std::size_t from, std::size_t to) const {
        return std::u32string_view(m_chars).substr(from, to - from);
    }
    int make(Node node);
    int append(Node node);
    // Makes `n`, linked nowhere, the last child of `parent`.
    void link_last(int parent, int n);
    void unlink(int n);
    void insert_after(int where, int n);
    // The siblings from `child` up to `stop` (-1: to the last) become the last children of `parent`.
    void adopt(int parent, int child, int stop);
    void text(std::u32string_view text);
    std::size_t find_cached(std::u32string_view what, std::size_t from);
    void line_end();
    void delimiter_run();
    void close_bracket();
    void process_emphasis(int bottom);
    void remove_delimiter(int d);
    bool note_reference();
    bool inline_tag(std::size_t end);
    bool autolink();
    bool raw_html();
    void code_span();
    bool entity();
    // The tree into runs.
    // Style tags come in pairs; one without its other half is kept as written.
    void pair_tags();
    void emit();
    std::string alt_text(int image) const;
    void push(std::u32string_view text, const RunStyle& style);

    std::u32string m_chars;
    std::size_t m_pos = 0;
    std::vector<Node> m_nodes;
    std::vector<Delimiter> m_delimiters;
    int m_top = -1;  // the delimiter stack's top
    std::vector<Bracket> m_brackets;
    // The brackets below this index open no link: a link closed after them.
    std::size_t m_link_floor = 0;
    Paragraph& m_paragraph;
    std::vector<Image>& m_images;
    NoteLabels& m_labels;
    const Definitions& m_definitions;
    const FootnoteLabels& m_footnotes;
    InlineFindings m_findings;
    // Unlike the styles of the tree, the tag styles and the vertical position follow reading
    // order: emit switches them where a tag stands, and they hold across node boundaries until
    // switched again.
    bool m_tagged[4] = {false, false, false, false};  // by TagStyle
    std::uint8_t m_vertical = baseline;
    // Forward searches are remembered (query start, answer), so that many
    // openers without a closer cost one pass instead of one pass each.
    std::unordered_map<std::u32string, std::pair<std::size_t, std::size_t>> m_found;
    // The starts of the text's backtick runs by length, made at the first backtick.
    std::unordered_map<std::size_t, std::vector<std::size_t>> m_ticks;
    bool m_ticks_made = false;
};

// The new node hangs nowhere yet; the caller links it with link_last or insert_after, or sets the
// fields itself. Growing the vector may move all nodes, so references taken before this call are
// stale after it.
int Inline::make(Node node) {
    m_nodes.push_back(std::move(node));
    return static_cast<int>(m_nodes.size()) - 1;
}

int Inline::append(Node node) {
    int n = make(std::move(node));
    link_last(0, n);
    return n;
}

// Leaves the `next` of `n` alone, so it must already be -1, as it is after make or unlink.
void Inline::link_last(int parent, int n) {
    Node& p = m_nodes[parent];
    m_nodes[n].parent = parent;
    m_nodes[n].prev = p.last;
    if (p.last >= 0)
        m_nodes[p.last].next = n;
    else
        p.first = n;
    p.last = n;
}

// Takes `n` out of its siblings but leaves its children attached and its `parent` field unchanged.
// The root cannot be passed, as it has no parent to index.
void Inline::unlink(int n) {
    Node& node = m_nodes[n];
    Node& parent = m_nodes[node.parent];
    if (node.prev >= 0)
        m_nodes[node.prev].next = node.next;
    else
        parent.first = node.next;
    if (node.next >= 0)
        m_nodes[node.next].prev = node.prev;
    else
        parent.last = node.prev;
    node.prev = node.next = -1;
}

// Overwrites the sibling links of `n` without looking at them, so `n` has to be unlinked. The old
// `next` of `where` is read before it is replaced at the end.
void Inline::insert_after(int where, int n) {
    Node& w = m_nodes[where];
    Node& node = m_nodes[n];
    node.parent = w.parent;
    node.prev = where;
    node.next = w.next;
    if (w.next >= 0)
        m_nodes[w.next].prev = n;
    else
        m_nodes[w.parent].last = n;
    m_nodes[where].next = n;
}

void Inline::adopt(int parent, int child, int stop) {
    while (child >= 0 && child != stop) {
        // The next sibling is read first, because unlink clears it and link_last then ties the
        // child into another list.
        int next = m_nodes[child].next;
        unlink(child);
        link_last(parent, child);
        child = next;
    }
}

// Joins plain text to the text before it, so that a stretch broken up by escapes or references
// becomes one node. Fixed nodes are left alone: process_emphasis cuts their text to the marks left
// over and close_bracket removes a whole "[" node, and joined text would be lost with them.
void Inline::text(std::u32string_view text) {
    int last = m_nodes[0].last;
    if (last >= 0 && m_nodes[last].kind == NodeKind::Text && !m_nodes[last].fixed)
        m_nodes[last].text += text;
    else
        append(Node{NodeKind::Text, false, false, baseline, std::u32string(text)});
}

std::size_t Inline::find_cached(std::u32string_view what, std::size_t from) {
    auto [slot, added] = m_found.try_emplace(std::u32string(what), std::pair<std::size_t, std::size_t>{npos, npos});
    auto& [start, answer] = slot->second;
    // An answer found from `start` is also the answer for every position between the two, and a
    // miss holds for every later position. If a search from 5 found 20, a query from 12 gets 20
    // without a search, and one from 21 searches again.
    if (!added && start != npos && from >= start && (answer == npos || from <= answer))
        return answer;
    start = from;
    answer = m_chars.find(what, from);
    return answer;
}

// Two spaces or more before a line break make it a hard one; the blanks
// around a line break go.
void Inline::line_end() {
    int last = m_nodes[0].last;
    std::size_t spaces = 0;
    // Only plain text loses its trailing spaces, and a tab stops the count. "a  " before the break
    // gives two spaces and a hard break, "a " a soft one; after any other kind of node the count
    // is 0 and the break is soft.
    if (last >= 0 && m_nodes[last].kind == NodeKind::Text && !m_nodes[last].fixed) {
        std::u32string& t = m_nodes[last].text;
        while (spaces < t.size() && t[t.size() - 1 - spaces] == U' ')
            ++spaces;
        t.resize(t.size() - spaces);
    }
    append(Node{spaces >= 2 ? NodeKind::HardBreak : NodeKind::SoftBreak});
    ++m_pos;
    while (m_pos < m_chars.size() && (m_chars[m_pos] == U' ' || m_chars[m_pos] == U'\t'))
        ++m_pos;
}

void Inline::delimiter_run() {
    const char32_t mark = m_chars[m_pos];
    std::size_t end = m_pos;
    while (end < m_chars.size() && m_chars[end] == mark)
        ++end;
    const std::size_t count = end - m_pos;
    // The edges of the text count as line breaks, that is as white space, so a run at the very
    // start can open and one at the very end can close.
    const char32_t before = m_pos > 0 ? m_chars[m_pos - 1] : U'\n';
    const char32_t after = end < m_chars.size() ? m_chars[end] : U'\n';
    // The run can open if something other than white space follows it; if that is punctuation,
    // white space or punctuation must also stand before the run. `right` is the mirror image, and
    // both can hold at once, as for the "*" in "a*b".
    const bool left = !is_unicode_space(after)
                   && (!is_unicode_punct(after) || is_unicode_space(before) || is_unicode_punct(before));
    const bool right = !is_unicode_space(before)
                    && (!is_unicode_punct(before) || is_unicode_space(after) || is_unicode_punct(after));
    bool can_open = left, can_close = right;
    // Underscores inside a word do nothing: in "a_b_c" each run leans both ways and has no
    // punctuation beside it, so it can neither open nor close. With "*" the same text would have
    // an emphasised "b".
    if (mark == U'_') {
        can_open = left && (!right || is_unicode_punct(before));
        can_close = right && (!left || is_unicode_punct(after));
    }
    // Strikethrough is two tildes, no more, no fewer.
    if (mark == U'~' && count != 2)
        can_open = can_close = false;
    // The node is made even for a run that can do nothing, since its marks must still show as
    // text. It is fixed, so that its length stays equal to the run's `count`.
    int node = append(Node{NodeKind::Text, true, false, baseline, std::u32string(slice(m_pos, end))});
    m_pos = end;
    if (!can_open && !can_close)
        return;
    m_delimiters.push_back(Delimiter{node, mark, count, count, can_open, can_close, m_top, -1});
    int d = static_cast<int>(m_delimiters.size()) - 1;
    if (m_top >= 0)
        m_delimiters[m_top].next = d;
    m_top = d;
}

// Only unhooks the entry: it stays in `m_delimiters`, so other indices keep their meaning, and its
// node stays in the tree as text. Without a `next` it was the top, and the stack then ends at its
// `prev`.
void Inline::remove_delimiter(int d) {
    Delimiter& delimiter = m_delimiters[d];
    if (delimiter.prev >= 0)
        m_delimiters[delimiter.prev].next = delimiter.next;
    if (delimiter.next >= 0)
        m_delimiters[delimiter.next].prev = delimiter.prev;
    else
        m_top = delimiter.prev;
}

// CommonMark's "process emphasis": closers matched with the nearest
// possible opener above `bottom`, the rule of three kept; where a closer
// found none, later closers of its kind do not look below it again.
void Inline::process_emphasis(int bottom) {
    // By mark (*, _, ~), whether the closer can open, its length mod 3.
    int openers_bottom[3][2][3];
    for (auto& by_mark : openers_bottom)
        for (auto& by_open : by_mark)
            for (int& b : by_open)
                b = bottom;
    auto mark_index = [](char32_t c) { return c == U'*' ? 0 : c == U'_' ? 1 : 2; };
    // Starts with the lowest delimiter above the bottom. A bottom that is not -1 is still in the
    // list at this point: brackets close from the inside out, and each call removes only
    // delimiters above its own bottom.
    int current = bottom >= 0 ? m_delimiters[bottom].next : -1;
    if (bottom < 0) {
        current = m_top;
        while (current >= 0 && m_delimiters[current].prev >= 0)
            current = m_delimiters[current].prev;
    }
    while (current >= 0) {
        Delimiter& closer = m_delimiters[current];
        if (!closer.can_close) {
            current = closer.next;
            continue;
        }
        // A reference into the table, so that the assignment after a failed search is remembered.
        // The search stops at this delimiter without testing it, since a closer of the same kind
        // has already been refused by it and by those below.
        int& floor = openers_bottom[mark_index(closer.mark)][closer.can_open][closer.original % 3];
        int opener = closer.prev;
        bool found = false;
        while (opener >= 0 && opener != bottom && opener != floor) {
            const Delimiter& o = m_delimiters[opener];
            if (o.mark == closer.mark && o.can_open) {
                // The rule of three goes by the original lengths. In "*foo**bar*" the "**" can
                // both open and close, and 1 + 2 = 3, so it pairs with neither single "*"; the two
                // outer ones add up to 2 and enclose "foo**bar".
                const bool odd = (closer.can_open || o.can_close) && (o.original + closer.original) % 3 == 0
                              && !(o.original % 3 == 0 && closer.original % 3 == 0);
                if (!odd && (closer.mark != U'~' || (o.count == 2 && closer.count == 2))) {
                    found = true;
                    break;
                }
            }
            opener = o.prev;
        }
        if (!found) {
            // A closer that found nothing may still serve as an opener for a later one, so it
            // leaves the list only if it cannot open. Its `next` is saved before the removal.
            floor = closer.prev;
            const int next = closer.next;
            if (!closer.can_open)
                remove_delimiter(current);
            current = next;
            continue;
        }
        Delimiter& o = m_delimiters[opener];
        // Strong emphasis is taken first when both sides have two marks. For "***a***" the first
        // round uses 2 and makes Strong, leaving 1 and 1; the same closer comes round again and
        // wraps an Emphasis about it.
        const std::size_t use = closer.mark == U'~' ? 2 : o.count >= 2 && closer.count >= 2 ? 2 : 1;
        const NodeKind kind = closer.mark == U'~' ? NodeKind::Strike : use == 2 ? NodeKind::Strong : NodeKind::Emphasis;
        o.count -= use;
        closer.count -= use;
        m_nodes[o.node].text.resize(o.count);
        m_nodes[closer.node].text.resize(closer.count);
        // The inlines between the two runs go into the new one.
        int wrap = make(Node{kind});
        // Read before the new node goes in, because afterwards the opener's `next` is the wrapper
        // itself. The opener's and the closer's nodes stay outside the wrapper, so marks left over
        // can be matched further out.
        const int first = m_nodes[o.node].next;
        insert_after(o.node, wrap);
        adopt(wrap, first, closer.node);
        // The delimiters between them are text now.
        for (int between = o.next; between >= 0 && between != current;) {
            int next = m_delimiters[between].next;
            remove_delimiter(between);
            between = next;
        }
        if (o.count == 0) {
            unlink(o.node);
            remove_delimiter(opener);
        }
        // `current` moves on only when the closer is used up; with marks left it is tried again
        // against openers further back.
        if (closer.count == 0) {
            const int next = closer.next;
            unlink(closer.node);
            remove_delimiter(current);
            current = next;
        }
    }
    // What is left above the bottom is text.
    while (m_top >= 0 && m_top != bottom)
        remove_delimiter(m_top);
}

void Inline::close_bracket() {
    const std::size_t close = m_pos;
    ++m_pos;
    if (m_brackets.empty()) {
        text(U"]");
        return;
    }
    // Copied, not referenced, because the entry is popped before its last use.
    Bracket opener = m_brackets.back();
    // The size is taken before the pop, so the test asks whether the bracket's index is at or
    // above the floor. Say a link closed while two brackets were open: the floor is 2, and the
    // bracket at index 1 gives 2 > 2, so its "]" is text. The floor then drops to 1, so that a new
    // bracket in that place can make a link again. Images ignore the floor.
    const bool active = opener.image || m_brackets.size() > m_link_floor;
    m_brackets.pop_back();
    m_link_floor = std::min(m_link_floor, m_brackets.size());
    if (!active) {
        text(U"]");
        return;
    }
    std::optional<std::string> target;
    bool titled = false;
    std::size_t end = m_pos;
    // An inline link: "(", a destination, a title, ")".
    if (at(m_pos, U"(")) {
        // Nothing read from here on moves `m_pos`. If the part in parentheses turns out malformed,
        // the reference forms are tried next, and failing those, scanning resumes right after the
        // "]".
        std::size_t p = skip_blanks(m_chars, m_pos + 1);
        if (auto destination = link_destination(m_chars, p)) {
            std::size_t q = skip_blanks(m_chars, destination->first);
            std::optional<std::pair<std::size_t, std::u32string_view>> title;
            // A title needs at least one blank between it and the destination.
            if (q > destination->first)
                title = link_title(m_chars, q);
            if (title)
                q = skip_blanks(m_chars, title->first);
            if (q < m_chars.size() && m_chars[q] == U')') {
                // An empty destination still sets `target`, to an empty string; only an unset one
                // means that no link was found.
                target = unescape(destination->second, true);
                titled = title && !title->second.empty();
                end = q + 1;
            }
        }
    }
    // A reference: "[label]", "[]" or nothing after the link's text.
    // A label is 999 characters at most, which keeps nested brackets from being read again and again.
    if (!target && !m_definitions.empty() && close - opener.after <= 999) {
        std::u32string_view label = slice(opener.after, close);
        std::size_t after = m_pos;
        if (at(m_pos, U"[")) {
            // A well-formed second label decides alone: if it has no definition there is no link,
            // even if the link's own text would have one. The label end is never found for "[]",
            // which keeps the text as the label and merely skips the two brackets.
            if (auto label_end = link_label_end(m_chars, m_pos)) {
                label = slice(m_pos + 1, *label_end);
                after = *label_end + 1;
            } else if (at(m_pos, U"[]")) {
                after = m_pos + 2;
            }
        }
        auto found = m_definitions.find(label_key(to_utf8(label)));
        if (found != m_definitions.end()) {
            target = found->second.target;
            titled = !found->second.title.empty();
            end = after;
        }
    }
    if (!target) {
        text(U"]");
        return;
    }
    m_pos = end;
    if (titled)
        ++m_findings.link_titles;
    Node made{opener.image ? NodeKind::Image : NodeKind::Link};
    made.target = std::move(*target);
    // The range runs from the "[" or "!" to the end of the link's tail, so that emit can copy the
    // markup verbatim.
    made.source_begin = opener.start;
    made.source_end = end;
    int link = make(std::move(made));
    // All that follows the opening bracket's node moves into the link, and the bracket itself
    // goes. The emphasis inside is settled right after, while the delimiters above the saved
    // bottom are just those read since the bracket opened.
    const int first = m_nodes[opener.node].next;
    insert_after(opener.node, link);
    adopt(link, first, -1);
    unlink(opener.node);
    process_emphasis(opener.delimiters);
    // A link holds no link: the brackets before it open none.
    if (!opener.image)
        m_link_floor = m_brackets.size();
}

bool Inline::note_reference() {
    // Starts past the "[^". An empty label, one with white space or an unknown one returns false
    // with `m_pos` unmoved, and parse then treats the "[" as an ordinary bracket.
    std::size_t close = find_cached(U"]", m_pos + 2);
    if (close == npos || close == m_pos + 2)
        return false;
    std::u32string_view label = slice(m_pos + 2, close);
    // Without a definition "[^x]" is text, as CommonMark readers show it.
    if (std::ranges::any_of(label, is_space) || !m_footnotes.contains(to_utf8(label)))
        return false;
    append(Node{NodeKind::Note, false, false, baseline, std::u32string(label)});
    m_pos = close + 1;
    return true;
}

// The tags the model holds: a line break, emphasis, strong emphasis,
// strikethrough, underline, superscript and subscript.
bool Inline::inline_tag(std::size_t end) {
    // The lower-case copy is for comparing only; the node keeps the tag as written, in case
    // pair_tags turns it into raw markup.
    std::u32string tag(slice(m_pos, end));
    for (char32_t& c : tag)
        if (c >= U'A' && c <= U'Z')
            c = c - U'A' + U'a';
    struct Styled {
        std::u32string_view name;
        TagStyle style;
    };
    static constexpr Styled styled[] = {{U"em", TagStyle::Italic},      {U"i", TagStyle::Italic},  {U"strong", TagStyle::Bold},
                                        {U"b", TagStyle::Bold},         {U"del", TagStyle::Strike}, {U"s", TagStyle::Strike},
                                        {U"u", TagStyle::Underline}};
    const bool closing = tag.starts_with(U"</");
    // Cuts "<" or "</" in front and ">" behind: "</em>" has 5 characters, so 5 - 3 = 2 from index
    // 2 give "em". A tag with attributes or blanks leaves more than a bare name, matches nothing
    // and stays raw.
    const std::u32string_view name = std::u32string_view(tag).substr(closing ? 2 : 1, tag.size() - (closing ? 3 : 2));
    auto found = std::ranges::find(styled, name, &Styled::name);
    if (tag == U"<br>" || tag == U"<br/>" || tag == U"<br />") {
        append(Node{NodeKind::HardBreak});
    } else if (found != std::end(styled)) {
        // For this kind of node the `vertical` field carries the TagStyle, which pair_tags and
        // emit use as an index from 0 to 3.
        append(Node{NodeKind::Tag, false, !closing, static_cast<std::uint8_t>(found->style), std::u32string(slice(m_pos, end))});
    } else if (tag == U"<sup>" || tag == U"<sub>" || tag == U"</sup>" || tag == U"</sub>") {
        // Index 3 is "p" in "<sup>" and "b" in "<sub>". Either closing tag goes back to the
        // baseline, whichever one was opened; these tags are not paired.
        append(Node{NodeKind::Vertical, false, false, tag[1] == U'/' ? baseline : tag[3] == U'p' ? superscript : subscript});
    } else {
        return false;
    }
    m_pos = end;
    return true;
}

// "<scheme:...>" or "<name@host>": a link showing its address.
bool Inline::autolink() {
    std::size_t close = find_cached(U">", m_pos + 1);
    if (close == npos || close == m_pos + 1)
        return false;
    std::u32string_view inside = slice(m_pos + 1, close);
    if (std::ranges::any_of(inside, [](char32_t c) { return c == U'<' || c <= U' ' || is_space(c); }))
        return false;
    auto ascii_alpha = [](char32_t c) { return (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z'); };
    auto ascii_alnum = [&](char32_t c) { return ascii_alpha(c) || (c >= U'0' && c <= U'9'); };
    std::string target;
    std::size_t colon = inside.find(U':');
    // The scheme has 2 to 32 characters and starts with a letter. "a:b" has its colon at 1, so it
    // is tried as a mail address next, where it fails for want of an "@".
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
            || inside.back() == U'.' || inside[at_sign + 1] == U'.' || inside.back() == U'-')
            return false;
        target = "mailto:" + to_utf8(inside);
    }
    Node link{NodeKind::Link};
    link.target = std::move(target);
    int n = append(std::move(link));
    // The text child is hooked up by hand, because text and append add to the root only. The
    // address goes in as it stands, without undoing escapes or references.
    int t = make(Node{NodeKind::Text, false, false, baseline, std::u32string(inside)});
    m_nodes[t].parent = n;
    m_nodes[n].first = m_nodes[n].last = t;
    m_pos = close + 1;
    return true;
}

// Inline HTML (a tag, a comment, a processing instruction, a declaration or
// CDATA): kept as written for Markdown, shown as nothing.
bool Inline::raw_html() {
    std::size_t end = npos;
    auto through = [&](std::u32string_view closing, std::size_t from) {
        std::size_t found = find_cached(closing, from);
        return found == npos ? npos : found + closing.size();
    };
    auto letter = [](char32_t c) { return (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z'); };
    // The two short comments must be tested before "<!--": a search for "-->" begins after those
    // four characters, so it would miss the end of "<!-->" and run on to a later comment's end.
    if (at(m_pos, U"<!-->"))
        end = m_pos + 5;
    else if (at(m_pos, U"<!--->"))
        end = m_pos + 6;
    else if (at(m_pos, U"<!--"))
        end = through(U"-->", m_pos + 4);
    else if (at(m_pos, U"<?"))
        end = through(U"?>", m_pos + 2);
    else if (at(m_pos, U"<![CDATA["))
        end = through(U"]]>", m_pos + 9);
    else if (at(m_pos, U"<!") && m_pos + 2 < m_chars.size() && letter(m_chars[m_pos + 2]))
        end = through(U">", m_pos + 2);
    else if (auto tag = tag_end(std::u32string_view(m_chars).substr(m_pos)))
        end = m_pos + *tag;
    // Covers an unclosed comment or instruction as well as a malformed tag; the "<" is then plain
    // text and what follows it is read as usual.
    if (end == npos)
        return false;
    // Tags the model can express become nodes of their own and are not counted as raw. inline_tag
    // moves `m_pos` itself when it succeeds.
    if (inline_tag(end))
        return true;
    append(Node{NodeKind::Raw, false, false, baseline, std::u32string(slice(m_pos, end))});
    ++m_findings.raw_html;
    m_pos = end;
    return true;
}

void Inline::code_span() {
    std::size_t n = 0;
    while (m_pos + n < m_chars.size() && m_chars[m_pos + n] == U'`')
        ++n;
    // One pass notes where each run of backticks starts, grouped by length. Looking for a closer
    // is then a binary search, so many unmatched runs do not lead to many scans of the text.
    if (!m_ticks_made) {
        m_ticks_made = true;
        for (std::size_t i = 0; i < m_chars.size();) {
            std::size_t run = 0;
            while (i + run < m_chars.size() && m_chars[i + run] == U'`')
                ++run;
            if (run > 0)
                m_ticks[run].push_back(i);
            i += run == 0 ? 1 : run;
        }
    }
    std::size_t close = npos;
    if (auto runs = m_ticks.find(n); runs != m_ticks.end()) {
        // The closer is the first run of the same length that starts after this one; shorter and
        // longer runs in between are part of the code.
        auto next = std::ranges::upper_bound(runs->second, m_pos);
        if (next != runs->second.end())
            close = *next;
    }
    // The whole run becomes text at once. Stepping by a single backtick would let the rest of the
    // run open a shorter span.
    if (close == npos) {
        text(slice(m_pos, m_pos + n));
        m_pos += n;
        return;
    }
    std::u32string inside(slice(m_pos + n, close));
    std::ranges::replace(inside, U'\n', U' ');
    // One space goes from each side, if both are there and the code is not all spaces. This lets
    // code begin or end with a backtick: "`` `a` ``" holds " `a` " and shows "`a`".
    if (inside.size() >= 2 && inside.front() == U' ' && inside.back() == U' '
        && inside.find_first_not_of(U' ') != std::u32string::npos)
        inside = inside.substr(1, inside.size() - 2);
    append(Node{NodeKind::Code, false, false, baseline, std::move(inside)});
    m_pos = close + n;
}

bool Inline::entity() {
    // References are ASCII and at most 33 characters long.
    std::string rest = to_utf8(slice(m_pos, std::min(m_chars.size(), m_pos + 34)));
    auto decoded = reference_at(rest);
    if (!decoded)
        return false;
    // The decoded characters go straight in as text and are not scanned, so "&#42;" shows a "*"
    // that can never start emphasis.
    text(utf8::decode(decoded->text));
    m_pos += decoded->consumed;
    return true;
}

void Inline::push(std::u32string_view text, const RunStyle& style) {
    if (text.empty())
        return;
    // Open tags add to the style that comes from the tree and never take away from it: a "</b>"
    // inside "**...**" leaves the text bold.
    RunStyle shown = style;
    shown.italic = shown.italic || m_tagged[static_cast<int>(TagStyle::Italic)];
    shown.bold = shown.bold || m_tagged[static_cast<int>(TagStyle::Bold)];
    shown.strike = shown.strike || m_tagged[static_cast<int>(TagStyle::Strike)];
    shown.underline = shown.underline || m_tagged[static_cast<int>(TagStyle::Underline)];
    if (m_vertical != baseline)
        shown.vertical = m_vertical;
    m_paragraph.push_text(to_utf8(text), shown);
}

void Inline::pair_tags() {
    std::vector<int> open[4];  // by TagStyle
    std::vector<int> unpaired;
    // Walks the tree in reading order without recursion, so deep nesting costs heap memory and not
    // call stack. Each entry is the next sibling to visit on its level, and -1 ends that level.
    std::vector<int> pending{m_nodes[0].first};
    while (!pending.empty()) {
        const int n = pending.back();
        if (n < 0) {
            pending.pop_back();
            continue;
        }
        pending.back() = m_nodes[n].next;
        const Node& node = m_nodes[n];
        if (node.kind == NodeKind::Tag) {
            // A closing tag takes the latest open tag of its style, wherever the two stand in the
            // tree. In "<b>x<b>y</b>" the second "<b>" gets the "</b>", and the first is left
            // over.
            std::vector<int>& same = open[node.vertical];
            if (node.on)
                same.push_back(n);
            else if (!same.empty())
                same.pop_back();
            else
                unpaired.push_back(n);
        }
        pending.push_back(node.first);
    }
    for (const std::vector<int>& same : open)
        unpaired.insert(unpaired.end(), same.begin(), same.end());
    for (int n : unpaired) {
        // The node's text is the tag as written, so emit can put it out as raw markup. This has to
        // happen before emit, which would otherwise switch a style on without ever switching it
        // off.
        m_nodes[n].kind = NodeKind::Raw;
        ++m_findings.raw_html;
    }
}

// The image's description as plain text: the walk goes through emphasis, links and nested images
// and gathers their text and code. Line breaks become spaces, and notes and raw markup add
// nothing.
std::string Inline::alt_text(int image) const {
    std::string out;
    std::vector<int> pending{m_nodes[image].first};
    while (!pending.empty()) {
        int n = pending.back();
        if (n < 0) {
            pending.pop_back();
            continue;
        }
        pending.back() = m_nodes[n].next;
        const Node& node = m_nodes[n];
        if (node.kind == NodeKind::Text || node.kind == NodeKind::Code)
            out += to_utf8(node.text);
        else if (node.kind == NodeKind::SoftBreak || node.kind == NodeKind::HardBreak)
            out += ' ';
        pending.push_back(node.first);
    }
    return out;
}

void Inline::emit() {
    // One level of the tree: the next sibling to write and the style that its siblings share. Each
    // node works on a copy, so a style set for its children ends when their frame is popped.
    struct Frame {
        int next;
        RunStyle style;
    };
    std::vector<Frame> frames{{m_nodes[0].first, RunStyle{}}};
    while (!frames.empty()) {
        int n = frames.back().next;
        if (n < 0) {
            frames.pop_back();
            continue;
        }
        frames.back().next = m_nodes[n].next;
        RunStyle style = frames.back().style;
        const Node& node = m_nodes[n];
        switch (node.kind) {
        case NodeKind::Root:
        case NodeKind::Text: push(node.text, style); break;
        case NodeKind::Code:
            style.code = true;
            push(node.text, style);
            break;
        // A hard break travels inside the run text as U+2028, the Unicode line separator, while a
        // soft one is just a space.
        case NodeKind::HardBreak: push(U"\u2028", style); break;
        case NodeKind::SoftBreak: push(U" ", style); break;
        case NodeKind::Emphasis:
        case NodeKind::Strong:
        case NodeKind::Strike:
        case NodeKind::Link:
            if (node.kind == NodeKind::Link && node.first < 0) {
                // No run holds a link without text: its markup does, naming where it leads.
                Run run = Run::plain(atom_text);
                Native markup{to_utf8(slice(node.source_begin, node.source_end)), "", DocFormat::Markdown};
                markup.names = NativeNames{{}, {node.target}};
                run.native = std::move(markup);
                m_paragraph.runs.push_back(std::move(run));
                break;
            }
            // Emphasis inside emphasis of its kind is one level more.
            if (node.kind == NodeKind::Emphasis && style.italic)
                style.nested_italic = static_cast<std::uint8_t>(std::min(style.nested_italic + 1, 255));
            else if (node.kind == NodeKind::Strong && style.bold)
                style.nested_bold = static_cast<std::uint8_t>(std::min(style.nested_bold + 1, 255));
            if (node.kind == NodeKind::Emphasis)
                style.italic = true;
            else if (node.kind == NodeKind::Strong)
                style.bold = true;
            else if (node.kind == NodeKind::Strike)
                style.strike = true;
            else if (link_allowed(node.target))
                style.link = Symbol(node.target);  // an empty target leads to the page itself
            // Children are written even if the target is not allowed as a link: their text
            // appears, only without that link.
            frames.push_back({node.first, std::move(style)});
            break;
        case NodeKind::Image:
            // A picture held in a data URI is stored in `m_images`, and its run refers to it by
            // index, which is why the image is added first. Any other picture stays an atom that
            // carries its markup and its alternative text. Its children get no frame, so they do
            // not show up as text of the paragraph.
            if (auto data = parse_data_uri(node.target)) {
                m_images.push_back(Image::from_data(SharedBytes(std::move(data->bytes)), std::move(data->format)));
                m_paragraph.runs.push_back(Run::image_atom(m_images.size() - 1));
            } else {
                Run run = Run::plain(atom_text, style);
                Native markup{to_utf8(slice(node.source_begin, node.source_end)), alt_text(n), DocFormat::Markdown};
                // Where the picture is, as read: a reference's definition is not in the markup.
                markup.names = NativeNames{{}, {node.target}};
                run.native = std::move(markup);
                m_paragraph.runs.push_back(std::move(run));
            }
            break;
        case NodeKind::Raw: {
            Run run = Run::plain(atom_text);
            run.native = Native{to_utf8(node.text), "", DocFormat::Markdown};
            m_paragraph.runs.push_back(std::move(run));
            break;
        }
        case NodeKind::Note: m_paragraph.runs.push_back(m_labels.reference(to_utf8(node.text))); break;
        case NodeKind::Tag: m_tagged[node.vertical] = node.on; break;
        case NodeKind::Vertical: m_vertical = node.vertical; break;
        }
    }
}

InlineFindings Inline::parse() {
    const std::size_t size = m_chars.size();
    // The characters at which plain text stops. The list must name each character that has a case
    // in the switch below; one that is missing would be swallowed in the middle of a text stretch.
    auto special = [](char32_t c) {
        switch (c) {
        case U'\n': case U'\\': case U'`': case U'*': case U'_': case U'~': case U'[': case U']': case U'!': case U'<':
        case U'&': return true;
        default: return false;
        }
    };
    while (m_pos < size) {
        const char32_t c = m_chars[m_pos];
        // 0 at the end of the text, which matches no case below, so a trailing "\" or "!" is plain
        // text.
        const char32_t next = m_pos + 1 < size ? m_chars[m_pos + 1] : 0;
        switch (c) {
        case U'\n': line_end(); continue;
        case U'\\':
            if (next == U'\n') {
                append(Node{NodeKind::HardBreak});
                m_pos += 2;
                while (m_pos < size && (m_chars[m_pos] == U' ' || m_chars[m_pos] == U'\t'))
                    ++m_pos;
                continue;
            }
            if (is_ascii_punct(next)) {
                text(slice(m_pos + 1, m_pos + 2));
                m_pos += 2;
                continue;
            }
            break;
        case U'`': code_span(); continue;
        case U'*':
        case U'_':
        case U'~': delimiter_run(); continue;
        case U'!':
            if (next == U'[') {
                // The bracket goes in as fixed text first. If no link comes of it, it simply
                // stays; if one does, close_bracket removes this node by the index stored here.
                int node = append(Node{NodeKind::Text, true, false, baseline, U"!["});
                m_brackets.push_back(Bracket{node, m_pos, m_pos + 2, true, m_top});
                m_pos += 2;
                continue;
            }
            break;
        case U'[': {
            if (next == U'^' && note_reference())
                continue;
            int node = append(Node{NodeKind::Text, true, false, baseline, U"["});
            m_brackets.push_back(Bracket{node, m_pos, m_pos + 1, false, m_top});
            ++m_pos;
            continue;
        }
        case U']': close_bracket(); continue;
        case U'<':
            // Both return false without moving `m_pos`, so a "<" that starts neither falls through
            // to plain text.
            if (autolink() || raw_html())
                continue;
            break;
        case U'&':
            if (entity())
                continue;
            break;
        default: break;
        }
        // Begins one past the current character, which is taken as text whatever it is. A special
        // character that its case turned down is therefore consumed, and the loop always moves
        // forward.
        std::size_t end = m_pos + 1;
        while (end < size && !special(m_chars[end]))
            ++end;
        text(slice(m_pos, end));
        m_pos = end;
    }
    // Settles what no link has claimed, with -1 for the whole stack. Tags are paired after that,
    // on the finished tree, and emit comes last because it relies on both.
    process_emphasis(-1);
    pair_tags();
    emit();
    return m_findings;
}

} // namespace

InlineFindings parse_inline(std::string_view text, Paragraph& paragraph, std::vector<Image>& images,
                            NoteLabels& labels, const Definitions& definitions, const FootnoteLabels& footnotes) {
    return Inline(text, paragraph, images, labels, definitions, footnotes).parse();
}

// Makes labels comparable: case is folded, inner white space shrinks to one space and the outer
// goes, so " Foo  BAR " and "foo bar" share a key. Definitions and references must both pass
// through here. A label of nothing but white space gives an empty key.
std::string label_key(std::string_view label) {
    std::string folded;
    icu::UnicodeString::fromUTF8(icu::StringPiece(label.data(), static_cast<std::int32_t>(label.size())))
        .foldCase()
        .toUTF8String(folded);
    std::string out;
    bool blank = false;
    std::size_t pos = 0;
    while (pos < folded.size()) {
        std::size_t at = pos;
        char32_t c = utf8::next(folded, at);
        if (utf8::is_white_space(c)) {
            // A gap is only remembered here and written when the next visible character arrives,
            // so trailing white space leaves nothing; at the start `out` is empty and no gap is
            // noted.
            blank = !out.empty();
        } else {
            if (blank)
                out += ' ';
            blank = false;
            out.append(folded, pos, at - pos);
        }
        pos = at;
    }
    return out;
}

namespace {

// The definition at `from`; its length in characters.
std::optional<ParsedDefinition> definition_at(std::u32string_view s, std::size_t from) {
    std::size_t p = from;
    // At most three spaces of indent are skipped. With a fourth, the next character is a space
    // instead of "[", and this is no definition.
    while (p < s.size() && p < from + 3 && s[p] == U' ')
        ++p;
    if (p >= s.size() || s[p] != U'[')
        return std::nullopt;
    auto label_end = link_label_end(s, p);
    if (!label_end || *label_end + 1 >= s.size() || s[*label_end + 1] != U':')
        return std::nullopt;
    std::u32string_view label = s.substr(p + 1, *label_end - p - 1);
    if (label.starts_with(U'^'))
        return std::nullopt;  // a footnote's
    p = skip_blanks(s, *label_end + 2);
    auto destination = link_destination(s, p);
    // "[a]: <>" defines an empty target, but "[a]:" with nothing behind it defines none.
    if (!destination || (destination->first == p) || (s[p] != U'<' && destination->second.empty()))
        return std::nullopt;
    // What ends a line: only blanks before it.
    auto line_ends_at = [&](std::size_t q) -> std::optional<std::size_t> {
        while (q < s.size() && (s[q] == U' ' || s[q] == U'\t'))
            ++q;
        if (q == s.size())
            return q;
        if (s[q] == U'\n')
            return q + 1;
        return std::nullopt;
    };
    ParsedDefinition parsed;
    parsed.key = label_key(to_utf8(label));
    parsed.definition.target = unescape(destination->second, true);
    std::size_t q = skip_blanks(s, destination->first);
    std::optional<std::size_t> end;
    if (q > destination->first) {
        if (auto title = link_title(s, q)) {
            // The title counts only if nothing but blanks follows it on its line. For "[a]: /x"
            // with "\"t\" more" on the next line, the definition ends after "/x" and that line
            // remains text. With both on one line the fallback fails too, and there is no
            // definition.
            if ((end = line_ends_at(title->first)))
                parsed.definition.title = unescape(title->second);
        }
    }
    // A title that does not end its line is no title: the destination's line ends the definition.
    if (!end)
        end = line_ends_at(destination->first);
    // The key can be empty although the label had content: link_label_end knows only space, tab
    // and line break as blank, while label_key drops all Unicode white space.
    if (!end || parsed.key.empty())
        return std::nullopt;
    // In characters and with the closing line break included, so the next definition can start
    // right there. parse_definitions turns it into bytes.
    parsed.length = *end - from;
    return parsed;
}

} // namespace

std::vector<ParsedDefinition> parse_definitions(std::string_view text) {
    // Decoded once: a paragraph of many definitions is read in one pass.
    // Lengths are counted in the text's own bytes: a broken sequence decodes
    // to U+FFFD, which is longer than the byte it stands for.
    std::u32string chars;
    // The byte offset of each character, plus the text's size at the end, so that a definition
    // reaching the end of the text can look up its end as well.
    std::vector<std::size_t> offsets;
    chars.reserve(text.size());
    offsets.reserve(text.size() + 1);
    for (std::size_t pos = 0; pos < text.size();) {
        offsets.push_back(pos);
        chars += utf8::next(text, pos);
    }
    offsets.push_back(text.size());
    std::vector<ParsedDefinition> out;
    std::size_t at = 0;
    // Stops at the first place that holds no definition, so only those at the head of the text are
    // taken. Each one found has a length above 0, so the loop advances.
    while (auto parsed = definition_at(chars, at)) {
        const std::size_t length = parsed->length;
        parsed->length = offsets[at + length] - offsets[at];
        out.push_back(std::move(*parsed));
        at += length;
    }
    return out;
}

bool has_white_space(std::string_view text) {
    std::size_t pos = 0;
    while (pos < text.size())
        if (utf8::is_white_space(utf8::next(text, pos)))
            return true;
    return false;
}

// Writes a target so that unescape gives it back: "a b" becomes "a%20b", and a literal "a%20b"
// becomes "a\%20b". A backslash in the target is itself written as "%5C", so it cannot be taken
// for the one put before a "%".
std::string encode_target(std::string_view target) {
    std::string out;
    std::size_t pos = 0;
    while (pos < target.size()) {
        std::size_t at = pos;
        char32_t c = utf8::next(target, at);
        bool escape = (c < 0x80 && escaped_bytes.find(static_cast<char>(c)) != std::string_view::npos) ||
                      (c >= 0x80 && utf8::is_white_space(c));
        // A "%" the reader would take for an escape is escaped itself: every
        // reader then finds the "%" and the digits after it as they are.
        if (c == U'%' && escape_after_percent(target, pos + 1)) {
            out += "\\%";
            pos = at;
            continue;
        }
        // Works on the source bytes and not on the decoded character: U+00A0 comes out as
        // "%C2%A0", and a broken sequence is copied as it is rather than replaced.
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
