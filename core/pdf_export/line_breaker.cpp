/*
 * Turns a paragraph into lines in two steps that the caller runs in order. make_boxes joins the
 * items' text, asks ICU for break offsets and shapes each word and each run of blanks into its own
 * box. fill_lines then moves the boxes into lines, cutting a word only when it is too wide for an
 * empty line. Boxes point at their item and view its text, so the items must stay unmoved and
 * unchanged as long as boxes or lines are in use.
 */
#include "core/pdf_export/line_breaker.hpp"

#include <algorithm>
#include <map>
#include <memory>

#include <unicode/brkiter.h>
#include <unicode/unistr.h>

namespace core::pdf_export {
namespace {

// Compares the whole text, so a break is recognised only as an item of its own.
bool is_forced_break(std::string_view text) { return text == "\n" || text == "\v" || text == "\xE2\x80\xA8"; }

// Byte offsets in `text` where a line may break (ICU's line rules, UAX #14).
std::vector<std::size_t> break_offsets(const std::string& text) {
    std::vector<std::size_t> out;
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> it(icu::BreakIterator::createLineInstance(icu::Locale::getRoot(), status));
    // Without offsets each text item stays one piece, which fill_lines can still cut by width.
    if (U_FAILURE(status))
        return out;
    icu::UnicodeString unicode = icu::UnicodeString::fromUTF8(text);
    it->setText(unicode);
    // Map UTF-16 offsets back to UTF-8 offsets.
    std::vector<std::size_t> utf8_at(static_cast<std::size_t>(unicode.length()) + 1, text.size());
    std::size_t byte = 0;
    for (int32_t i = 0; i < unicode.length();) {
        // Only the first unit of a surrogate pair is filled in. In "a😀b" the b is UTF-16 unit 3
        // and byte 5.
        utf8_at[static_cast<std::size_t>(i)] = byte;
        UChar32 c = unicode.char32At(i);
        int32_t units = U16_LENGTH(c);
        byte += c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
        i += units;
    }
    for (int32_t p = it->next(); p != icu::BreakIterator::DONE; p = it->next())
        out.push_back(utf8_at[static_cast<std::size_t>(p)]);
    return out;
}

// Expects a fresh box, because the advances are added to its width. A picture stands on the
// baseline with its whole height as ascent.
void measure(Box& box, const Item& item) {
    if (item.image >= 0 || (!item.face && item.text.empty())) {
        box.width = item.image_width;
        box.ascent = item.image_height;
        return;
    }
    box.glyphs = item.face->shape(box.text, item.size, item.level % 2 == 1);
    for (const auto& g : box.glyphs)
        box.width += g.advance;
    float scale = item.size / static_cast<float>(item.face->units_per_em());
    // A lowered item gives up ascent and gains descent: 8 above and 2 below with a shift of 2
    // become 6 and 4.
    box.ascent = std::max(0.0f, item.face->ascender() * scale - item.shift);
    box.descent = std::max(0.0f, -item.face->descender() * scale + item.shift);
}

// Splits "word   " into the word and its trailing white space.
void push_piece(std::vector<Box>& boxes, const Item& item, std::string_view piece) {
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
    // Keyed by byte offset in the box's text, so the map restores reading order and sums glyphs
    // that share a cluster.
    std::map<std::uint32_t, float> clusters; // start → advance, in reading order
    for (const auto& glyph : box.glyphs)
        clusters[glyph.cluster] += glyph.advance;
    std::vector<Box> out;
    const Item& item = *box.item;
    std::size_t start = 0;
    float used = 0;
    for (const auto& [cluster, advance] : clusters) {
        // The second condition keeps pieces from being empty, so a first cluster wider than the
        // line stays whole. With width 10 and four clusters of 4, the third would reach 12 and
        // starts a new piece.
        if (used + advance > width && cluster > start) {
            Box piece{&item, box.text.substr(start, cluster - start)};
            measure(piece, item);
            out.push_back(std::move(piece));
            start = cluster;
            used = 0;
        }
        used += advance;
    }
    // Holds the whole box when no cut was made; the caller tells this by the single piece.
    Box rest{&item, box.text.substr(start)};
    measure(rest, item);
    out.push_back(std::move(rest));
    return out;
}

} // namespace

std::vector<Box> make_boxes(const std::vector<Item>& items) {
    std::string all;
    std::vector<std::size_t> starts;
    for (const auto& item : items) {
        starts.push_back(all.size());
        // A picture takes the three bytes of U+FFFC, so ICU sees an object there and later offsets
        // stay right: "ab ", a picture and "cd" start at 0, 3 and 6.
        all += item.text.empty() ? std::string("\xEF\xBF\xBC") : item.text;
    }
    std::vector<std::size_t> breaks = break_offsets(all);
    std::vector<Box> boxes;
    for (std::size_t i = 0; i < items.size(); ++i) {
        const Item& item = items[i];
        if (item.text.empty()) {
            Box box{&item};
            measure(box, item);
            boxes.push_back(std::move(box));
            continue;
        }
        if (is_forced_break(item.text)) {
            // A break with nothing before it, or right after another break, gets an empty box to
            // carry it and so makes an empty line.
            if (boxes.empty() || boxes.back().forced_break) {
                Box empty{&item};
                boxes.push_back(std::move(empty));
            }
            boxes.back().forced_break = true;
            continue;
        }
        std::size_t begin = starts[i], end = begin + item.text.size(), at = begin;
        // Breaks are sorted: only those inside this item are visited.
        for (auto b = std::upper_bound(breaks.begin(), breaks.end(), at); b != breaks.end() && *b < end; ++b) {
            push_piece(boxes, item, std::string_view(item.text).substr(at - begin, *b - at));
            at = *b;
        }
        // Takes what follows the last inner break, which is why a break at the item's end is not
        // visited.
        push_piece(boxes, item, std::string_view(item.text).substr(at - begin));
    }
    return boxes;
}

std::vector<Line> fill_lines(std::vector<Box> boxes, float first_width, float width) {
    std::vector<Line> lines(1);
    float room = first_width;
    float pending_space = 0; // trailing spaces on the current line, counted once a word follows
    auto finish = [&](bool last) {
        Line& line = lines.back();
        line.last = last;
        // May move the lines in memory, so `line` must be fetched again after a call.
        lines.emplace_back();
        room = width;
        pending_space = 0;
    };
    for (std::size_t i = 0; i < boxes.size(); ++i) {
        Box& box = boxes[i];
        Line* line = &lines.back();
        // Blanks never start a new line; their width matters only once a word follows.
        if (box.space) {
            line->boxes.push_back(std::move(box));
            pending_space += line->boxes.back().width;
        } else {
            // With room 100, a width of 60, a pending space of 5 and a word of 40, the sum of 105
            // sends the word to the next line.
            if (!line->boxes.empty() && line->width + pending_space + box.width > room) {
                while (!line->boxes.empty() && line->boxes.back().space)
                    line->boxes.pop_back();
                finish(false);
                line = &lines.back();
            }
            // A cluster that fits nowhere stays whole, alone on its line, and overflows it.
            std::vector<Box> pieces;
            if (line->boxes.empty() && box.width > room && box.glyphs.size() > 1)
                pieces = split_wide(box, room);
            if (pieces.size() > 1) {
                // Read before the erase, since `box` refers to the element being removed. Only the
                // last piece may carry the break.
                bool forced = box.forced_break;
                pieces.back().forced_break = forced;
                boxes.erase(boxes.begin() + static_cast<std::ptrdiff_t>(i));
                boxes.insert(boxes.begin() + static_cast<std::ptrdiff_t>(i), pieces.begin(), pieces.end());
                // Makes the loop visit the first piece at the same index; at 0 the unsigned value
                // wraps and the increment brings it back.
                --i;
                continue;
            }
            line->width += pending_space + box.width;
            pending_space = 0;
            line->ascent = std::max(line->ascent, box.ascent);
            line->descent = std::max(line->descent, box.descent);
            line->boxes.push_back(std::move(box));
        }
        if (lines.back().boxes.size() && lines.back().boxes.back().forced_break)
            finish(true);
    }
    // A forced break at the very end has opened a line that nothing fills. Empty input keeps its
    // single empty line.
    if (lines.back().boxes.empty() && lines.size() > 1)
        lines.pop_back();
    lines.back().last = true;
    return lines;
}

} // namespace core::pdf_export
