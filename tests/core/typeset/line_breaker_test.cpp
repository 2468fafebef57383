#include "core/typeset/line_breaker.hpp"
#include "core/typeset/text_runs.hpp"

#include <gtest/gtest.h>

namespace core::typeset {
namespace {

std::shared_ptr<const ShapingFace> sans() {
    static auto catalog = fonts::FontCatalog::builtin_only();
    static auto face = std::make_shared<const ShapingFace>(catalog.face(std::nullopt, false, false));
    return face;
}

Item text(std::string value, float size) {
    Item item;
    item.text = std::move(value);
    item.face = sans();
    item.size = size;
    return item;
}

std::vector<std::string> line_texts(const std::vector<Line>& lines) {
    std::vector<std::string> out;
    for (const auto& line : lines) {
        std::string joined;
        for (const auto& box : line.boxes)
            joined += box.text;
        out.push_back(joined);
    }
    return out;
}

TEST(LineBreaker, AClusterWiderThanTheLineStandsAloneOnIt) {
    // A base letter and a combining tilde form one cluster: it cannot be cut.
    std::vector<Item> items{text("W\xCC\x83", 600)};
    auto lines = fill_lines(items, 100, 100);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(line_texts(lines), std::vector<std::string>{"W\xCC\x83"});
    EXPECT_GT(lines[0].width, 100);
}

TEST(LineBreaker, AWideWordIsCutBetweenClustersOnly) {
    std::vector<Item> items{text("a\xCC\x83W\xCC\x83W\xCC\x83 x", 200)};
    auto lines = fill_lines(items, 150, 150);
    auto texts = line_texts(lines);
    ASSERT_GE(texts.size(), 3u);
    for (std::size_t i = 0; i + 1 < texts.size(); ++i)
        EXPECT_EQ(texts[i].substr(texts[i].size() - 2), "\xCC\x83") << i;
    EXPECT_EQ(texts.back(), "x");
}

} // namespace
} // namespace core::typeset

namespace core::typeset {
namespace {

// Hostile text: marks piled far past real text, and direction changing every word.
TEST(LineBreaker, PiledMarksAndManyDirectionRunsKeepEveryCharacter) {
    std::string piled = "a";
    for (int i = 0; i < 300; ++i)
        piled += "\xCC\x81";
    const auto& glyphs = sans()->shape(piled, 11);
    ASSERT_GE(glyphs.size(), 300u); // "a" and its first mark may compose into one glyph
    for (const auto& glyph : glyphs)
        EXPECT_LT(glyph.cluster, piled.size());

    std::string mixed;
    for (int i = 0; i < 200; ++i)
        mixed += i % 2 ? "word " : "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D ";
    std::vector<Item> items{text(mixed, 11)};
    split_by_level(items);
    std::string joined;
    for (const auto& item : items)
        joined += item.text;
    EXPECT_EQ(joined, mixed);
    EXPECT_GE(items.size(), 200u);
    EXPECT_EQ(items[0].level % 2, 1); // the paragraph starts right to left
}

} // namespace
} // namespace core::typeset

#include <random>
#include <set>

#include <unicode/brkiter.h>
#include <unicode/unistr.h>

namespace core::typeset {
namespace {

// ICU's own break offsets over the whole text, in UTF-8 bytes, without the text's end.
std::set<std::size_t> icu_breaks(const std::string& text) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> it(icu::BreakIterator::createLineInstance(icu::Locale::getRoot(), status));
    icu::UnicodeString unicode = icu::UnicodeString::fromUTF8(text);
    it->setText(unicode);
    std::vector<std::size_t> utf8_at(static_cast<std::size_t>(unicode.length()) + 1, text.size());
    std::size_t byte = 0;
    for (int32_t unit = 0; unit < unicode.length();) {
        UChar32 c = unicode.char32At(unit);
        utf8_at[static_cast<std::size_t>(unit)] = byte;
        byte += U8_LENGTH(c);
        unit += U16_LENGTH(c);
    }
    std::set<std::size_t> out;
    for (int32_t p = it->next(); p != icu::BreakIterator::DONE; p = it->next())
        if (utf8_at[static_cast<std::size_t>(p)] < text.size())
            out.insert(utf8_at[static_cast<std::size_t>(p)]);
    return out;
}

// Where the filler broke the paragraph: the start of every box but spaces, offsets in the items' joined text.
std::set<std::size_t> filler_breaks(const std::vector<Item>& items) {
    std::set<std::size_t> out;
    std::map<const Item*, std::size_t> starts;
    std::size_t at = 0;
    for (const auto& item : items) {
        starts[&item] = at;
        at += item.text.size();
    }
    for (const auto& line : fill_lines(items, 1e9f, 1e9f))
        for (const auto& box : line.boxes) {
            std::size_t offset = starts[box.item] + static_cast<std::size_t>(box.text.data() - box.item->text.data());
            if (!box.space && offset > 0)
                out.insert(offset);
        }
    return out;
}

// Paragraphs longer than the filler's window, in several runs: the boxes are
// cut exactly where ICU breaks the whole text, across every window's end.
TEST(LineBreaker, LongParagraphsBreakWhereUnicodeRulesSay) {
    std::mt19937 random(7);
    const std::vector<std::string> words{"lorem", "ipsum,", "dolor.", "(sit)", "amet-", "“quoted”", "don't",
                                         "1,234.56", "$5", "Ўзбекистон", "世界中文字", "e.g.", "a/b", "50%",
                                         "https://example.com/x?y=1", "W\xCC\x83", "...", "—", "!", "x\ty"};
    std::string mixed;
    while (mixed.size() < 300'000) {
        mixed += words[random() % words.size()];
        mixed += random() % 7 ? " " : random() % 2 ? "  " : "";
    }
    std::string plain;
    const std::string letters = "abcz019 .,  ";
    while (plain.size() < 200'000)
        plain += letters[random() % letters.size()];
    for (const std::string* whole : {&mixed, &plain}) {
        // Three runs, cut at arbitrary character boundaries.
        std::vector<Item> items;
        std::size_t first = whole->size() / 3, second = 2 * whole->size() / 3;
        while ((static_cast<unsigned char>((*whole)[first]) & 0xC0) == 0x80)
            ++first;
        while ((static_cast<unsigned char>((*whole)[second]) & 0xC0) == 0x80)
            ++second;
        items.push_back(text(whole->substr(0, first), 11));
        items.push_back(text(whole->substr(first, second - first), 12));
        items.push_back(text(whole->substr(second), 11));
        auto expected = icu_breaks(*whole);
        // Runs split words but never add a break.
        auto found = filler_breaks(items);
        found.erase(first);
        found.erase(second);
        expected.erase(first);
        expected.erase(second);
        EXPECT_EQ(found, expected) << (whole == &plain ? "plain" : "mixed");
    }
}

} // namespace
} // namespace core::typeset
