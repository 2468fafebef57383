// Writing into a source: names that skip what the source uses, styles and
// skeletons it already has, lists, notes, comments and bands it carries.
#include <gtest/gtest.h>

#include "core/odt/writer.hpp"
#include "core/package/xml.hpp"
#include "tests/core/odt/odt_fixture.hpp"

namespace core::document::odt {
namespace {

using odt_fixture::flat;
using odt_fixture::paragraph_at;

Document reread(std::string_view bytes) { return odt_fixture::read(bytes).value(); }
std::string written(const Document& document) { return odt_fixture::text_of(write(document).value()); }
bool contains(std::string_view haystack, std::string_view needle) { return haystack.find(needle) != std::string_view::npos; }

// The writer takes the lowest free number for a new name, which may lie between names the source
// uses, and looks for an equal style before it makes one.
TEST(OdtWriteReuse, GeneratedNamesSkipTheSourceAndEqualStylesAreShared) {
    auto source = flat({.body = R"(<text:p text:style-name="RvP1">a</text:p><text:p text:style-name="RvP3">b</text:p><text:p><draw:frame draw:name="RvImage1"/></text:p>)",
                        .automatic = R"(<style:style style:name="RvP1" style:family="paragraph" style:parent-style-name="Standard"><style:paragraph-properties fo:text-align="center"/></style:style>)"
                                     R"(<style:style style:name="RvP3" style:family="paragraph" style:parent-style-name="Standard"><style:paragraph-properties fo:text-align="end"/></style:style>)"
                                     R"(<style:style style:name="P7" style:family="paragraph" style:parent-style-name="Standard"><style:paragraph-properties fo:text-align="justify"/></style:style>)"});
    auto document = reread(source);
    auto add = [&](Align align, float before) {
        auto paragraph = Paragraph::plain("new");
        paragraph.format.align = align;
        // Zero leaves space_before unset rather than set to 0, so that the justified paragraph has
        // just the properties of P7.
        if (before)
            paragraph.format.space_before = before;
        document.blocks.emplace_back(paragraph);
    };
    add(Align::Justify, 0);  // P7 says exactly this
    // RvP1 is centred too but has no space before, so this paragraph can't share it and needs a
    // style of its own.
    add(Align::Center, 6);
    add(Align::Right, 6);
    // The length is given because the literal holds zero bytes; without it the string would end at
    // the first one.
    const std::string pixel("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\0\0\x02\0\0\0\x01\x08\x02\0\0\0", 24);
    document.images.push_back(Image::from_data(SharedBytes::copy_of(std::string_view(pixel)), "png"));
    Paragraph picture;
    picture.runs.push_back(document::Run::image_atom(document.images.size() - 1));
    document.blocks.emplace_back(picture);
    auto out = written(document);
    EXPECT_TRUE(contains(out, R"(<text:p text:style-name="RvP1">a</text:p><text:p text:style-name="RvP3">b</text:p>)"));
    // New names follow block order: the centred paragraph takes RvP2, the gap between the two
    // source names, and the right-aligned one skips RvP3 and takes RvP4.
    EXPECT_TRUE(contains(out, R"(<text:p text:style-name="P7">new</text:p><text:p text:style-name="RvP2">new</text:p><text:p text:style-name="RvP4">new</text:p>)"));
    EXPECT_TRUE(contains(out, R"(draw:name="RvImage2")"));
    EXPECT_EQ(out.find(R"(<style:style style:name="P7")"), out.rfind(R"(<style:style style:name="P7")"));
}

// ensure_child is given the siblings that have to follow the element, as names without a prefix,
// and returns the child whether it was found or inserted.
TEST(OdtWriteReuse, ContainersGoWhereTheSchemaWantsThem) {
    auto root = xml::parse("<r><office:font-face-decls/><office:styles/><office:master-styles/><office:body/></r>").value();
    static constexpr std::string_view automatic_before[] = {"master-styles", "body"};
    ensure_child(root, "office:automatic-styles", automatic_before);
    EXPECT_EQ(root.to_xml(), "<r><office:font-face-decls/><office:styles/><office:automatic-styles/><office:master-styles/><office:body/></r>");
    // Here master-styles stands before automatic-styles, against the order of the list. The new
    // element goes in front of the first listed sibling met in the tree, so before master-styles,
    // and not in front of the one named first in the list.
    auto bare = xml::parse("<r><office:master-styles/><office:automatic-styles/><office:body/></r>").value();
    static constexpr std::string_view fonts_before[] = {"styles", "automatic-styles", "master-styles", "body"};
    ensure_child(bare, "office:font-face-decls", fonts_before);
    EXPECT_EQ(bare.to_xml(), "<r><office:font-face-decls/><office:master-styles/><office:automatic-styles/><office:body/></r>");
    // The prefix differs but the local name matches, so the existing element is returned.
    // Comparing addresses shows that it is the tree's own first child; an added one would have
    // gone in second, just before master-styles.
    EXPECT_EQ(&ensure_child(bare, "x:font-face-decls", fonts_before), &*bare.elements().begin());
}

TEST(OdtWriteReuse, RoleDefinitions) {
    auto level3 = role_definition("Heading_20_3", Role::heading(3)).to_xml();
    EXPECT_TRUE(contains(level3, R"(style:display-name="Heading 3")"));
    EXPECT_TRUE(contains(level3, R"(style:default-outline-level="3")"));
    EXPECT_TRUE(contains(level3, R"(fo:font-size="101%")"));
    // Built field by field to get level 5. The display name stops at Heading 3 while the outline
    // level stays 5, so the two numbers can differ.
    Role deep{Role::Kind::Heading, 5};
    auto level5 = role_definition("H5", deep).to_xml();
    EXPECT_TRUE(contains(level5, R"(style:display-name="Heading 3")"));
    EXPECT_TRUE(contains(level5, R"(style:default-outline-level="5")"));
    EXPECT_TRUE(contains(role_definition("Preformatted_20_Text", Role::code()).to_xml(), R"(fo:font-family="'Liberation Mono'")"));
}

// A list's head, its id and style name, comes from the source while the items still fit it and is
// generated once they don't. The second source list already bears a generated name, which gives
// the writer a definition to reuse.
TEST(OdtWriteReuse, ListsKeepOrRebuildTheirHeads) {
    auto source = flat({.body = R"(<text:list xml:id="list1" text:style-name="L1"><text:list-item><text:p>a</text:p></text:list-item><text:list-item><text:p>b</text:p></text:list-item></text:list>)"
                                R"(<text:list text:style-name="RvLBBBBBBBBBB"><text:list-item><text:p>generated</text:p></text:list-item></text:list>)",
                        .automatic = R"(<text:list-style style:name="L1"><text:list-level-style-number text:level="1"/></text:list-style>)"
                                     R"(<text:list-style style:name="RvLBBBBBBBBBB"><text:list-level-style-bullet text:level="1"/></text:list-style>)"});
    auto document = reread(source);
    EXPECT_FALSE(paragraph_at(document, 2).native);  // a generated head is dropped on reading
    Table table = Table::grid(1, 1);
    // The table lands between items a and b, and a list can't run across it, so the writer has to
    // close list1 and open another list.
    document.blocks.insert(document.blocks.begin() + 1, table);
    auto out = written(document);
    EXPECT_TRUE(contains(out, R"(<text:list xml:id="list1" text:style-name="L1"><text:list-item><text:p>a</text:p></text:list-item></text:list><table:table)"));
    // An xml:id has to be unique, so the second half drops it and points back with continue-list,
    // which lets b go on as number 2.
    EXPECT_TRUE(contains(out, R"(<text:list text:style-name="L1" text:continue-list="list1"><text:list-item><text:p>b</text:p>)"));
    EXPECT_EQ(out.find(R"(<text:list-style style:name="RvLBBBBBBBBBB">)"), out.rfind(R"(<text:list-style style:name="RvLBBBBBBBBBB">)"));
    auto& switched = std::get<Paragraph>(document.blocks[0]);
    // L1 numbers its items, so once a is a bullet the source head no longer fits. The writer drops
    // the id and uses the generated bullet style, which the source already defines.
    switched.format.list->kind = ListKind::Bullet;
    out = written(document);
    EXPECT_TRUE(contains(out, R"(<text:list text:style-name="RvLBBBBBBBBBB"><text:list-item><text:p>a</text:p>)"));

    auto item = [](std::uint8_t level) {
        auto paragraph = Paragraph::plain("x" + std::to_string(level));
        paragraph.format.list = ListItem{ListKind::Numbered, level};
        return paragraph;
    };
    auto nested = test_support::entry_data(written(Document::from_paragraphs({item(1), item(0), item(12)})), "content.xml");
    // x1 is at level 1 with no item above it, so an outer item is opened that holds just the
    // nested list; x0 then becomes the second outer item.
    EXPECT_TRUE(contains(nested, R"(<text:list-item><text:list><text:list-item><text:p>x1</text:p></text:list-item></text:list></text:list-item><text:list-item><text:p>x0</text:p>)"));
    // The name has one letter for each of ten levels. Levels 0 and 1 are numbered, 2 to 8 are
    // unused and get B, and level 12 is held to the last one, level 9: two N, seven B, one N.
    EXPECT_TRUE(contains(nested, R"(<text:list text:style-name="RvLNNBBBBBBBN">)"));
}

// A text:list-header paragraph belongs to the list but has no number, so the model gives it no
// list item. The writer still has to put it back inside the list instead of ending the list there,
// both at the top and one level down.
TEST(OdtWriteReuse, AListHeaderStaysInItsList) {
    const std::string list = R"(<text:list text:style-name="L1"><text:list-header><text:p>Indented text in a list.</text:p></text:list-header>)"
                             R"(<text:list-item><text:p>one</text:p><text:list><text:list-header><text:p>deeper</text:p></text:list-header></text:list></text:list-item></text:list>)";
    auto source = flat({.body = list + "<text:p>after</text:p>",
                        .automatic = R"(<text:list-style style:name="L1"><text:list-level-style-number text:level="1"/><text:list-level-style-number text:level="2"/></text:list-style>)"});
    auto document = reread(source);
    EXPECT_FALSE(paragraph_at(document, 0).format.list);  // no number
    auto out = written(document);
    EXPECT_TRUE(contains(out, list + "<text:p>after</text:p>")) << out;
}

TEST(OdtWriteReuse, NotesCommentsAndFieldsFromTheSource) {
    auto source = flat({.body = R"(<text:p>)"
        R"(<text:note text:id="e1" text:note-class="footnote"><text:note-citation text:label="*">*</text:note-citation><text:note-body><text:p>one</text:p></text:note-body></text:note>)"
        R"(<text:note text:id="e1" text:note-class="footnote"><text:note-citation>2</text:note-citation><text:note-body><text:p>two</text:p></text:note-body></text:note>)"
        R"(<office:annotation office:name="c"><dc:creator>Ann</dc:creator><dc:date>2020-01-01T00:00:00</dc:date><text:p>kept <text:span>markup</text:span></text:p></office:annotation>)"
        R"(<text:page-number text:select-page="current" style:num-format="i">iv</text:page-number></text:p>)"});
    auto document = reread(source);
    auto out = written(document);
    EXPECT_TRUE(contains(out, R"(<text:note text:id="e1" text:note-class="footnote"><text:note-citation text:label="*">*</text:note-citation>)"));
    // The first note has taken e1, and ids must be unique, so the second gets a generated one; its
    // citation stays as it was.
    EXPECT_TRUE(contains(out, R"(<text:note text:id="ftn1" text:note-class="footnote"><text:note-citation>2</text:note-citation>)"));
    // The model's comment text is plain, but while it is unchanged the source's own markup is
    // written, span included.
    EXPECT_TRUE(contains(out, R"(<text:p>kept <text:span>markup</text:span></text:p>)"));
    EXPECT_TRUE(contains(out, R"(style:num-format="i">iv</text:page-number>)"));
    // A changed text no longer matches the source markup, so the body is rebuilt from the string.
    // The newline splits "edited\n" into two paragraphs, the last one empty, and the cleared date
    // leaves out dc:date. The name c stays.
    document.comments[0].text = "edited\n";
    document.comments[0].date.reset();
    out = written(document);
    EXPECT_TRUE(contains(out, R"(<office:annotation office:name="c"><dc:creator>Ann</dc:creator><text:p>edited</text:p><text:p/></office:annotation>)"));
}

// A reader collapses white space across an empty element, so a plain space after the mark would
// merge with the one after "with" and vanish. It has to be written as text:s.
TEST(OdtWriteReuse, ASpaceAfterAChangeMarkStays) {
    auto source = flat({.body = R"(<text:tracked-changes><text:changed-region text:id="ct1"><text:deletion><office:change-info><dc:creator>A</dc:creator>)"
                                R"(<dc:date>2020-01-01T00:00:00</dc:date></office:change-info><text:p>deleted</text:p></text:deletion></text:changed-region></text:tracked-changes>)"
                                R"(<text:p>Text with <text:change text:change-id="ct1"/><text:s/>and more.</text:p>)"});
    auto once = written(reread(source));
    EXPECT_TRUE(contains(once, R"(<text:p>Text with <text:change text:change-id="ct1"/><text:s/>and more.</text:p>)")) << once;
    EXPECT_EQ(written(reread(once)), once);
}

// The number a footer's page field shows survives, and a second save keeps the styles part.
TEST(OdtWriteReuse, AnUneditedSaveKeepsTheStylesPart) {
    auto source = odt_fixture::zipped({.body = R"(<text:p text:style-name="Standard">body</text:p>)",
                                       .styles = R"(<style:style style:name="Standard" style:family="paragraph"/>)",
                                       .masters = R"(<style:master-page style:name="Standard"><style:footer><text:p>)"
                                                  R"(<text:page-number text:select-page="current">1</text:page-number></text:p></style:footer></style:master-page>)"});
    auto once = written(reread(source));
    auto styles = test_support::entry_data(once, "styles.xml");
    EXPECT_TRUE(contains(styles, R"(<style:footer><text:p><text:page-number text:select-page="current">1</text:page-number></text:p></style:footer>)")) << styles;
    // The second save is held against the first, not against the source, so this tests that
    // repeated saves settle.
    EXPECT_EQ(test_support::entry_data(written(reread(once)), "styles.xml"), styles);
}

TEST(OdtWriteReuse, BlocksTablesAndBands) {
    Document document;
    // Markup native to another format can't go into ODT, so the block's text is written instead:
    // "a\n\nb" gives three paragraphs, the middle one empty.
    document.blocks.emplace_back(Native{"<w:p/>", "a\n\nb", DocFormat::Docx});
    document.blocks.emplace_back(Table{});
    auto out = odt_fixture::text_of(write(document).value());
    auto content = test_support::entry_data(out, "content.xml");
    EXPECT_TRUE(contains(content, R"(<text:p>a</text:p><text:p/><text:p>b</text:p><table:table table:name="RvTable1"><table:table-column/></table:table>)"));

    auto source = flat({.body = R"(<table:table table:name="T"><table:table-column table:style-name="C1" table:number-columns-repeated="2"/><table:table-row><table:table-cell table:number-columns-spanned="2"><text:p>x</text:p></table:table-cell><table:covered-table-cell/></table:table-row></table:table>)",
                        .automatic = R"(<style:style style:name="C1" style:family="table-column"><style:table-column-properties style:column-width="1in"/></style:style>)"
                                     R"(<style:page-layout style:name="pm1"><style:page-layout-properties/></style:page-layout>)",
                        .masters = R"(<style:master-page style:name="Standard" style:page-layout-name="pm1"><style:footer><text:p>f</text:p></style:footer><style:footer-first style:display="false"><text:p>hidden</text:p></style:footer-first></style:master-page>)"});
    auto read_back = reread(source);
    auto same = written(read_back);
    EXPECT_TRUE(contains(same, R"(<table:table table:name="T"><table:table-column table:style-name="C1" table:number-columns-repeated="2"/><table:table-row><table:table-cell table:number-columns-spanned="2"><text:p>x</text:p></table:table-cell><table:covered-table-cell/></table:table-row></table:table>)"));
    auto& table = std::get<Table>(read_back.blocks[0]);
    // Narrowing the span to 1 frees the second column and the added cell fills it, so the row is
    // still two columns wide. It must then be written with two real cells and no covered one.
    table.rows[0].cells[0].span = 1;
    table.rows[0].cells.push_back(Cell::empty());
    read_back.section.bands.footer.clear();
    read_back.section.first = HeaderFooter{{Paragraph::plain("first head")}, {}};
    auto changed = written(read_back);
    EXPECT_TRUE(contains(changed, R"(<table:table-row><table:table-cell><text:p>x</text:p></table:table-cell><table:table-cell table:style-name="RvCell1")"));
    EXPECT_FALSE(contains(changed, "<style:footer>"));
    // The empty first-page footer is still written, as an element with its display off, and the
    // source's hidden text is gone from it.
    EXPECT_TRUE(contains(changed, R"(<style:header-first><text:p>first head</text:p></style:header-first><style:footer-first style:display="false"/>)"));
}

} // namespace
} // namespace core::document::odt
