/*
 * Checks the helpers that edit and build WordprocessingML elements: schema order, pruning, wrapper
 * heads, visible text, toggles, twips and annotation ids. Most tests parse a small literal, run a
 * helper on it and compare the serialized result, so the order of attributes and children counts
 * as much as their content. The last test instead compares paragraphs whose runs point into
 * separate image lists. No state is shared between tests.
 */
#include "core/docx/markup.hpp"

#include <gtest/gtest.h>

#include "core/package/xml.hpp"

namespace core::document::docx {
namespace {

// A parse error fails the running test, yet the caller still gets an empty element, so later
// checks run without touching a missing value. gtest evaluates the streamed message only on
// failure, when there is an error to ask for.
xml::Element parsed(std::string_view markup) {
    auto element = xml::parse(markup);
    EXPECT_TRUE(element) << element.error().text();
    return element ? std::move(*element) : xml::Element{};
}

std::string child_names(const xml::Element& element) {
    std::string out;
    for (const auto& node : element.children) {
        if (!out.empty())
            out += ' ';
        out += node.element() ? node.element()->name : "#text";
    }
    return out;
}

TEST(Markup, SortBySchemaUsesLocalNamesAndKeepsUnlistedLast) {
    auto rpr = parsed("<w:rPr><w:sz/><x:b/><vendor:ext/><w:color/><other/></w:rPr>");
    // Only the part after the colon is looked up, so x:b sorts as b. Neither ext nor other is
    // listed; they go last in the order they had.
    sort_by_schema(rpr.children, run_property_order);
    EXPECT_EQ(child_names(rpr), "x:b w:color w:sz vendor:ext other");
    auto sect = parsed("<s><footerReference n='1'/>text<headerReference/><footerReference n='2'/></s>");
    // The text node has no name to look up and ends behind all three references.
    sort_by_schema(sect.children, section_property_order);
    // Header and footer references are one choice of the schema: among themselves they keep their order.
    EXPECT_EQ(sect.to_xml(), "<s><footerReference n=\"1\"/><headerReference/><footerReference n=\"2\"/>text</s>");
    EXPECT_EQ(run_property_order.size(), 40u);
    EXPECT_EQ(paragraph_property_order.size(), 36u);
    EXPECT_EQ(cell_property_order.size(), 18u);
    EXPECT_EQ(section_property_order.size(), 22u);
}

TEST(Markup, PruningAndRemoval) {
    auto tcpr = parsed("<w:tcPr><w:tcW/>t<w:vAlign/></w:tcPr>");
    remove_children(tcpr.children, [](const xml::Element& e) { return e.is("tcW"); });
    EXPECT_EQ(tcpr.to_xml(), "<w:tcPr>t<w:vAlign/></w:tcPr>");
    auto ppr = parsed("<w:pPr><w:spacing/><w:spacing w:before='1'/><w:ind/></w:pPr>");
    // The w:ind is as empty as the first w:spacing but stays, because pruning is limited to the
    // given name.
    prune(ppr, "spacing");
    EXPECT_EQ(child_names(ppr), "w:spacing w:ind");
    auto ind = parsed("<w:ind w:firstLine='1' w:left='2' w:hanging='3'/>");
    remove_attrs(ind.attrs, {"firstLine", "hanging"});
    EXPECT_EQ(ind.to_xml(), "<w:ind w:left=\"2\"/>");
    // Widths come back in points: 2880 twips / 20 = 144. A gridCol without w:w still holds its
    // column with 0, while the foreign x adds no entry.
    EXPECT_EQ(grid_widths(parsed("<w:tblGrid><w:gridCol w:w='2880'/><x/><w:gridCol/></w:tblGrid>")),
              (std::vector<float>{144.0f, 0.0f}));
}

TEST(Markup, WrapperHeadsAndRunNatives) {
    auto sdt = parsed("<w:sdt><w:sdtPr><w:id/></w:sdtPr><w:sdtEndPr/><w:sdtContent><w:r/></w:sdtContent></w:sdt>");
    EXPECT_EQ(wrapper_head(sdt).to_xml(), "<w:sdt><w:sdtPr><w:id/></w:sdtPr><w:sdtEndPr/></w:sdt>");
    auto link = parsed("<w:hyperlink r:id='rId1'><w:r><w:t>x</w:t></w:r></w:hyperlink>");
    EXPECT_EQ(wrapper_head(link).to_xml(), "<w:hyperlink r:id=\"rId1\"/>");
    EXPECT_EQ(run_native({}, std::nullopt), std::nullopt);
    EXPECT_EQ(run_native({}, parsed("<w:rPr><w:lang/></w:rPr>"))->xml, "<w:r><w:rPr><w:lang/></w:rPr></w:r>");
    // Heads are listed outermost first: b is nested behind a's own aPr, and the empty run goes
    // into the innermost head.
    std::vector<xml::Element> heads{parsed("<a><aPr/></a>"), parsed("<b/>")};
    auto native = run_native(heads, std::nullopt);
    ASSERT_TRUE(native);
    EXPECT_EQ(native->xml, "<a><aPr/><b><w:r/></b></a>");
    EXPECT_EQ(native->format, DocFormat::Docx);
    EXPECT_EQ(native->text, "");
}

TEST(Markup, ContentChildrenLookThroughControls) {
    // Rows count whether they stand in the table, in sdtContent, in customXml or straight inside
    // an sdt, and they come in document order.
    auto table = parsed("<w:tbl><w:tr id='1'/><w:sdt><w:sdtPr/><w:sdtContent><w:tr id='2'/></w:sdtContent></w:sdt>"
                        "<w:customXml><w:tr id='3'/></w:customXml><w:sdt><w:tr id='4'/></w:sdt></w:tbl>");
    std::vector<std::string> ids;
    for (const auto* row : content_children(table, "tr"))
        ids.emplace_back(*row->attr("id"));
    EXPECT_EQ(ids, (std::vector<std::string>{"1", "2", "3", "4"}));
    // The names act as a set: tblPrEx is asked for first, but trPr stays ahead of it as in the
    // source.
    EXPECT_EQ(properties_only(parsed("<w:tr a='1'><w:trPr/><w:tc/><w:tblPrEx/></w:tr>"), {"tblPrEx", "trPr"}).to_xml(),
              "<w:tr a=\"1\"><w:trPr/><w:tblPrEx/></w:tr>");
}

TEST(Markup, VisibleText) {
    EXPECT_EQ(visible_text(parsed("<w:body><w:p><w:r><w:t>Hello</w:t><w:tab/><w:t>World</w:t></w:r></w:p></w:body>")),
              "Hello\tWorld");
    // Deleted text and field instructions are not visible. The paragraph boundary and the w:br
    // before B together give one newline, not two.
    EXPECT_EQ(visible_text(parsed("<w:body><w:p><w:r><w:t>A</w:t></w:r></w:p><w:p><w:r><w:delText>gone</w:delText>"
                                  "<w:instrText>PAGE</w:instrText><w:br/><w:t>B</w:t></w:r></w:p></w:body>")),
              "A\nB");
    EXPECT_EQ(visible_text(parsed("<w:tbl><w:tr><w:tc><w:p><w:r><w:t>a</w:t></w:r></w:p></w:tc><w:tc><w:p><w:r><w:t>b</w:t>"
                                  "</w:r></w:p></w:tc></w:tr></w:tbl>")),
              "a\nb");
}

TEST(Markup, ChildEntryAndToggles) {
    auto ppr = parsed("<w:pPr><w:jc/></w:pPr>");
    auto& spacing = child_entry(ppr, "spacing");
    spacing.set_attr("w:before", "1");
    // Comparing addresses proves that the second call finds the entry made by the first instead of
    // appending another.
    EXPECT_EQ(&child_entry(ppr, "spacing"), &*ppr.children.back().element());
    EXPECT_EQ(ppr.to_xml(), "<w:pPr><w:jc/><w:spacing w:before=\"1\"/></w:pPr>");

    auto off = parsed("<w:rPr><w:b w:val='0'/><w:i/></w:rPr>");
    // The entry that says off is replaced rather than edited, so the new w:b lands behind w:i.
    apply_toggle(off, {"b"}, true, wel("b"));
    EXPECT_EQ(off.to_xml(), "<w:rPr><w:i/><w:b/></w:rPr>");
    auto on = parsed("<w:rPr><w:b w:val='1'/></w:rPr>");
    // The run is bold already, so the explicit w:val="1" is left alone instead of being replaced
    // by the bare element.
    apply_toggle(on, {"b"}, true, wel("b"));
    EXPECT_EQ(on.to_xml(), "<w:rPr><w:b w:val=\"1\"/></w:rPr>");
    auto both = parsed("<w:rPr><w:b/><w:b w:val='0'/></w:rPr>");
    // Two entries that contradict each other end as the single one that says off.
    apply_toggle(both, {"b"}, false, wel("b"));
    EXPECT_EQ(both.to_xml(), "<w:rPr><w:b w:val=\"0\"/></w:rPr>");
}

TEST(Markup, SetTwipsWritesOnlyRealChanges) {
    auto ind = parsed("<w:ind w:left='720'/>");
    set_twips(ind, "left", 36.0f);
    EXPECT_EQ(ind.to_xml(), "<w:ind w:left=\"720\"/>");
    auto off_by_one = parsed("<w:ind w:left='721'/>");
    // 36 pt * 20 = 720 twips, one less than the stored 721, so the value is rewritten.
    set_twips(off_by_one, "left", 36.0f);
    EXPECT_EQ(off_by_one.to_xml(), "<w:ind w:left=\"720\"/>");
    auto missing = parsed("<w:ind/>");
    set_twips(missing, "left", 36.0f);
    EXPECT_EQ(missing.to_xml(), "<w:ind w:left=\"720\"/>");
    auto negative = parsed("<w:pgMar w:top='-1440'/>");
    // 72 pt is 1440 twips. The stored value has the same size and keeps its minus sign.
    set_twips(negative, "top", 72.0f);
    EXPECT_EQ(negative.to_xml(), "<w:pgMar w:top=\"-1440\"/>");
    auto tiny = parsed("<x/>");
    // 0.025 pt is half a twip and rounds away from zero, to 1 or -1. NaN becomes 0, and 1e30 is
    // clamped to the largest signed 64-bit value.
    set_twips(tiny, "a", 0.025f);
    set_twips(tiny, "b", -0.025f);
    set_twips(tiny, "c", std::numeric_limits<float>::quiet_NaN());
    set_twips(tiny, "d", 1e30f);
    EXPECT_EQ(tiny.to_xml(), "<x w:a=\"1\" w:b=\"-1\" w:c=\"0\" w:d=\"9223372036854775807\"/>");
}

TEST(Markup, Builders) {
    EXPECT_EQ(num_pr("4", 1).to_xml(), "<w:numPr><w:ilvl w:val=\"1\"/><w:numId w:val=\"4\"/></w:numPr>");
    EXPECT_EQ(text_run("a\tb", std::nullopt, "t").to_xml(),
              "<w:r><w:t>a</w:t><w:tab/><w:t>b</w:t></w:r>");
    // xml:space is written for blanks at either end; the double blank inside does not need it, as
    // the next check shows.
    EXPECT_EQ(text_run(" lead, in  side, trail ", std::nullopt, "t").to_xml(),
              "<w:r><w:t xml:space=\"preserve\"> lead, in  side, trail </w:t></w:r>");
    EXPECT_EQ(text_run("in  side", std::nullopt, "t").to_xml(), "<w:r><w:t>in  side</w:t></w:r>");
    EXPECT_EQ(text_run("\n", std::nullopt, "t").to_xml(), "<w:r><w:br/></w:r>");
    // The literal is split because b is a hex digit and would be read as part of the escape before
    // it. The character between the letters writes no element but still ends the first w:delText.
    EXPECT_EQ(text_run("a\xEF\xBF\xBC" "b", wel("rPr"), "delText").to_xml(),
              "<w:r><w:rPr/><w:delText>a</w:delText><w:delText>b</w:delText></w:r>");
    // A raw carriage return would be read back as a line feed, so it is written as a character
    // reference. It also counts as a blank at the end, hence xml:space.
    EXPECT_EQ(text_run("x\xC2\xAD" "y\r", std::nullopt, "t").to_xml(),
              "<w:r><w:t>x</w:t><w:softHyphen/><w:t xml:space=\"preserve\">y&#13;</w:t></w:r>");
    auto root = part_root("document");
    EXPECT_EQ(root.attrs.size(), 3u);
    EXPECT_EQ(root.attrs[0].name, "xmlns:w");
    EXPECT_TRUE(only_val(parsed("<w:u w:val='single'/>"), "single"));
    EXPECT_FALSE(only_val(parsed("<w:u w:val='single' w:color='1'/>"), "single"));
    EXPECT_TRUE(is_shading(parsed("<w:shd w:val='clear' w:color='auto' w:fill='FFFF00'/>"), {255, 255, 0}));
    // The fill is compared as text in upper case, so ffff00 is no match for {255, 255, 0}.
    EXPECT_FALSE(is_shading(parsed("<w:shd w:val='clear' w:color='auto' w:fill='ffff00'/>"), {255, 255, 0}));
    // Only numeric w:id values count, at any depth: 3 and 12 do; x, r:id 99 and the unprefixed 50
    // do not.
    EXPECT_EQ(max_annotation_id(parsed("<r w:id='3'><a w:id='12'><b w:id='x' r:id='99'/></a><c id='50'/></r>")), 12u);
    EXPECT_EQ(max_annotation_id(parsed("<r/>")), 0u);
}

TEST(Markup, SameParagraphsComparesPicturesByContent) {
    Image picture;
    picture.data = SharedBytes::copy_of(std::string_view("png bytes"));
    Image other = picture;
    other.data = SharedBytes::copy_of(std::string_view("other"));
    std::vector<Paragraph> a{Paragraph::plain("x")};
    a[0].runs.push_back(Run::image_atom(0));
    auto b = a;
    // plain("x") made run 0, so the picture is run 1. Its index now differs from the one in a, but
    // both lead to the same bytes.
    b[0].runs[1].image = 1;
    std::vector<Image> a_images{picture};
    std::vector<Image> b_images{other, picture};
    EXPECT_TRUE(same_paragraphs(a, a_images, b, b_images));
    // Now the indexes agree and the bytes differ, which must count as a change.
    b[0].runs[1].image = 0;
    EXPECT_FALSE(same_paragraphs(a, a_images, b, b_images));
    EXPECT_TRUE(same_paragraphs({}, {}, {}, {}));
    EXPECT_FALSE(same_paragraphs(a, a_images, {}, {}));
}

} // namespace
} // namespace core::document::docx
