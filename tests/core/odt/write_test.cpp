/*
 * Builds small documents in memory, writes them as ODT and checks the XML that comes out, in many
 * tests by reading the result back as well. Expected markup is searched as plain text in a part
 * taken from the package, so attribute order counts. A document without a source gets a fresh
 * package; one with readable ODT bytes in source and Odt as origin is written into those bytes,
 * and stays zipped or flat as they are. Generated names such as RvP1 are numbered as they are
 * first needed, so the expected strings depend on block order.
 */
#include <gtest/gtest.h>

#include "core/package/xml.hpp"
#include "tests/core/odt/odt_fixture.hpp"
#include "tests/support/outline_headings.hpp"

namespace core::document::odt {
namespace {

using odt_fixture::flat;
using odt_fixture::paragraph_at;
using odt_fixture::plain;
using odt_fixture::text_of;

std::string written(const Document& document) { return text_of(write(document).value()); }

// Needs a zipped package: output from a flat source is one XML text and is searched whole.
std::string content_of(const std::string& zip) { return test_support::entry_data(zip, "content.xml"); }
std::string styles_of(const std::string& zip) { return test_support::entry_data(zip, "styles.xml"); }

Document reread(const std::string& bytes) { return odt_fixture::read(bytes).value(); }

bool contains(std::string_view haystack, std::string_view needle) { return haystack.find(needle) != std::string_view::npos; }

Paragraph styled(std::string text, auto&& change) {
    auto paragraph = Paragraph::plain(text);
    change(paragraph);
    return paragraph;
}

TEST(OdtWrite, FreshPackageShape) {
    auto zip = written(Document{});
    auto entries = test_support::stored_entries(zip);
    ASSERT_EQ(entries.size(), 4u);
    // ODF wants the mimetype first and uncompressed, method 0, so that a program can tell the type
    // from the first bytes of the file.
    EXPECT_EQ(entries[0].name, "mimetype");
    EXPECT_EQ(entries[0].method, 0);
    EXPECT_EQ(entries[0].data, "application/vnd.oasis.opendocument.text");
    EXPECT_EQ(entries[1].name, "content.xml");
    EXPECT_EQ(entries[2].name, "styles.xml");
    EXPECT_EQ(entries[3].name, "META-INF/manifest.xml");
    EXPECT_TRUE(contains(entries[1].data, "<office:text/>"));
    EXPECT_TRUE(contains(entries[2].data, R"(<style:master-page style:name="Standard" style:page-layout-name="RvPage"/>)"));
    // Six '<' in all: one for the declaration, two for the root's start and end tags and three for
    // the entries; less 2 that gives 4.
    EXPECT_EQ(std::ranges::count(entries[3].data, '<') - 2, 4);  // declaration, root and three entries
    EXPECT_FALSE(contains(entries[2].data, "font-face-decls"));
    EXPECT_EQ(reread(zip).blocks.size(), 0u);
}

TEST(OdtWrite, ParagraphStylesAreGeneratedOnceAndRolesDefined) {
    auto document = Document::from_paragraphs({
        styled("a", [](auto& p) { p.format.line_spacing = 1.15f; }),
        styled("b", [](auto& p) { p.format.line_spacing = 1.15f; }),
        styled("t", [](auto& p) { p.format.role = Role::title(); }),
        styled("h", [](auto& p) { p.format.role = Role::heading(2); }),
        Paragraph::plain("plain"),
    });
    auto zip = written(document);
    auto content = content_of(zip);
    EXPECT_TRUE(contains(content, R"(<style:style style:name="RvP1" style:family="paragraph" style:parent-style-name="Standard"><style:paragraph-properties fo:line-height="115%"/></style:style>)"));
    // Names go by first need: a and b have equal formats and share RvP1, the title and the heading
    // follow, and the plain paragraph needs no style. That makes three, hence no RvP4.
    EXPECT_FALSE(contains(content, "RvP4"));
    EXPECT_TRUE(contains(content, R"(<text:p text:style-name="RvP1">a</text:p><text:p text:style-name="RvP1">b</text:p>)"));
    EXPECT_TRUE(contains(content, R"(<text:h text:style-name="RvP3" text:outline-level="2">h</text:h><text:p>plain</text:p>)"));
    auto styles = styles_of(zip);
    EXPECT_TRUE(contains(styles, R"(style:name="Heading_20_2" style:display-name="Heading 2")"));
    EXPECT_TRUE(contains(styles, R"(style:name="Title" style:display-name="Title")"));
    auto back = reread(zip);
    for (std::size_t i = 0; i < document.blocks.size(); ++i)
        EXPECT_EQ(paragraph_at(back, i).format, paragraph_at(document, i).format) << i;
}

TEST(OdtWrite, RunsSpansLinksAndWhiteSpace) {
    Paragraph paragraph;
    RunStyle bold;
    bold.bold = true;
    RunStyle link;
    link.link = Symbol("http://example.com/");
    // It has the same link as the run before it, so both go into one text:a. The link is not part
    // of the text style, so this run shares RvT1 with the bold run outside the link.
    RunStyle linked_bold = link;
    linked_bold.bold = true;
    RunStyle font;
    font.font = Symbol("DejaVu Sans");
    using document::Run;
    paragraph.runs = {Run::plain("   three"), Run::plain(" x  y", bold), Run::plain("l1", link), Run::plain("l2", linked_bold),
                      Run::plain("f", font), Run::plain("t\tn\nl\u2028e\xEF\xBF\xBC\r")};
    auto zip = written(Document::from_paragraphs({paragraph}));
    auto content = content_of(zip);
    // Readers collapse white space. Spaces that open a paragraph would vanish, so all three become
    // text:s. Further in, the first space of a group can stay literal and the rest need text:s: "
    // x  y" gives a space, x, a space and one text:s. Its own leading space stays literal because
    // it follows "three" and does not open the paragraph.
    EXPECT_TRUE(contains(content, R"(<text:p><text:s text:c="3"/>three<text:span text:style-name="RvT1"> x <text:s/>y</text:span>)"));
    EXPECT_TRUE(contains(content, R"(<text:a xlink:type="simple" xlink:href="http://example.com/">l1<text:span text:style-name="RvT1">l2</text:span></text:a>)"));
    EXPECT_TRUE(contains(content, R"(<style:font-face style:name="DejaVu Sans" svg:font-family="'DejaVu Sans'"/>)"));
    // Both "\n" and U+2028 become a line break. The object replacement character has no object
    // here and is left out. The carriage return is written as a character reference, since an XML
    // parser would turn a bare one into a newline.
    EXPECT_TRUE(contains(content, "t<text:tab/>n<text:line-break/>l<text:line-break/>e&#13;</text:p>"));
    auto back = reread(zip);
    // A carriage return is white space to a reader.
    EXPECT_EQ(plain(paragraph_at(back, 0)), "   three x  yl1l2ft\tn\u2028l\u2028e ");
}

// A generated list style's name spells the kind of its ten levels, level 0 first, with B for
// levels the list doesn't use. Lists of the same kinds thus arrive at the same name, wherever they
// stand.
TEST(OdtWrite, ListsGetGeneratedStylesPerPart) {
    auto item = [](std::string text, ListKind kind, std::uint8_t level) {
        auto paragraph = Paragraph::plain(text);
        paragraph.format.list = ListItem{kind, level};
        return paragraph;
    };
    Document document = Document::from_paragraphs({item("b", ListKind::Bullet, 0), item("n", ListKind::Numbered, 0),
                                                   item("deep", ListKind::Numbered, 1), Paragraph::plain("gap"),
                                                   item("b2", ListKind::Bullet, 0)});
    document.section.bands.header = {item("header bullet", ListKind::Bullet, 0)};
    auto zip = written(document);
    auto content = content_of(zip);
    EXPECT_TRUE(contains(content, R"(<text:list text:style-name="RvLBBBBBBBBBB"><text:list-item><text:p>b</text:p></text:list-item></text:list>)"));
    // n and deep number levels 0 and 1, so the name has two N and eight B. The change of kind
    // after b starts a new list, whereas deep nests inside n's item.
    EXPECT_TRUE(contains(content, R"(<text:list text:style-name="RvLNNBBBBBBBB"><text:list-item><text:p>n</text:p><text:list><text:list-item><text:p>deep</text:p>)"));
    // 1.75 inches is 4.445cm; the tail comes from float rounding, and the exact match pins it.
    EXPECT_TRUE(contains(content, R"(text:list-tab-stop-position="4.4449997cm")"));
    auto styles = styles_of(zip);
    // The header is stored in styles.xml, which can't use the automatic styles of content.xml, so
    // the same definition has to be in both parts.
    EXPECT_TRUE(contains(styles, R"(<text:list-style style:name="RvLBBBBBBBBBB">)"));
    EXPECT_TRUE(contains(styles, R"(<style:header><text:list text:style-name="RvLBBBBBBBBBB">)"));
    auto back = reread(zip);
    EXPECT_EQ(paragraph_at(back, 2).format.list, (ListItem{ListKind::Numbered, 1, std::nullopt, NumberStyle::Decimal}));
    EXPECT_FALSE(paragraph_at(back, 0).native);
    EXPECT_EQ(written(back), zip);
}

// Headings numbered level by level are the document's outline: no list
// around them, one text:outline-style numbering them, the same numbers read
// back. Where one heading of a numbered level has none, or a numbered item
// stands beside them, lists stay as they were.
TEST(OdtWrite, NumberedHeadingsAreTheOutline) {
    using test_support::numbered_heading;
    Document numbered;
    // Text between items ends the model's count: the second chapter names its number.
    Paragraph two = numbered_heading("Two", 1, "%1");
    two.format.list->start = 2;
    numbered.blocks = {numbered_heading("One", 1, "%1"), Paragraph::plain("text"), numbered_heading("Sub", 2, "%1.%2"), two,
                       numbered_heading("Sub", 2, "%1.%2")};
    auto zip = written(numbered);
    auto content = content_of(zip);
    EXPECT_FALSE(contains(content, "<text:list")) << content;
    EXPECT_TRUE(contains(content, R"(<text:h text:style-name="RvP1" text:outline-level="1">One</text:h>)")) << content;
    auto styles = styles_of(zip);
    EXPECT_TRUE(contains(styles, R"(<text:outline-style style:name="Outline"><text:outline-level-style style:num-format="1" text:level="1">)"))
        << styles;
    EXPECT_TRUE(contains(styles, R"(<text:outline-level-style style:num-format="1" text:level="2" text:display-levels="2">)"));
    // No heading here is at level 3, and an empty num-format means that the level shows no number.
    EXPECT_TRUE(contains(styles, R"(<text:outline-level-style style:num-format="" text:level="3">)"));
    auto back = reread(zip);
    ASSERT_EQ(back.blocks.size(), numbered.blocks.size());
    for (std::size_t i = 0; i < back.blocks.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(paragraph_at(back, i).format.list, paragraph_at(numbered, i).format.list);
    }

    // These cases must keep their lists, and no outline style may be written beside them, or
    // headings could be numbered by both.
    for (const auto& c : test_support::not_an_outline()) {
        SCOPED_TRACE(c.name);
        Document document;
        document.blocks = c.blocks;
        auto zipped = written(document);
        EXPECT_TRUE(contains(content_of(zipped), "<text:list"));
        EXPECT_FALSE(contains(styles_of(zipped), "outline-style"));
    }
}

TEST(OdtWrite, PageBreaksTablesAndRules) {
    Document document;
    document.blocks = {PageBreak{}, Paragraph::plain("p"), PageBreak{}, PageBreak{}, Paragraph::plain("q")};
    Table table;
    table.rows = {Row{{Cell{{Paragraph::plain("a")}, 2}, Cell::empty()}}, Row{{Cell::empty(), Cell::empty(), Cell::empty()}}};
    table.widths = {100, 100, 200};
    document.blocks.push_back(table);
    document.blocks.push_back(PageBreak{});
    document.blocks.push_back(Rule{});
    auto zip = written(document);
    auto content = content_of(zip);
    // The first break goes before p; of the two between p and q one goes to each side.
    EXPECT_TRUE(contains(content, R"(<text:p text:style-name="RvP1">p</text:p><text:p text:style-name="RvP2">q</text:p>)"));
    EXPECT_TRUE(contains(content, R"(style:name="RvP1" style:family="paragraph" style:parent-style-name="Standard"><style:paragraph-properties fo:break-before="page" fo:break-after="page"/>)"));
    // A break between a table and a rule stands alone as an empty paragraph.
    EXPECT_TRUE(contains(content, R"(</table:table><text:p text:style-name="RvP2"/><text:p text:style-name="RvRule1"/>)"));
    EXPECT_TRUE(contains(content, R"(<style:table-properties style:width="400pt" table:align="left"/>)"));
    // The two neighbouring 100pt columns become one element with a repeat count; the 200pt column
    // needs a style of its own.
    EXPECT_TRUE(contains(content, R"(<table:table-column table:style-name="RvCol1" table:number-columns-repeated="2"/><table:table-column table:style-name="RvCol2"/>)"));
    EXPECT_TRUE(contains(content, R"(table:number-columns-spanned="2"><text:p>a</text:p></table:table-cell><table:covered-table-cell/>)"));
    EXPECT_TRUE(contains(content, R"(fo:border-bottom="0.75pt solid #808080")"));
    auto back = reread(zip);
    // Eight blocks went in and nine come back: the break between table and rule was written as an
    // empty paragraph, which reads as a break plus that paragraph. The breaks around p and q come
    // back as they were, so the table is still at index 5.
    ASSERT_EQ(back.blocks.size(), document.blocks.size() + 1);
    EXPECT_EQ(std::get<Table>(back.blocks[5]).widths, table.widths);
    EXPECT_TRUE(std::holds_alternative<Rule>(back.blocks.back()));
}

TEST(OdtWrite, ImagesNotesAndComments) {
    const std::string pixel("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\0\0\x02\0\0\0\x01\x08\x02\0\0\0", 24);
    Document document;
    document.images.push_back(Image::from_data(SharedBytes::copy_of(std::string_view(pixel)), "png"));
    document.notes.push_back(Note{{Paragraph::plain("note one")}, std::nullopt});
    document.comments.push_back(Comment{"c1", "Ann", std::string("2024-01-01T00:00:00"), "first\nsecond"});
    Paragraph paragraph;
    document::Run comment = document::Run::plain(std::string(atom_text));
    comment.comment = 0;
    paragraph.runs = {document::Run::image_atom(0), document::Run::image_atom(0), document::Run::note_atom(0), comment, document::Run::field_atom(Field::Page)};
    document.blocks.push_back(paragraph);
    auto zip = written(document);
    auto entries = test_support::stored_entries(zip);
    // An image used by two frames is stored once: mimetype, content, styles, the picture and the
    // manifest make five. The frames still need different names.
    ASSERT_EQ(entries.size(), 5u);
    EXPECT_EQ(entries[3].name, "Pictures/ravilo_image1.png");
    auto content = content_of(zip);
    EXPECT_TRUE(contains(content, R"(draw:name="RvImage1")"));
    EXPECT_TRUE(contains(content, R"(draw:name="RvImage2")"));
    // At 96 pixels an inch a pixel is 0.75pt, so this is two pixels by one.
    EXPECT_TRUE(contains(content, R"(svg:width="1.5pt" svg:height="0.75pt")"));
    EXPECT_TRUE(contains(content, R"(<text:note text:id="ftn1" text:note-class="footnote"><text:note-citation>1</text:note-citation>)"));
    EXPECT_TRUE(contains(content, R"(<office:annotation office:name="c1"><dc:creator>Ann</dc:creator><dc:date>2024-01-01T00:00:00</dc:date><text:p>first</text:p><text:p>second</text:p></office:annotation>)"));
    EXPECT_TRUE(contains(entries[4].data, R"(manifest:full-path="Pictures/ravilo_image1.png" manifest:media-type="image/png")"));
    auto back = reread(zip);
    // The reader makes one image per frame, even where both use the same file: one image went out
    // and two come back.
    EXPECT_EQ(back.images.size(), 2u);

    // A name the package already holds is skipped.
    auto taken = odt_fixture::zipped({}, {{"Pictures/ravilo_image1.png", "x"}});
    auto into = document;
    into.source = SharedBytes::copy_of(std::string_view(taken));
    into.origin = DocFormat::Odt;
    EXPECT_TRUE(contains(content_of(written(into)), R"(xlink:href="Pictures/ravilo_image2.png")"));
    EXPECT_EQ(back.notes.at(0).paragraphs, document.notes[0].paragraphs);
    EXPECT_EQ(back.comments.at(0).text, "first\nsecond");

    document.source = SharedBytes::copy_of(std::string_view(flat({})));
    document.origin = DocFormat::Odt;
    auto flat_out = written(document);
    EXPECT_EQ(flat_out.find(xml::declaration), 0u);
    auto data_count = 0;
    for (auto at = flat_out.find("<office:binary-data>"); at != std::string::npos; at = flat_out.find("<office:binary-data>", at + 1))
        ++data_count;
    // A flat file has no package to hold a picture, so each of the two frames carries its own copy
    // of the data.
    EXPECT_EQ(data_count, 2);
    EXPECT_EQ(reread(flat_out).images.size(), 2u);
}

TEST(OdtWrite, PageLayoutAndBands) {
    Document document = Document::from_paragraphs({Paragraph::plain("body")});
    document.section.bands.header = {Paragraph::plain("head")};
    document.section.page.width = 842;
    document.section.page.height = 595;
    auto zip = written(document);
    auto styles = styles_of(zip);
    EXPECT_TRUE(contains(styles, R"(fo:page-width="842pt" fo:page-height="595pt" style:print-orientation="landscape")"));
    // The model's top margin, 72pt here, runs from the page edge to the body text, while ODF puts
    // the header inside that distance. So it is split: 35.4pt above the header and 36.6pt below
    // it, with the header's least height at 0. The reader adds them up again: 35.4 + 0 + 36.6 =
    // 72.
    EXPECT_TRUE(contains(styles, R"(fo:margin-top="35.4pt")"));
    EXPECT_TRUE(contains(styles, R"(<style:header-style><style:header-footer-properties fo:min-height="0pt" fo:margin-bottom="36.6pt"/></style:header-style>)"));
    EXPECT_TRUE(contains(styles, R"(<style:header><text:p>head</text:p></style:header>)"));
    auto back = reread(zip);
    EXPECT_EQ(back.section.page.width, 842.0f);
    EXPECT_NEAR(back.section.page.margin_top, 72.0f, 0.001f);
    EXPECT_EQ(back.section.bands.header, document.section.bands.header);

    auto no_masters = Document::from_paragraphs({Paragraph::plain("x")});
    no_masters.source = SharedBytes::copy_of(std::string_view(flat({.body = "<text:p>x</text:p>"})));
    no_masters.origin = DocFormat::Odt;
    // A source without a master page gets none while there is nothing to put in it; the header set
    // next brings one in, along with a page layout.
    EXPECT_FALSE(contains(written(no_masters), "master-page"));
    no_masters.section.bands.header = {Paragraph::plain("h")};
    auto with_header = written(no_masters);
    EXPECT_TRUE(contains(with_header, R"(<style:master-page style:name="Standard" style:page-layout-name="RvPage1"><style:header><text:p>h</text:p></style:header></style:master-page>)"));

    auto source = flat({.body = "<text:p>x</text:p>",
                        .automatic = R"(<style:page-layout style:name="pm1"><style:page-layout-properties fo:margin-top="2cm"/><style:header-style><style:header-footer-properties svg:height="0.5cm" fo:margin-bottom="0.25cm"/></style:header-style></style:page-layout>)",
                        .masters = R"(<style:master-page style:name="Standard" style:page-layout-name="pm1"><style:header><text:p>h</text:p></style:header></style:master-page>)"});
    auto kept = written(reread(source));
    // Unchanged measures keep the source's own text, in cm, and are neither turned into points nor
    // split anew.
    EXPECT_TRUE(contains(kept, R"(fo:margin-top="2cm")"));
    EXPECT_TRUE(contains(kept, R"(fo:margin-bottom="0.25cm")"));
}

TEST(OdtWrite, UneditedSaveKeepsWhatTheModelDoesNotHold) {
    auto source = odt_fixture::zipped(
        {.body = R"(<text:h text:style-name="Heading_20_5" text:outline-level="5">deep</text:h><text:p>a<text:span text:style-name="T1">small</text:span> <text:span text:style-name="T2">light</text:span></text:p>)"
                 R"(<text:p text:style-name="Text_20_body">body</text:p><text:p text:style-name="P9">unused style</text:p>)",
         .automatic = R"(<style:style style:name="T1" style:family="text"><style:text-properties fo:font-size="80%"/></style:style>)"
                      R"(<style:style style:name="T2" style:family="text"><style:text-properties fo:font-weight="300" style:text-underline-style="dotted"/></style:style>)"
                      R"(<style:style style:name="P9" style:family="paragraph"/><style:style style:name="Gone" style:family="paragraph"/>)"
                      R"(<style:style style:name="Cell" style:family="table-cell"/>)",
         .styles = R"(<style:style style:name="Text_20_body" style:family="paragraph"/>)"
                   R"(<style:style style:name="Heading_20_5" style:family="paragraph" style:default-outline-level="5"/>)"},
        {{"meta.xml", "<office:document-meta/>"}, {"settings.xml", "<office:document-settings/>"},
         {"Thumbnails/thumbnail.png", std::string(300, 'x')}, {"META-INF/manifest.xml", "<manifest:manifest/>"}});
    auto first = written(reread(source));
    auto before = test_support::stored_entries(source);
    auto after = test_support::stored_entries(first);
    ASSERT_EQ(before.size(), after.size());
    for (std::size_t i = 0; i < before.size(); ++i) {
        EXPECT_EQ(after[i].name, before[i].name);
        // content.xml is exempt because unused automatic styles are dropped from it. The other
        // entries, manifest and thumbnail among them, have to come back the same and at the same
        // index.
        if (before[i].name != "content.xml") {
            EXPECT_EQ(after[i], before[i]) << before[i].name;
        }
    }
    auto content = content_of(first);
    EXPECT_TRUE(contains(content, R"(<text:h text:style-name="Heading_20_5" text:outline-level="5">deep</text:h>)"));
    EXPECT_TRUE(contains(content, R"(<text:span text:style-name="T1">small</text:span>)"));
    EXPECT_TRUE(contains(content, R"(<text:span text:style-name="T2">light</text:span>)"));
    EXPECT_TRUE(contains(content, R"(<text:p text:style-name="Text_20_body">body</text:p>)"));
    // Gone is a paragraph style that nothing uses, so it is dropped. Cell is unused too, but its
    // family is table-cell and it is left in place.
    EXPECT_FALSE(contains(content, R"("Gone")"));
    EXPECT_TRUE(contains(content, R"("Cell")"));
    // One save settles the file: reading it and saving again must change no byte.
    EXPECT_EQ(written(reread(first)), first);
    EXPECT_EQ(reread(first).blocks, reread(source).blocks);
}

TEST(OdtWrite, CharactersXmlCannotHoldNeverReachAPart) {
    // The literal is split because \x01 would otherwise take the d as a further hex digit.
    auto document = Document::from_paragraphs({Paragraph::plain("a\vb\fc\x01" "d")});
    auto out = write_reporting(document).value();
    auto zip = text_of(out.bytes);
    // Just the \x01 counts as dropped: \v becomes a line break and \f a page break, so both still
    // have an effect in the output.
    EXPECT_EQ(out.dropped_characters, 1u);
    auto content = content_of(zip);
    EXPECT_TRUE(xml::parse(content).has_value());
    EXPECT_TRUE(contains(content, "a<text:line-break/>b</text:p>"));
    auto back = reread(zip);
    ASSERT_EQ(back.blocks.size(), 3u);
    EXPECT_TRUE(std::holds_alternative<PageBreak>(back.blocks[1]));
    EXPECT_EQ(plain(paragraph_at(back, 2)), "cd");
}

TEST(OdtWrite, OtherOriginsGetAFreshPackage) {
    auto document = Document::from_paragraphs({Paragraph::plain("x")});
    document.source = SharedBytes::copy_of(std::string_view(flat({.body = "<text:p>old</text:p>"})));
    // The source holds readable ODT, but the origin says Rtf, so it is not written into. If it
    // were, a flat file would come out, with no mimetype entry.
    document.origin = DocFormat::Rtf;
    auto zip = written(document);
    EXPECT_EQ(test_support::stored_entries(zip).at(0).name, "mimetype");
    document.origin = DocFormat::Odt;
    // With Odt as origin the source is considered, but these bytes can't be read as ODT, so the
    // writer falls back to the fresh four-entry package instead of failing.
    document.source = SharedBytes::copy_of(std::string_view("not odt at all"));
    EXPECT_EQ(test_support::stored_entries(written(document)).size(), 4u);
}

} // namespace
} // namespace core::document::odt
