// The final section on save: page size, orientation and margins in twentieths
// with stored values kept within 0.01 pt, the title-page switch, header and
// footer references with their parts, and the schema order of the children.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <functional>

#include "core/docx/docx.hpp"
#include "core/package/zip_package.hpp"
#include "docx_fixture.hpp"

namespace core::document::docx {
namespace {

using testing_fixture::Fixture;
using testing_fixture::Rel;

std::string entry(const Bytes& docx, std::string_view name) {
    auto package = package::Package::open(std::string_view(reinterpret_cast<const char*>(docx.data()), docx.size()));
    auto bytes = package->read(name);
    // A failed read and an absent part both end in the same marker. None of the texts expected in
    // this file occur in it, so a lookup for such a text fails instead of passing by chance, and a
    // test can compare with the marker to prove a part absent.
    return bytes && *bytes ? **bytes : std::string("<missing>");
}

// The last w:sectPr of the main part as written.
std::string section_xml(const Bytes& docx) {
    auto xml = entry(docx, "word/document.xml");
    // Searching from the back skips any section properties that sit inside earlier paragraphs.
    // With no section at all, substr gets npos as its start and throws, which fails the test.
    auto start = xml.rfind("<w:sectPr");
    auto end = xml.find("</w:sectPr>", start);
    // The 11 is the length of the closing tag, so the tag is part of the result. A self-closed
    // section has no closing tag, and then everything up to the end of the part is returned.
    return xml.substr(start, end == std::string::npos ? std::string::npos : end + 11 - start);
}

// The text goes into the XML unescaped, so callers must pass text without markup characters.
std::string header_part(std::string_view text) {
    return testing_fixture::word_part("hdr", fmt::format("<w:p><w:r><w:t>{}</w:t></w:r></w:p>", text));
}

// Flattens the bands into one string for comparing two sections. Each band ends in a bar, so text
// that moves from header to footer changes the result: a header "edited" with no footer gives
// "edited||". Title-page bands add two more bars even when empty, so their mere presence counts. A
// band without paragraphs and one with a single empty paragraph look the same.
std::string bands_text(const Section& section) {
    std::string out;
    auto add = [&](const std::vector<Paragraph>& band) {
        for (const auto& paragraph : band)
            out += paragraph.text();
        out += "|";
    };
    add(section.bands.header);
    add(section.bands.footer);
    if (section.first) {
        add(section.first->header);
        add(section.first->footer);
    }
    return out;
}

// One round trip: the section, rels and parts build the source file, edit changes the document
// between read and write, and the remaining lists are plain substring searches. An edit that does
// nothing checks what a save alone leaves as it was.
struct SectionCase {
    const char* label;
    std::string section;  // the source's final w:sectPr content
    std::vector<Rel> rels;
    std::vector<std::pair<std::string, std::string>> parts;
    std::function<void(Document&)> edit;
    std::vector<std::string> present;  // in the written w:sectPr
    std::vector<std::string> absent;
    std::vector<std::pair<std::string, std::string>> written_parts;  // part name, text it holds
};

// These two must stay above section_cases: the table copies them while it is initialised, and
// objects of one source file are initialised from top to bottom.
const std::vector<Rel> first_header_rels = {{"rIdF", "header", "first.xml"}};
const std::vector<std::pair<std::string, std::string>> first_header_parts = {{"word/first.xml", header_part("cover")}};

// Expected sizes are points times 20: a top margin of 72.3 pt becomes 1446, where the stored 1440
// stood for 72 pt. An absent text matches anywhere in the section, so "Reference" rules out header
// and footer references alike, and "orient" rules out the attribute with whatever value. In the
// case that drops the title-page bands, the reference and its part remain and just the switch
// goes.
const SectionCase section_cases[] = {
    {"unchanged_page_stays_as_read", "", {}, {}, [](Document&) {}, {}, {"pgSz", "pgMar", "Reference"}, {}},
    {"default_a4_portrait", "", {}, {}, [](Document& d) { d.section.page.margin_left = 90; },
     {R"(<w:pgSz w:w="11906" w:h="16838"/>)"}, {"orient", "Reference"}, {}},
    {"landscape_swaps_sides", R"(<w:pgSz w:w="11906" w:h="16838" w:orient="portrait"/>)", {}, {},
     [](Document& d) { std::swap(d.section.page.width, d.section.page.height); },
     {R"(<w:pgSz w:w="16838" w:h="11906" w:orient="landscape"/>)"}, {"portrait"}, {}},
    {"stored_margins_within_a_hundredth_stay", R"(<w:pgMar w:top="1440" w:bottom="-1440"/>)", {}, {}, [](Document&) {},
     {R"(w:top="1440")", R"(w:bottom="-1440")"}, {}, {}},
    {"changed_margin_is_rewritten", R"(<w:pgMar w:top="1440"/>)", {}, {},
     [](Document& d) { d.section.page.margin_top = 72.3f; }, {R"(w:top="1446")"}, {R"(w:top="1440")"}, {}},
    {"missing_gutter_stays_missing", R"(<w:pgMar w:top="1440"/>)", {}, {}, [](Document&) {}, {R"(<w:pgMar w:top="1440"/>)"},
     {"gutter", "pgSz"}, {}},
    {"missing_gutter_becomes_zero", R"(<w:pgMar w:top="1440"/>)", {}, {}, [](Document& d) { d.section.page.margin_top = 90; },
     {R"(w:gutter="0")"}, {}, {}},
    {"stored_gutter_stays", R"(<w:pgMar w:top="1440" w:gutter="720"/>)", {}, {}, [](Document&) {}, {R"(w:gutter="720")"},
     {R"(w:gutter="0")"}, {}},
    {"children_follow_the_schema", R"(<w:docGrid w:linePitch="360"/><w:pgMar w:top="1440"/><w:pgSz w:w="11906" w:h="16838"/><w:cols w:space="708"/>)",
     {}, {}, [](Document&) {}, {R"(<w:pgSz w:w="11906" w:h="16838"/><w:pgMar w:top="1440")", R"(<w:cols w:space="708"/><w:docGrid)"},
     {}, {}},
    {"dropping_first_bands_drops_title_page_only",
     R"(<w:headerReference w:type="first" r:id="rIdF"/><w:titlePg/>)", first_header_rels, first_header_parts,
     [](Document& d) { d.section.first.reset(); }, {R"(<w:headerReference w:type="first" r:id="rIdF"/>)"}, {"titlePg"},
     {{"word/first.xml", "cover"}}},
    {"adding_first_bands_adds_title_page_and_parts", "", {}, {},
     [](Document& d) { d.section.first = HeaderFooter{.header = {Paragraph::plain("first head")}, .footer = {}}; },
     {R"(<w:headerReference w:type="first" r:id="rId1"/>)", "<w:titlePg/>"}, {"footerReference"},
     {{"word/header1.xml", "first head"}}},
    {"explicit_false_title_page_stays", R"(<w:titlePg w:val="0"/>)", {}, {}, [](Document&) {}, {R"(<w:titlePg w:val="0"/>)"}, {},
     {}},
    {"changed_header_keeps_its_part_and_reference", R"(<w:headerReference r:id="rIdH"/>)", {{"rIdH", "header", "head.xml"}},
     {{"word/head.xml", header_part("old")}}, [](Document& d) { d.section.bands.header = {Paragraph::plain("edited")}; },
     {R"(<w:headerReference r:id="rIdH"/>)"}, {R"(r:id="rId1")"}, {{"word/head.xml", "edited"}}},
    {"emptied_header_keeps_its_reference", R"(<w:headerReference r:id="rIdH"/>)", {{"rIdH", "header", "head.xml"}},
     {{"word/head.xml", header_part("old")}}, [](Document& d) { d.section.bands.header.clear(); },
     {R"(<w:headerReference r:id="rIdH"/>)"}, {}, {{"word/head.xml", "<w:p/>"}}},
    {"dangling_reference_is_replaced", R"(<w:footerReference w:type="default" r:id="rIdGone"/>)", {}, {},
     [](Document& d) { d.section.bands.footer = {Paragraph::plain("foot")}; },
     {R"(<w:footerReference w:type="default" r:id="rId1"/>)"}, {"rIdGone"}, {{"word/footer1.xml", "foot"}}},
    {"dangling_reference_stays_for_an_empty_band", R"(<w:footerReference w:type="default" r:id="rIdGone"/>)", {}, {},
     [](Document&) {}, {"rIdGone"}, {}, {}},
    // Header and footer references are one choice of the schema: their order as read stays.
    {"references_keep_their_order", R"(<w:headerReference w:type="default" r:id="rIdH"/><w:footerReference w:type="default" r:id="rIdO"/><w:headerReference w:type="first" r:id="rIdF"/><w:pgSz w:w="11906" w:h="16838"/>)",
     {{"rIdH", "header", "head.xml"}, {"rIdO", "footer", "foot.xml"}, first_header_rels[0]},
     {{"word/head.xml", header_part("head")}, {"word/foot.xml", testing_fixture::word_part("ftr", "<w:p/>")}, first_header_parts[0]},
     [](Document& d) { d.section.page.margin_top = 90; },
     {R"(<w:headerReference w:type="default" r:id="rIdH"/><w:footerReference w:type="default" r:id="rIdO"/><w:headerReference w:type="first" r:id="rIdF"/><w:pgSz)"},
     {}, {}},
    {"new_part_names_skip_names_in_use", "", {}, {{"word/header1.xml", header_part("unrelated")}},
     [](Document& d) { d.section.bands.header = {Paragraph::plain("fresh")}; }, {R"(<w:headerReference w:type="default" r:id="rId1"/>)"},
     {}, {{"word/header2.xml", "fresh"}, {"word/header1.xml", "unrelated"}}},
};

class SectionWrite : public testing::TestWithParam<SectionCase> {};

// Checks each case twice: first against the raw XML, which shows what was kept, replaced or left
// out, then by reading the result again, which shows that the XML still means what the edited
// document said.
TEST_P(SectionWrite, ReconcilesTheStoredSection) {
    const auto& c = GetParam();
    // The section element is there even when the case leaves its content empty, so those cases
    // start from an empty section, not from a file without one.
    Fixture fixture{.body = fmt::format("<w:p><w:r><w:t>body</w:t></w:r></w:p><w:sectPr>{}</w:sectPr>", c.section),
                    .rels = c.rels,
                    .parts = c.parts};
    auto bytes = fixture.bytes();
    auto document = read(testing_fixture::as_bytes(bytes));
    ASSERT_TRUE(document) << document.error().text();
    c.edit(*document);
    auto written = write(*document);
    ASSERT_TRUE(written) << written.error().text();
    auto section = section_xml(*written);
    for (const auto& text : c.present)
        EXPECT_NE(section.find(text), std::string::npos) << text << " in " << section;
    for (const auto& text : c.absent)
        EXPECT_EQ(section.find(text), std::string::npos) << text << " in " << section;
    for (const auto& [name, text] : c.written_parts)
        EXPECT_NE(entry(*written, name).find(text), std::string::npos) << name << ": " << entry(*written, name);
    // The comparison is with the edited document, not with the source. After dropping the
    // title-page bands both sides must give "||"; if the kept reference were still taken up on
    // reading, the second side would be "||cover||".
    auto again = read(*written);
    ASSERT_TRUE(again) << again.error().text();
    // An emptied band reads back as one empty paragraph.
    EXPECT_EQ(bands_text(again->section), bands_text(document->section));
}

// The label becomes part of the test name, so it must be unique in the table and hold only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(DocxWrite, SectionWrite, testing::ValuesIn(section_cases),
                         [](const auto& info) { return std::string(info.param.label); });

// This document was never read from a file, so there is no stored section to keep and the page has
// to be written out in full. Compare the table's first case, where an unchanged page that was
// absent from the source stays absent.
TEST(DocxWriteSection, BuiltDocumentWithoutBandsHasPageButNoReference) {
    Document document = Document::from_paragraphs({Paragraph::plain("only body")});
    auto written = write(document);
    ASSERT_TRUE(written) << written.error().text();
    auto section = section_xml(*written);
    EXPECT_NE(section.find("<w:pgSz"), std::string::npos) << section;
    EXPECT_NE(section.find("<w:pgMar"), std::string::npos) << section;
    EXPECT_EQ(section.find("Reference"), std::string::npos) << section;
}

// The sides of a named paper travel in whole twentieths; read back they are
// the exact sides again, so a file without a section reads equal after a save.
TEST(DocxWriteSection, NamedPaperSizesComeBackExactly) {
    auto bytes = Fixture{"<w:p><w:r><w:t>no section</w:t></w:r></w:p>", {}, {}}.bytes();
    auto document = read(testing_fixture::as_bytes(bytes));
    ASSERT_TRUE(document);
    // Taken before the page is touched, as the baseline for the check after the default page has
    // been saved and read back.
    auto lossy = document->is_lossy_as(DocFormat::Html);
    for (auto paper : {PaperSize::A4, PaperSize::Letter, PaperSize::A5, PaperSize::Legal}) {
        for (auto orientation : {Orientation::Portrait, Orientation::Landscape}) {
            document->section.page = PageSetup::of(paper, orientation);
            auto written = write(*document);
            ASSERT_TRUE(written);
            auto again = read(*written);
            ASSERT_TRUE(again);
            // The comparison is exact, without a tolerance, so a side that came back as merely the
            // nearest twentieth would fail here.
            EXPECT_EQ(again->section.page, document->section.page) << static_cast<int>(paper);
        }
    }
    document->section.page = PageSetup{};
    auto again = read(*write(*document));
    ASSERT_TRUE(again);
    EXPECT_EQ(again->section.page, PageSetup{});
    EXPECT_EQ(again->is_lossy_as(DocFormat::Html), lossy);
    PageSetup odd;
    // 600.02 pt is 12000.4 twentieths, which is stored as 12000 and reads back as 600.0.
    odd.width = 600.02f;
    document->section.page = odd;
    EXPECT_EQ(read(*write(*document))->section.page.width, 600.0f) << "other sides keep their twentieths";
}

TEST(DocxWriteSection, RewrittenPartKeepsItsRootDeclarations) {
    Fixture fixture{.body = R"(<w:p/><w:sectPr><w:headerReference w:type="default" r:id="rIdH"/></w:sectPr>)",
                    .rels = {{"rIdH", "header", "head.xml"}},
                    .parts = {{"word/head.xml", header_part("old")}}};
    auto bytes = fixture.bytes();
    auto document = read(testing_fixture::as_bytes(bytes));
    ASSERT_TRUE(document);
    // The new text differs from the stored one, so the part cannot simply be carried over and its
    // root element has to be written again.
    document->section.bands.header = {Paragraph::plain("new")};
    auto written = write(*document);
    ASSERT_TRUE(written);
    auto part = entry(*written, "word/head.xml");
    // The fixture binds "r" to its own URI; only the missing "wp" is added.
    EXPECT_TRUE(part.find(R"(xmlns:r="r")") != std::string::npos && part.find("xmlns:wp=") != std::string::npos) << part;
}

} // namespace
} // namespace core::document::docx

namespace core::document::docx {
namespace {

// Relationships entries of one part whose type ends in "/image".
std::size_t image_relationships(const Bytes& docx, std::string_view rels_part) {
    auto xml = entry(docx, rels_part);
    std::size_t count = 0;
    // The closing quote in the search text ties the match to the end of the type. A missing
    // relationships part arrives as the marker from entry and counts as zero.
    for (auto at = xml.find("relationships/image\""); at != std::string::npos; at = xml.find("relationships/image\"", at + 1))
        ++count;
    return count;
}

// A relationship id is valid only within its own part, so one picture used in the body, a note and
// the header needs a relationship in each of the three. The footer has no picture and must get no
// relationships part.
TEST(DocxWriteSection, EveryPartRelatesItsOwnCopyOfAPicture) {
    constexpr unsigned char gif[] = {'G', 'I', 'F', '8', '9', 'a', 2, 0, 2, 0, 0, 0, 0, ';'};
    Document document;
    document.images.push_back(Image::from_data(SharedBytes::copy_of(std::string_view(reinterpret_cast<const char*>(gif), sizeof gif)), "gif"));
    Paragraph picture;
    picture.runs.push_back(Run::image_atom(0));
    // The picture stands twice in the body, yet one image relationship is expected there: uses
    // within the same part share it.
    document.blocks = {picture, Paragraph::plain("between"), picture};
    document.notes.push_back(Note{.paragraphs = {picture}, .native = {}});
    // Ties the note to the body through the middle paragraph; the 0 is the note's index in
    // document.notes.
    std::get<Paragraph>(document.blocks[1]).runs.push_back(Run::note_atom(0));
    document.section.bands.header = {picture};
    document.section.bands.footer = {Paragraph::plain("no picture here")};
    auto written = write(document);
    ASSERT_TRUE(written) << written.error().text();
    EXPECT_EQ(image_relationships(*written, "word/_rels/document.xml.rels"), 1u);
    EXPECT_EQ(image_relationships(*written, "word/_rels/header1.xml.rels"), 1u);
    EXPECT_EQ(image_relationships(*written, "word/_rels/footnotes.xml.rels"), 1u);
    EXPECT_EQ(entry(*written, "word/_rels/footer1.xml.rels"), "<missing>");
    // Three parts use the picture, so three media files are expected. The loop does not fix which
    // file belongs to which part.
    for (auto media : {"word/media/ravilo_image1.gif", "word/media/ravilo_image2.gif", "word/media/ravilo_image3.gif"})
        EXPECT_NE(entry(*written, media), "<missing>") << media;

    auto again = read(*written);
    ASSERT_TRUE(again) << again.error().text();
    ASSERT_EQ(again->section.bands.header.size(), 1u);
    const auto& atom = again->section.bands.header[0].runs.at(0);
    ASSERT_TRUE(atom.image);
    // Images are looked up through the index held by the run that was read, since their order in
    // the new document need not match the old one.
    EXPECT_EQ(again->images.at(*atom.image).data, document.images[0].data);
}

} // namespace
} // namespace core::document::docx

namespace core::document::docx {
namespace {

// The fragment declares its drawing namespaces itself but not the "r" prefix, which the root
// around it must bind. The id is resolved in the part that holds the fragment, so body and header
// each need their own relationship.
std::string drawing(std::string_view rel) {
    return fmt::format(
        R"(<w:p><w:r><w:drawing><wp:inline xmlns:wp="http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing"><wp:extent cx="914400" cy="914400"/><wp:docPr id="1" name="P"/><a:graphic xmlns:a="http://schemas.openxmlformats.org/drawingml/2006/main"><a:graphicData uri="http://schemas.openxmlformats.org/drawingml/2006/picture"><pic:pic xmlns:pic="http://schemas.openxmlformats.org/drawingml/2006/picture"><pic:nvPicPr><pic:cNvPr id="0" name="P"/><pic:cNvPicPr/></pic:nvPicPr><pic:blipFill><a:blip r:embed="{}"/></pic:blipFill><pic:spPr/></pic:pic></a:graphicData></a:graphic></wp:inline></w:drawing></w:r></w:p>)",
        rel);
}

// Turns index 0 into 1 and 1 into 0, which is valid only while the document holds exactly two
// images; the caller asserts that first.
void swap_images(Paragraph& paragraph) {
    for (auto& run : paragraph.runs) {
        if (run.image)
            run.image = 1 - *run.image;
    }
}

TEST(DocxWriteSection, HeaderPicturesAreComparedByContentNotPosition) {
    auto header = testing_fixture::word_part("hdr", drawing("rIdPic") + "<w:p><w:r><w:t>caption</w:t></w:r></w:p>");
    Fixture fixture{.body = drawing("rIdBody") + R"(<w:sectPr><w:headerReference w:type="default" r:id="rIdH"/></w:sectPr>)",
                    .rels = {{"rIdH", "header", "header1.xml"}, {"rIdBody", "image", "media/body.png"}},
                    .parts = {{"word/header1.xml", header},
                              {"word/_rels/header1.xml.rels",
                               fmt::format(R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rIdPic" Type="{}image" Target="media/head.png"/></Relationships>)",
                                           testing_fixture::rel_type)},
                              {"word/media/head.png", "HEAD-PICTURE"},
                              {"word/media/body.png", "BODY-PICTURE"}}};
    auto bytes = fixture.bytes();
    auto document = read(testing_fixture::as_bytes(bytes));
    ASSERT_TRUE(document) << document.error().text();
    ASSERT_EQ(document->images.size(), 2u);
    // Swapping the images and then every index that points at them leaves the document's meaning
    // unchanged while each index differs. The header needs the same treatment as the body, or it
    // would really show the other picture.
    std::swap(document->images[0], document->images[1]);
    for (auto& block : document->blocks) {
        if (auto* paragraph = std::get_if<Paragraph>(&block))
            swap_images(*paragraph);
    }
    for (auto& paragraph : document->section.bands.header)
        swap_images(paragraph);

    auto reordered = write(*document);
    ASSERT_TRUE(reordered) << reordered.error().text();
    // Nothing has changed in content, so the header part must come out byte for byte as it was in
    // the source.
    EXPECT_EQ(entry(*reordered, "word/header1.xml"), header);

    // Only the case of one letter changes, which must be enough to have the part written again,
    // now with the images in swapped order.
    document->section.bands.header[1] = Paragraph::plain("captioN");
    auto edited = write(*document);
    ASSERT_TRUE(edited) << edited.error().text();
    EXPECT_NE(entry(*edited, "word/header1.xml").find("captioN"), std::string::npos);
    EXPECT_NE(section_xml(*edited).find(R"(<w:headerReference w:type="default" r:id="rIdH"/>)"), std::string::npos);
    auto again = read(*edited);
    ASSERT_TRUE(again) << again.error().text();
    const auto& atom = again->section.bands.header.at(0).runs.at(0);
    ASSERT_TRUE(atom.image);
    // The rewritten header must still lead to its own picture; following the index by its old
    // position would give the body's bytes.
    EXPECT_EQ(again->images.at(*atom.image).data, SharedBytes::copy_of(std::string_view("HEAD-PICTURE")));
}

} // namespace
} // namespace core::document::docx

namespace core::document::docx {
namespace {

TEST(DocxWriteSection, StoryEndingInAKeptTableGetsAClosingParagraph) {
    auto header = testing_fixture::word_part(
        "hdr", "<w:p><w:r><w:t>above</w:t></w:r></w:p><w:tbl><w:tr><w:tc><w:p><w:r><w:t>cell</w:t></w:r></w:p></w:tc></w:tr></w:tbl><w:p/>");
    Fixture fixture{.body = R"(<w:p/><w:sectPr><w:headerReference w:type="default" r:id="rIdH"/></w:sectPr>)",
                    .rels = {{"rIdH", "header", "header1.xml"}},
                    .parts = {{"word/header1.xml", header}}};
    auto bytes = fixture.bytes();
    auto document = read(testing_fixture::as_bytes(bytes));
    ASSERT_TRUE(document) << document.error().text();
    auto& band = document->section.bands.header;
    // The table takes up one entry of the band, between the paragraph above it and the empty one
    // below.
    ASSERT_EQ(band.size(), 3u);
    // Removes the closing paragraph, so the table entry is now last. The edit to the first entry
    // then changes the text as well.
    band.pop_back();
    band[0] = Paragraph::plain("edited above");
    auto written = write(*document);
    ASSERT_TRUE(written) << written.error().text();
    auto part = entry(*written, "word/header1.xml");
    EXPECT_NE(part.find("edited above"), std::string::npos) << part;
    // Matching through to the end of the root shows that the table was kept and that exactly one
    // empty paragraph follows it.
    EXPECT_NE(part.find("cell</w:t></w:r></w:p></w:tc></w:tr></w:tbl><w:p/></w:hdr>"), std::string::npos) << part;
}

} // namespace
} // namespace core::document::docx
