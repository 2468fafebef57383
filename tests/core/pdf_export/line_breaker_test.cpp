#include "core/pdf_export/line_breaker.hpp"
#include "core/pdf_export/text_runs.hpp"

#include <gtest/gtest.h>

namespace core::pdf_export {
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
    auto lines = fill_lines(make_boxes(items), 100, 100);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(line_texts(lines), std::vector<std::string>{"W\xCC\x83"});
    EXPECT_GT(lines[0].width, 100);
}

TEST(LineBreaker, AWideWordIsCutBetweenClustersOnly) {
    std::vector<Item> items{text("a\xCC\x83W\xCC\x83W\xCC\x83 x", 200)};
    auto lines = fill_lines(make_boxes(items), 150, 150);
    auto texts = line_texts(lines);
    ASSERT_GE(texts.size(), 3u);
    for (std::size_t i = 0; i + 1 < texts.size(); ++i)
        EXPECT_EQ(texts[i].substr(texts[i].size() - 2), "\xCC\x83") << i;
    EXPECT_EQ(texts.back(), "x");
}

} // namespace
} // namespace core::pdf_export

namespace core::pdf_export {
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
} // namespace core::pdf_export
