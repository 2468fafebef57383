/*
 * Checks the text-level tools for editing XML without parsing it into a tree: reading a name or
 * attribute from one tag, rebuilding a tag with changed attributes, and putting replacements into
 * a larger text by byte offset.
 */
#include <gtest/gtest.h>

#include "core/xlsx/xlsx.hpp"

namespace core::workbook {
namespace {

TEST(Tags, NamesAndRawValues) {
    EXPECT_EQ(*patch::tag_name("<x:c r=\"A1\"/>"), "x:c");
    EXPECT_EQ(*patch::tag_name("<row>"), "row");
    EXPECT_EQ(*patch::tag_text("<c r=\"A1\" s=\"1\"/>"), "c r=\"A1\" s=\"1\"");
    EXPECT_EQ(*patch::attribute_value("<row r=\"1\" spans=\"1:5\">", "spans"), "1:5");
    // Attribute names are compared whole, prefix included, so asking for "id" does not find
    // "r:id".
    EXPECT_EQ(*patch::attribute_value("<sheet r:id=\"rId1\"/>", "id"), std::nullopt);
    EXPECT_EQ(*patch::attribute_value("<a v=\"x &amp; y\"/>", "v"), "x &amp; y");
    // The byte FF never occurs in UTF-8. The tag is refused even though its name stands before the
    // bad byte.
    auto bad = patch::tag_name("<c r=\"\xFF\"/>");
    ASSERT_FALSE(bad);
    EXPECT_EQ(bad.error().as_text()->rfind("malformed workbook xml: ", 0), 0u);
    EXPECT_FALSE(patch::rebuild_tag("<c r=\"\xC3\"/>", {}, patch::TagForm::Empty));
}

TEST(Tags, RebuildSetsRemovesAndAppends) {
    using patch::TagForm;
    struct Case {
        std::string_view tag;
        patch::AttributeEdits edits;
        TagForm form;
        std::string_view expected;
    };
    // A value sets an attribute, an empty option removes it, and names not yet present are
    // appended in the order given. A repeated attribute is changed at each place, and white space
    // between attributes becomes one space.
    const Case cases[] = {
        {"<row r=\"2\" spans=\"1:3\">", {{"spans", "1:5"}, {"ht", "20"}, {"customHeight", "1"}}, TagForm::Open,
         "<row r=\"2\" spans=\"1:5\" ht=\"20\" customHeight=\"1\">"},
        {"<row r=\"2\" spans=\"1:3\">", {{"spans", std::nullopt}}, TagForm::Open, "<row r=\"2\">"},
        {"<row r=\"2\">", {}, TagForm::Empty, "<row r=\"2\"/>"},
        {"<a x='say \"hi\"' y=\"1\"/>", {}, TagForm::Empty, "<a x=\"say &quot;hi&quot;\" y=\"1\"/>"},
        {"<a s=\"1\" s=\"2\"/>", {{"s", "3"}}, TagForm::Empty, "<a s=\"3\" s=\"3\"/>"},
        {"<a x:r=\"1\" r=\"2\"/>", {{"r", "5"}}, TagForm::Empty, "<a x:r=\"1\" r=\"5\"/>"},
        {"<a\n  b=\"1\"\n/>", {{"c", "2"}}, TagForm::Open, "<a b=\"1\" c=\"2\">"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(*patch::rebuild_tag(c.tag, c.edits, c.form), c.expected) << c.tag;
}

TEST(Tags, SpliceOrdersAndDropsOverlaps) {
    using patch::Replacement;
    EXPECT_EQ(patch::splice("abcdef", {}), "abcdef");
    // Replacements are ordered by start offset, and an insertion at 2 goes before the replacement
    // that starts at 2, although it is listed second.
    EXPECT_EQ(patch::splice("abcdef", {{2, 4, "X"}, {2, 2, "i"}}), "abiXef");
    // The second range starts at 2, inside the first one's 1 to 4, so it is dropped whole and "ef"
    // survives.
    EXPECT_EQ(patch::splice("abcdef", {{1, 4, "X"}, {2, 5, "Y"}}), "aXef");
    EXPECT_EQ(patch::splice("abcdef", {{5, 6, "F"}, {0, 1, "A"}, {6, 6, "!"}}), "AbcdeF!");
    EXPECT_EQ(patch::splice("abc", {{1, 1, "1"}, {1, 1, "2"}}), "a12bc");
}

} // namespace
} // namespace core::workbook
