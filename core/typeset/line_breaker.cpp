#include "core/typeset/line_breaker.hpp"

#include <algorithm>
#include <map>
#include <memory>

#include <unicode/brkiter.h>
#include <unicode/unistr.h>

namespace core::typeset {

std::uint32_t advance_source(std::uint32_t at, std::string_view text, std::size_t from, std::size_t to) {
    if (at == Item::no_source)
        return at;
    for (std::size_t i = from; i < to && i < text.size(); ++i)
        at += (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80;
    return at;
}
namespace {

bool is_forced_break(std::string_view text) { return text == "\n" || text == "\v" || text == "\xE2\x80\xA8"; }

constexpr std::string_view object_text = "\xEF\xBF\xBC"; // what a picture counts as in the paragraph's text

std::string_view text_of(const Item& item) { return item.text.empty() ? object_text : std::string_view(item.text); }

bool is_ascii_alnum(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

// Text of letters, digits, spaces, full stops and commas only: its breaks are
// after each run of spaces, unless a full stop or comma follows that no digit
// comes right after (UAX #14, rules LB7, LB13, LB18, LB23, LB25, LB28 and
// LB29), so ICU need not walk it.
bool is_plain_ascii(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return is_ascii_alnum(c) || c == ' ' || c == '.' || c == ','; });
}

// One line-break iterator per thread: making one costs more than breaking a short paragraph.
icu::BreakIterator* line_iterator() {
    thread_local std::unique_ptr<icu::BreakIterator> it = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::BreakIterator> made(icu::BreakIterator::createLineInstance(icu::Locale::getRoot(), status));
        return U_FAILURE(status) ? nullptr : std::move(made);
    }();
    return it.get();
}

// Byte offsets in `text` where a line may break (ICU's line rules, UAX #14);
// the last is the text's end.
std::vector<std::size_t> break_offsets(std::string_view text) {
    std::vector<std::size_t> out;
    if (is_plain_ascii(text)) {
        auto is_digit = [&](std::size_t i) { return i < text.size() && text[i] >= '0' && text[i] <= '9'; };
        for (std::size_t i = 1; i < text.size(); ++i)
            if (text[i - 1] == ' ' && text[i] != ' ' && ((text[i] != '.' && text[i] != ',') || is_digit(i + 1)))
                out.push_back(i);
        out.push_back(text.size());
        return out;
    }
    icu::BreakIterator* it = line_iterator();
    if (!it) {
        out.push_back(text.size());
        return out;
    }
    icu::UnicodeString unicode = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    it->setText(unicode);
    // Map UTF-16 offsets back to UTF-8 offsets.
    std::vector<std::size_t> utf8_at(static_cast<std::size_t>(unicode.length()) + 1, text.size());
    std::size_t byte = 0;
    for (int32_t i = 0; i < unicode.length();) {
        utf8_at[static_cast<std::size_t>(i)] = byte;
        UChar32 c = unicode.char32At(i);
        int32_t units = U16_LENGTH(c);
        byte += c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
        i += units;
    }
    for (int32_t p = it->next(); p != icu::BreakIterator::DONE; p = it->next())
        out.push_back(utf8_at[static_cast<std::size_t>(p)]);
    it->setText(icu::UnicodeString()); // drop the reference to `unicode`
    if (out.empty() || out.back() != text.size())
        out.push_back(text.size());
    return out;
}

// Where a window of text may end: a break no context can move, between a
// letter or digit with spaces after it and a letter or digit. 0 when none.
std::size_t window_cut(std::string_view text) {
    for (std::size_t q = text.size(); q-- > 1;) {
        if (text[q - 1] != ' ' || !is_ascii_alnum(text[q]))
            continue;
        std::size_t before = text.find_last_not_of(' ', q - 1);
        if (before != std::string_view::npos && is_ascii_alnum(text[before]))
            return q;
    }
    return 0;
}

void measure(Box& box, const Item& item) {
    if (item.image >= 0 || (!item.face && item.text.empty())) {
        box.width = item.image_width;
        box.ascent = item.image_height;
        return;
    }
    box.glyphs = item.face->shape(box.text, item.size, item.level % 2 == 1, item.kerning);
    for (const auto& g : box.glyphs)
        box.width += g.advance;
    const ShapingFace& heights = item.metrics_face ? *item.metrics_face : *item.face;
    float scale = item.size / static_cast<float>(heights.units_per_em());
    // The gap goes above the text, as the ascent of a line.
    box.ascent = std::max(0.0f, (heights.ascender() + heights.line_gap()) * scale - item.shift);
    box.descent = std::max(0.0f, -heights.descender() * scale + item.shift);
}

// Splits "word   " into the word and its trailing white space.
void push_piece(std::deque<Box>& boxes, const Item& item, std::string_view piece) {
    std::size_t end = piece.find_last_not_of(" \t");
    std::string_view word = end == std::string_view::npos ? std::string_view() : piece.substr(0, end + 1);
    std::string_view blank = piece.substr(word.size());
    if (!word.empty()) {
        Box box{&item, word};
        measure(box, item);
        boxes.push_back(std::move(box));
    }
    if (!blank.empty()) {
        Box box{&item, blank};
        measure(box, item);
        // A tab advances at least to the next half inch and draws nothing; spaces
        // are drawn, so that extraction finds them without guessing from gaps.
        if (blank.find('\t') != std::string_view::npos) {
            box.width = std::max(box.width, 36.0f);
            box.glyphs.clear();
        }
        box.space = true;
        boxes.push_back(std::move(box));
    }
}

// Cuts a box that cannot fit any line into pieces no wider than `width`, between
// clusters in reading order (right-to-left glyphs come in visual order).
std::vector<Box> split_wide(const Box& box, float width) {
    std::map<std::uint32_t, float> clusters; // start → advance, in reading order
    for (const auto& glyph : box.glyphs)
        clusters[glyph.cluster] += glyph.advance;
    std::vector<Box> out;
    const Item& item = *box.item;
    std::size_t start = 0;
    float used = 0;
    for (const auto& [cluster, advance] : clusters) {
        if (used + advance > width && cluster > start) {
            Box piece{&item, box.text.substr(start, cluster - start)};
            measure(piece, item);
            out.push_back(std::move(piece));
            start = cluster;
            used = 0;
        }
        used += advance;
    }
    Box rest{&item, box.text.substr(start)};
    measure(rest, item);
    out.push_back(std::move(rest));
    return out;
}

} // namespace

LineFiller::LineFiller(const std::vector<Item>& items, float first_width, float width)
    : m_items(items), m_room(first_width), m_width(width) {
    m_starts.reserve(items.size() + 1);
    std::size_t at = 0;
    for (const auto& item : items) {
        m_starts.push_back(at);
        at += text_of(item).size();
    }
    m_starts.push_back(at);
}

// Break offsets for the next stretch of the paragraph's text, up to a cut no
// context can move; the window's bytes are a bounded copy.
void LineFiller::next_window() {
    constexpr std::size_t window = 1 << 16;
    std::size_t begin = m_window_end;
    std::string text;
    std::size_t k = m_window_item;
    while (k < m_items.size() && m_starts[k + 1] <= begin)
        ++k;
    m_window_item = k;
    for (; k < m_items.size() && text.size() < window; ++k) {
        std::string_view item = text_of(m_items[k]);
        std::size_t from = begin + text.size() - m_starts[k];
        text.append(item.substr(from, window - text.size()));
    }
    std::size_t length = text.size();
    bool at_end = begin + length >= m_starts.back();
    if (!at_end) {
        if (std::size_t cut = window_cut(text))
            length = cut;
        else // no safe cut in the window: end it before its last character
            while (length > 1 && (static_cast<unsigned char>(text[--length]) & 0xC0) == 0x80) {
            }
        text.resize(length);
    }
    m_breaks.clear();
    for (std::size_t offset : break_offsets(text))
        m_breaks.push_back(begin + offset);
    m_break = 0;
    m_window_end = begin + length;
}

LineFiller::Next LineFiller::next_box(Box& box) {
    if (!m_ahead.empty()) {
        box = std::move(m_ahead.front());
        m_ahead.pop_front();
        return Next::Box;
    }
    while (m_item < m_items.size()) {
        const Item& item = m_items[m_item];
        std::size_t begin = m_starts[m_item], end = m_starts[m_item + 1];
        if (m_at >= end) {
            ++m_item;
            continue;
        }
        if (item.text.empty()) {
            box = Box{&item};
            measure(box, item);
            m_at = end;
            return Next::Box;
        }
        if (is_forced_break(item.text)) {
            box = Box{&item};
            m_at = end;
            return Next::Break;
        }
        while (m_at >= m_window_end)
            next_window();
        while (m_break < m_breaks.size() && m_breaks[m_break] <= m_at)
            ++m_break;
        std::size_t cut = std::min(end, m_break < m_breaks.size() ? m_breaks[m_break] : m_window_end);
        push_piece(m_ahead, item, std::string_view(item.text).substr(m_at - begin, cut - m_at));
        m_at = cut;
        if (!m_ahead.empty())
            return next_box(box);
    }
    return Next::End;
}

bool LineFiller::finish(Line& out, bool last) {
    // The caller's line gives its storage back for the next one.
    out.boxes.clear();
    std::swap(out, m_line);
    out.last = last;
    m_line.width = m_line.ascent = m_line.descent = 0;
    m_line.last = false;
    m_room = m_width;
    m_pending_space = 0;
    ++m_given;
    return true;
}

bool LineFiller::next(Line& out) {
    Box box;
    for (Next kind; (kind = next_box(box)) != Next::End;) {
        m_broken = kind == Next::Break ? box.item : nullptr;
        if (kind == Next::Break) {
            // The break follows the last box; on an empty line it makes a line of its own.
            if (!m_line.boxes.empty()) {
                m_line.boxes.back().forced_break = true;
                return finish(out, true);
            }
            box.forced_break = true;
        }
        if (box.space) {
            m_line.boxes.push_back(std::move(box));
            m_pending_space += m_line.boxes.back().width;
        } else {
            if (!m_line.boxes.empty() && m_line.width + m_pending_space + box.width > m_room) {
                while (!m_line.boxes.empty() && m_line.boxes.back().space)
                    m_line.boxes.pop_back();
                m_ahead.push_front(std::move(box));
                return finish(out, false);
            }
            // A cluster that fits nowhere stays whole, alone on its line, and overflows it.
            if (m_line.boxes.empty() && box.width > m_room && box.glyphs.size() > 1) {
                std::vector<Box> pieces = split_wide(box, m_room);
                if (pieces.size() > 1) {
                    pieces.back().forced_break = box.forced_break;
                    m_ahead.insert(m_ahead.begin(), std::make_move_iterator(pieces.begin()),
                                   std::make_move_iterator(pieces.end()));
                    continue;
                }
            }
            m_line.width += m_pending_space + box.width;
            m_pending_space = 0;
            m_line.ascent = std::max(m_line.ascent, box.ascent);
            m_line.descent = std::max(m_line.descent, box.descent);
            m_line.boxes.push_back(std::move(box));
        }
        if (m_line.boxes.back().forced_break)
            return finish(out, true);
    }
    // A break at the paragraph's end still starts a line, empty, where the caret stands after it.
    if (m_broken && m_line.boxes.empty() && !m_done) {
        std::string_view end = std::string_view(m_broken->text).substr(m_broken->text.size());
        m_line.boxes.push_back(Box{m_broken, end});
        m_broken = nullptr;
    }
    if (m_done || (m_line.boxes.empty() && m_given > 0))
        return false;
    m_done = true;
    return finish(out, true);
}

std::vector<Line> fill_lines(const std::vector<Item>& items, float first_width, float width) {
    LineFiller filler(items, first_width, width);
    std::vector<Line> lines;
    for (Line line; filler.next(line);)
        lines.push_back(std::move(line));
    return lines;
}

} // namespace core::typeset
