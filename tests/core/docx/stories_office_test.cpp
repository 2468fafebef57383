// Stories outside the body as LibreOffice sees them after a save: headers and
// footers per section and on the first page, footnotes and endnotes made by
// LibreOffice and edited here.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <filesystem>
#include <fstream>

#include "core/docx/docx.hpp"
#include "docx_fixture.hpp"
#include "office_fixture.hpp"

namespace core::document::docx {
namespace {

using testing_fixture::as_text;
using testing_fixture::entry;
using testing_fixture::shell;
using testing_fixture::slurp;
using DocxStories = testing_fixture::OfficeFixture;

void expect_page(const std::vector<std::string>& pages, std::size_t index, std::initializer_list<std::string_view> present,
                 std::initializer_list<std::string_view> absent) {
    // A fatal assertion leaves just this helper, so the calling test runs on after a failure here.
    // It has to come before the loops, because pages[index] past the end would be undefined
    // behaviour. The index counts from 0 while the messages count from 1, so index 2 is reported
    // as page 3.
    ASSERT_LT(index, pages.size());
    for (auto text : present)
        EXPECT_NE(pages[index].find(text), std::string::npos) << text << " on page " << index + 1 << ":\n" << pages[index];
    for (auto text : absent)
        EXPECT_EQ(pages[index].find(text), std::string::npos) << text << " on page " << index + 1 << ":\n" << pages[index];
}

TEST_F(DocxStories, NewDocumentShowsFirstPageAndRunningBands) {
    Document document;
    // Two page breaks between three paragraphs give the three pages that the layout check counts
    // on: one for the first-page bands and two for the running ones.
    document.blocks = {Paragraph::plain("Opening page"), PageBreak{}, Paragraph::plain("Middle page"), PageBreak{},
                       Paragraph::plain("Closing page")};
    // The footer mixes literal runs with two field runs, so its numbers exist only once the
    // document is laid out. On the second of three pages it must come out as "Running foot 2 of
    // 3".
    auto numbered = Paragraph::plain("Running foot ");
    numbered.runs.push_back(Run::field_atom(Field::Page));
    numbered.runs.push_back(Run::plain(" of "));
    numbered.runs.push_back(Run::field_atom(Field::NumPages));
    document.section.bands = {.header = {Paragraph::plain("Running head")}, .footer = {numbered}};
    // The first-page texts share no word with the running ones. A single absent word, "Running" or
    // "Cover", therefore rules out both the header and the footer of the other kind.
    document.section.first = HeaderFooter{.header = {Paragraph::plain("Cover head")}, .footer = {Paragraph::plain("Cover foot")}};
    auto written = write(document);
    ASSERT_TRUE(written) << written.error().text();
    expect_wellformed(as_text(*written), "bands");
    auto again = read(*written);
    ASSERT_TRUE(again) << again.error().text();
    // Comparing the model after a round trip comes before the layout, so a band lost in writing or
    // reading shows up here and not just as a missing text on a page.
    EXPECT_EQ(again->section.bands, document.section.bands);
    EXPECT_EQ(again->section.first, document.section.first);

    auto laid_out = pages(save("bands.docx", *written));
    ASSERT_EQ(laid_out.size(), 3u);
    expect_page(laid_out, 0, {"Cover head", "Opening page", "Cover foot"}, {"Running"});
    expect_page(laid_out, 1, {"Running head", "Middle page", "Running foot 2 of 3"}, {"Cover"});
    expect_page(laid_out, 2, {"Running head", "Closing page", "Running foot 3 of 3"}, {"Cover"});
}

// The second section is unlinked before its texts are set. While a section is linked, python-docx
// hands out the previous section's header, and "Header two" would overwrite "Header one".
constexpr std::string_view two_sections_script = R"(import sys
from docx import Document
from docx.enum.section import WD_SECTION
d = Document()
s = d.sections[0]
s.header.paragraphs[0].text = "Header one"
s.footer.paragraphs[0].text = "Footer one"
d.add_paragraph("Section one text")
s = d.add_section(WD_SECTION.NEW_PAGE)
s.header.is_linked_to_previous = False
s.footer.is_linked_to_previous = False
s.header.paragraphs[0].text = "Header two"
s.footer.paragraphs[0].text = "Footer two"
d.add_paragraph("Section two text")
d.save(sys.argv[1])
)";

TEST_F(DocxStories, EarlierSectionsKeepTheirBandsWhenTheLastChanges) {
    // The temporary stream is destroyed at the end of the statement, which flushes and closes the
    // script before the shell runs it.
    std::ofstream(m_dir / "make.py") << two_sections_script;
    // Debian's python3 carries python3-docx; another python3 may come first on PATH.
    ASSERT_EQ(shell(fmt::format("cd '{}' && /usr/bin/python3 make.py sections.docx", m_dir.string())), 0);
    auto source = slurp(m_dir / "sections.docx");
    saved_unchanged(source, "sections");
    auto document = read(testing_fixture::as_bytes(source));
    ASSERT_TRUE(document) << document.error().text();
    // The source has two sections, and the document's section describes the last one: its header
    // reads "Header two", not "Header one".
    ASSERT_EQ(document->section.bands.header.size(), 1u);
    ASSERT_EQ(document->section.bands.header[0].text(), "Header two");
    document->section.bands.header = {Paragraph::plain("Header edited")};
    // The footer of the first page is left empty on purpose. "Footer two" still belongs to the
    // section's running bands, yet the page that opens the section must show no footer at all.
    document->section.first = HeaderFooter{.header = {Paragraph::plain("Title head")}, .footer = {}};

    auto written = write(*document);
    ASSERT_TRUE(written) << written.error().text();
    auto copy = as_text(*written);
    expect_wellformed(copy, "copy");
    // The last section's header is the one story edited, so word/header2.xml is not in this list.
    // The other three must keep their content exactly as in the source.
    for (auto name : {"word/header1.xml", "word/footer1.xml", "word/footer2.xml"})
        EXPECT_EQ(entry(copy, name), entry(source, name)) << name;

    auto laid_out = pages(save("sections-copy.docx", *written));
    ASSERT_EQ(laid_out.size(), 2u);
    expect_page(laid_out, 0, {"Header one", "Section one text", "Footer one"}, {"edited", "Title"});
    // The last section opens on its first page, which now has its own header
    // and no footer.
    expect_page(laid_out, 1, {"Title head", "Section two text"}, {"Header one", "Footer"});
}

// The paired anchors and the ids of the div elements follow LibreOffice's own HTML convention for
// notes, which its import turns back into real ones: one footnote and two endnotes. The second
// endnote is referenced from the last paragraph, the one the test later extends.
constexpr std::string_view notes_html = R"(<html><head><meta charset="utf-8"></head><body>
<p>Body with a footnote<a class="sdfootnoteanc" name="sdfootnote1anc" href="#sdfootnote1sym"><sup>1</sup></a> and an endnote<a class="sdendnoteanc" name="sdendnote1anc" href="#sdendnote1sym"><sup>i</sup></a> here.</p>
<p>Second paragraph<a class="sdendnoteanc" name="sdendnote2anc" href="#sdendnote2sym"><sup>ii</sup></a>.</p>
<div id="sdfootnote1"><p><a class="sdfootnotesym" name="sdfootnote1sym" href="#sdfootnote1anc">1</a>Footnote words.</p></div>
<div id="sdendnote1"><p><a class="sdendnotesym" name="sdendnote1sym" href="#sdendnote1anc">i</a>Endnote one words.</p></div>
<div id="sdendnote2"><p><a class="sdendnotesym" name="sdendnote2sym" href="#sdendnote2anc">ii</a>Endnote two words.</p></div>
</body></html>)";

TEST_F(DocxStories, EndnotesSurviveEditsOfBodyAndFootnotes) {
    std::ofstream(m_dir / "notes.html") << notes_html;
    ASSERT_EQ(shell(fmt::format("cd '{}' && {} --convert-to 'docx:MS Word 2007 XML' notes.html >/dev/null 2>&1", m_dir.string(),
                                soffice())),
              0);
    auto source = slurp(m_dir / "notes.docx");
    // An absent entry comes back as the text "<missing>". Without this check, the later comparison
    // of the endnotes in copy and source could hold between two absent parts.
    ASSERT_NE(entry(source, "word/endnotes.xml"), "<missing>");
    auto document = read(testing_fixture::as_bytes(source));
    ASSERT_TRUE(document) << document.error().text();
    // The source carries three notes, but the two endnotes are not counted in notes, so the lone
    // footnote has index 0.
    ASSERT_EQ(document->notes.size(), 1u);

    // Saved unchanged, then with the footnote rewritten and a note added.
    auto unchanged = m_dir / "unchanged.docx";
    std::ofstream(unchanged, std::ios::binary) << saved_unchanged(source, "notes");
    EXPECT_EQ(office_text(unchanged), office_text(m_dir / "notes.docx"));

    document->notes[0].paragraphs = {Paragraph::plain("Edited footnote words.")};
    // The new note lands at index 1, and the note_atom(1) appended below refers to it by that
    // index. Adding another note ahead of it would mean changing the reference too.
    document->notes.push_back(Note{.paragraphs = {Paragraph::plain("Added footnote words.")}, .native = {}});
    // std::get throws if the last block is not a paragraph, so this relies on the body ending with
    // "Second paragraph".
    auto& last = std::get<Paragraph>(document->blocks.back());
    last.runs.push_back(Run::note_atom(1));
    auto written = write(*document);
    ASSERT_TRUE(written) << written.error().text();
    auto copy = as_text(*written);
    expect_wellformed(copy, "copy");
    EXPECT_EQ(entry(copy, "word/endnotes.xml"), entry(source, "word/endnotes.xml"));
    auto main = entry(copy, "word/document.xml");
    // Both references must survive: id 2 in a paragraph left alone, and id 3 in the paragraph that
    // gained a run. Losing one would orphan its text in the endnotes part.
    for (auto reference : {R"(<w:endnoteReference w:id="2"/>)", R"(<w:endnoteReference w:id="3"/>)"})
        EXPECT_NE(main.find(reference), std::string::npos) << reference;

    // Text export leaves notes out; the laid-out pages show them.
    std::string text;
    // The pages are joined because the check is about the words being shown, not about which page
    // the layout puts a note on.
    for (const auto& page : pages(save("edited.docx", *written)))
        text += page;
    for (auto words : {"Body with a footnote", "Second paragraph", "Edited footnote words.", "Added footnote words.",
                       "Endnote one words.", "Endnote two words."})
        EXPECT_NE(text.find(words), std::string::npos) << words << " in\n" << text;
}

} // namespace
} // namespace core::document::docx
