/*
 * Prepares a paragraph's items for shaping and a line's boxes for display. `FaceFallback::split`
 * cuts an item where some clusters need another face, which `choose` finds while remembering
 * earlier answers. `split_by_level` cuts items where the bidi level changes, and `visual_order`
 * uses those levels to order a finished line's boxes from left to right. Both splitters keep the
 * text's order and move `at` along, so that each piece still points to its source characters.
 * Offsets are UTF-8 bytes while ICU counts UTF-16 units, so the two are walked in step.
 */
#include "core/typeset/text_runs.hpp"

#include <algorithm>
#include <memory>
#include <utility>

#include <fmt/format.h>
#include <unicode/brkiter.h>
#include <unicode/ubidi.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include "core/text/utf8.hpp"

namespace core::typeset {
namespace {

// Characters that draw nothing: a face lacking them still serves the cluster.
bool is_ignorable(char32_t c) {
    return c < 0x20 || c == 0xAD || c == 0x34F || (c >= 0x200B && c <= 0x200F) || (c >= 0x202A && c <= 0x202E) ||
           (c >= 0x2060 && c <= 0x206F) || (c >= 0xFE00 && c <= 0xFE0F) || c == 0xFEFF ||
           (c >= 0xE0000 && c <= 0xE0FFF);
}

// True for an empty string, so a cluster that draws nothing is covered by whichever face is asked
// first.
bool covers(const ShapingFace& face, const std::u32string& chars) {
    return std::all_of(chars.begin(), chars.end(), [&](char32_t c) { return is_ignorable(c) || face.has_glyph(c); });
}

// Whether the face draws every character of `text`; ASCII letters are asked once each.
bool covers_text(const ShapingFace& face, std::string_view text) {
    // The answers last for this call only; they spare repeated questions about common letters.
    std::uint8_t ascii[128] = {}; // 0 not asked, 1 drawn, 2 missing
    for (std::size_t pos = 0; pos < text.size();) {
        auto byte = static_cast<unsigned char>(text[pos]);
        if (byte < 0x80) {
            if (!ascii[byte])
                ascii[byte] = is_ignorable(byte) || face.has_glyph(byte) ? 1 : 2;
            if (ascii[byte] == 2)
                return false;
            ++pos;
            continue;
        }
        char32_t c = text::utf8::next(text, pos);
        if (!is_ignorable(c) && !face.has_glyph(c))
            return false;
    }
    return true;
}

std::u32string drawn_characters(std::string_view text) {
    std::u32string out;
    for (char32_t c : text::utf8::decode(text))
        if (!is_ignorable(c))
            out += c;
    return out;
}

// Byte ranges of the grapheme clusters of `text` (extended clusters, UAX #29).
std::vector<std::pair<std::size_t, std::size_t>> clusters_of(const std::string& text) {
    std::vector<std::pair<std::size_t, std::size_t>> out;
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> it(icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    icu::UnicodeString unicode = icu::UnicodeString::fromUTF8(text);
    // Without a break iterator the whole text counts as one cluster, so one face has to serve all
    // of it.
    if (U_FAILURE(status)) {
        out.emplace_back(0, text.size());
        return out;
    }
    it->setText(unicode);
    // UTF-16 boundaries back to UTF-8 offsets, walking both strings together.
    std::size_t byte = 0;
    // For "é😀", with é as one character, the boundaries are units 1 and 3. The walk reaches bytes
    // 2 and 6, giving the ranges [0, 2) and [2, 6).
    int32_t unit = 0;
    std::size_t start = 0;
    for (int32_t boundary = it->next(); boundary != icu::BreakIterator::DONE; boundary = it->next()) {
        while (unit < boundary && byte < text.size()) {
            UChar32 c = unicode.char32At(unit);
            unit += U16_LENGTH(c);
            std::size_t pos = byte;
            text::utf8::next(text, pos);
            byte = pos;
        }
        out.emplace_back(start, byte);
        start = byte;
    }
    // Bytes the walk did not reach still get a range, so no text is lost.
    if (start < text.size())
        out.emplace_back(start, text.size());
    return out;
}

bool has_right_to_left(std::string_view text) {
    for (std::size_t pos = 0; pos < text.size();) {
        if (static_cast<unsigned char>(text[pos]) < 0x80) {
            ++pos;
            continue;
        }
        char32_t c = text::utf8::next(text, pos);
        // No character below U+0590, where the Hebrew block starts, is a right-to-left letter, so
        // Latin, Greek and Cyrillic skip the property lookup.
        if (c >= 0x590) {
            auto direction = u_charDirection(static_cast<UChar32>(c));
            if (direction == U_RIGHT_TO_LEFT || direction == U_RIGHT_TO_LEFT_ARABIC)
                return true;
        }
    }
    return false;
}

} // namespace

FaceFallback::FaceFallback(const fonts::FontCatalog& catalog, Open open) : m_catalog(catalog), m_open(std::move(open)) {}

// Tries the cheapest sources first: the item's own face, the style's script faces, faces already
// used for this style, then the catalog and the Noto families. A face is taken only if it covers
// the whole cluster, so a base and its marks are not divided between faces. `item.face` must not
// be null.
std::shared_ptr<const ShapingFace> FaceFallback::choose(const Item& item, const std::u32string& chars, bool bold,
                                                        bool italic) {
    if (covers(*item.face, chars))
        return item.face;
    for (const auto& face : item.script_faces)
        if (covers(*face, chars))
            return face;
    // Fallback faces are shared between items whose family has the same generic kind, weight and
    // slant, not just the same family.
    std::string style = fmt::format("{}|{}|{}", static_cast<int>(fonts::guess_generic(item.face->face().family)), bold, italic);
    auto& used = m_used[style];
    for (const auto& face : used)
        if (covers(*face, chars))
            return face;
    std::string key = style + "|" + text::utf8::encode(chars);
    // An earlier search for these characters in this style found nothing, so it is not repeated;
    // the answer is the current item's own face.
    if (m_uncovered.contains(key))
        return item.face;
    auto generic = fonts::guess_generic(item.face->face().family);
    // Each question to fontconfig takes milliseconds: a text of thousands of
    // characters no face has must not ask thousands of times.
    constexpr std::size_t max_queries = 64;
    // The count runs over the life of this object, not per item. Once it is spent, the search goes
    // straight to the Noto families.
    if (m_queries++ < max_queries)
        if (auto found = m_catalog.covering(chars, generic, bold, italic)) {
            auto face = m_open(*found);
            // The opened face is checked again before it is kept, because `used` and the caller
            // rely on real coverage.
            if (covers(*face, chars)) {
                used.push_back(face);
                return face;
            }
        }
    for (const char* family : {"Noto Sans", "Noto Serif", "Noto Sans Mono"}) {
        auto face = m_open(m_catalog.face(family, bold, italic));
        if (covers(*face, chars)) {
            used.push_back(face);
            return face;
        }
    }
    // No face has it: the run's face draws .notdef, which extracts as U+FFFD.
    for (char32_t c : chars)
        if (!covers(*item.face, std::u32string(1, c)) && m_missing.find(c) == std::u32string::npos)
            m_missing += c;
    m_uncovered.insert(std::move(key));
    return item.face;
}

std::vector<Item> FaceFallback::split(std::vector<Item> items) {
    std::vector<Item> out;
    out.reserve(items.size());
    for (auto& item : items) {
        // Pictures, items without a face and fully covered texts pass through whole, which spares
        // ordinary text the cluster walk.
        if (item.text.empty() || !item.face || covers_text(*item.face, item.text)) {
            out.push_back(std::move(item));
            continue;
        }
        bool bold = item.face->face().bold;
        // A slant made by shearing counts as italic, so that a fallback face is sought in the same
        // style.
        bool italic = item.face->face().italic || item.face->face().synthetic_italic;
        // Pieces copy the item's style, not its whole text.
        const std::string text = std::exchange(item.text, {});
        std::shared_ptr<const ShapingFace> current;
        std::size_t run_start = 0;
        auto close_run = [&](std::size_t end) {
            if (end > run_start) {
                // The piece is copied before `item.at` moves on, so it keeps its own start while
                // `item` holds the start of the next piece. Pieces must therefore be closed in
                // text order.
                Item piece = item;
                piece.text = text.substr(run_start, end - run_start);
                item.at = advance_source(item.at, text, run_start, end);
                piece.face = current;
                // A script face belongs to the style and brings its own line heights; only a face
                // from outside the style gets `metrics_face`.
                bool named = current == item.face || std::ranges::find(item.script_faces, current) != item.script_faces.end();
                if (!named)
                    piece.metrics_face = item.metrics_face ? item.metrics_face : item.face;
                out.push_back(std::move(piece));
            }
            run_start = end;
        };
        // Take "aعb" where only the Arabic letter needs another face. The clusters are bytes [0,
        // 1), [1, 3) and [3, 4); each change of face closes the run before it, and the call after
        // the loop closes "b", giving three pieces.
        for (auto [begin, end] : clusters_of(text)) {
            std::u32string chars = drawn_characters(std::string_view(text).substr(begin, end - begin));
            // Clusters that draw nothing, and spaces, stay with the run around them.
            bool neutral = chars.empty() || (current && covers(*current, chars) &&
                                             std::all_of(chars.begin(), chars.end(), [](char32_t c) { return c == ' '; }));
            // A neutral cluster at the very start has no run to join, so it goes through `choose`
            // as well.
            auto face = neutral && current ? current : choose(item, chars, bold, italic);
            if (face != current) {
                close_run(begin);
                current = face;
            }
        }
        close_run(text.size());
    }
    return out;
}

// Levels are worked out over the joined paragraph, because the direction of a space or digit can
// depend on text in neighbouring items.
void split_by_level(std::vector<Item>& items) {
    if (std::none_of(items.begin(), items.end(), [](const Item& item) { return has_right_to_left(item.text); }))
        return;
    std::string all;
    // A picture stands in as U+FFFC, whose three bytes match the length of 3 used for it below;
    // the two must agree or later offsets shift.
    for (const auto& item : items)
        all += item.text.empty() ? std::string_view("\xEF\xBF\xBC") : std::string_view(item.text);
    icu::UnicodeString unicode = icu::UnicodeString::fromUTF8(all);
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<UBiDi, decltype(&ubidi_close)> bidi(ubidi_open(), &ubidi_close);
    // The first strongly directional character sets the paragraph's direction, left to right if
    // there is none. ICU keeps a pointer to the buffer, so `unicode` has to outlive `bidi`.
    ubidi_setPara(bidi.get(), unicode.getBuffer(), unicode.length(), UBIDI_DEFAULT_LTR, nullptr, &status);
    if (U_FAILURE(status))
        return;
    // The level of every byte of `all`.
    std::vector<std::uint8_t> levels(all.size(), 0);
    std::size_t byte = 0;
    for (int32_t unit = 0; unit < unicode.length() && byte < all.size();) {
        UBiDiLevel level = ubidi_getLevelAt(bidi.get(), unit);
        std::size_t pos = byte;
        text::utf8::next(all, pos);
        // All bytes of a character get the same level, so the cuts below cannot fall inside one.
        std::fill(levels.begin() + static_cast<std::ptrdiff_t>(byte), levels.begin() + static_cast<std::ptrdiff_t>(pos), level);
        byte = pos;
        unit += U16_LENGTH(unicode.char32At(unit));
    }
    std::vector<Item> out;
    std::size_t offset = 0;
    for (auto& item : items) {
        std::size_t length = item.text.empty() ? 3 : item.text.size();
        if (item.text.empty()) {
            item.level = levels[offset];
            out.push_back(std::move(item));
        } else {
            const std::string text = std::exchange(item.text, {});
            std::size_t start = 0;
            for (std::size_t i = 1; i <= length; ++i) {
                // Reaching the end always closes a piece. For "abc אבג" in one item, bytes 0 to 3
                // have level 0 and bytes 4 to 9 level 1, so pieces are closed at i = 4 and i = 10.
                if (i < length && levels[offset + i] == levels[offset + start])
                    continue;
                Item piece = item;
                piece.text = text.substr(start, i - start);
                piece.level = levels[offset + start];
                item.at = advance_source(item.at, text, start, i);
                out.push_back(std::move(piece));
                start = i;
            }
        }
        offset += length;
    }
    items = std::move(out);
}

// Entry i of the result is the index in `line.boxes` of the box shown i-th from the left.
std::vector<std::size_t> visual_order(const Line& line) {
    std::vector<std::size_t> order(line.boxes.size());
    std::vector<UBiDiLevel> levels;
    bool any = false;
    for (const auto& box : line.boxes) {
        levels.push_back(box.item->level);
        any = any || box.item->level > 0;
    }
    // With every level at 0, or no boxes, the order is the logical one and ICU is not asked.
    if (!any || levels.empty()) {
        for (std::size_t i = 0; i < order.size(); ++i)
            order[i] = i;
        return order;
    }
    std::vector<int32_t> map(levels.size());
    // Runs of higher levels are reversed as a block: levels 0, 1, 1, 0 give the order 0, 2, 1, 3.
    ubidi_reorderVisual(levels.data(), static_cast<int32_t>(levels.size()), map.data());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = static_cast<std::size_t>(map[i]);
    return order;
}

} // namespace core::typeset
