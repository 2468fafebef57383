/*
 * Tests how endnotes are read, numbered, saved and shown as text. One in-memory package serves
 * both tests: its body refers to the notes in another order than they are stored, and includes a
 * reference with its own mark and one to an id that does not exist. The first test varies the
 * numbering settings, and the second follows an unchanged document through saving, reading again
 * and the plain-text view.
 */
#include <gtest/gtest.h>

#include "core/docx/docx.hpp"
#include "core/plain_text/plain_text.hpp"
#include "docx_fixture.hpp"

namespace core::document::docx {
namespace {

using namespace testing_fixture;

// The text starts with a space after the mark, as the expected strings below do: " Alpha note."
// and not "Alpha note.".
std::string endnote(std::string_view id, std::string_view text) {
    return fmt::format(R"(<w:endnote w:id="{}"><w:p><w:r><w:endnoteRef/></w:r><w:r><w:t xml:space="preserve"> {}</w:t></w:r></w:p></w:endnote>)",
                       id, text);
}

// extra is pasted in as further attributes, so it must begin with a space.
std::string reference(std::string_view id, std::string_view extra = "") {
    return fmt::format(R"(<w:r><w:rPr><w:rStyle w:val="EndnoteReference"/></w:rPr><w:endnoteReference w:id="{}"{}/></w:r>)", id, extra);
}

Fixture with_endnotes(std::string_view settings) {
    // The references run 7, 3, 9, 404 while the notes are stored as 3, 7, 9. Following the
    // references puts Alpha first; following the stored order would put Beta first.
    std::string body = "<w:p><w:r><w:t>First</w:t></w:r>" + reference("7") + "<w:r><w:t>, second</w:t></w:r>" + reference("3") +
                       "</w:p><w:p><w:r><w:t>Own mark</w:t></w:r>" + reference("9", R"( w:customMarkFollows="1")") +
                       "<w:r><w:t>*</w:t></w:r>" + reference("404") + "</w:p>";
    // The separator entry shares the endnote element but is not a note, and must not turn up among
    // the results.
    std::string notes = R"(<w:endnote w:id="0" w:type="separator"><w:p><w:r><w:separator/></w:r></w:p></w:endnote>)" +
                        endnote("3", "Beta note.") + endnote("7", "Alpha note.") + endnote("9", "Starred note.");
    std::vector<Rel> rels{{"rId1", "endnotes", "endnotes.xml"}};
    std::vector<std::pair<std::string, std::string>> parts{{"word/endnotes.xml", word_part("endnotes", notes)}};
    // With no settings given, both the part and its relationship are left out, so that case tests
    // the default numbering.
    if (!settings.empty()) {
        rels.push_back({"rId2", "settings", "settings.xml"});
        parts.emplace_back("word/settings.xml", word_part("settings", settings));
    }
    return Fixture{body, rels, parts};
}

std::string texts(const Endnote& note) {
    std::string out;
    for (const auto& paragraph : note.paragraphs)
        out += paragraph.text();
    return out;
}

TEST(DocxEndnotes, TextFollowsTheReferencesNumberedAsTheSourceSays) {
    struct Case {
        std::string_view settings;
        // Marks are listed in the order of the references. The third is empty because that note
        // brings its own mark, the asterisk in the body.
        std::vector<std::string> marks;
    };
    // Without settings the marks are lower-case roman numerals. A start of 4 in decimal gives 4
    // and 5, and upperLetter gives A and B.
    const Case cases[] = {
        {"", {"i", "ii", ""}},
        {R"(<w:endnotePr><w:numFmt w:val="decimal"/><w:numStart w:val="4"/></w:endnotePr>)", {"4", "5", ""}},
        {R"(<w:endnotePr><w:numFmt w:val="upperLetter"/></w:endnotePr>)", {"A", "B", ""}},
    };
    for (const auto& c : cases) {
        // Held in a variable because as_bytes only points into it.
        auto bytes = with_endnotes(c.settings).bytes();
        auto document = read(as_bytes(bytes));
        ASSERT_TRUE(document) << document.error().text();
        // Notes 7, 3 and 9 make three; the separator and the unknown id 404 add none.
        ASSERT_EQ(document->endnotes.size(), 3u) << c.settings;
        for (std::size_t i = 0; i < 3; ++i)
            EXPECT_EQ(document->endnotes[i].mark, c.marks[i]) << c.settings;
        EXPECT_EQ(texts(document->endnotes[0]), " Alpha note.");
        EXPECT_EQ(texts(document->endnotes[1]), " Beta note.");
        EXPECT_EQ(texts(document->endnotes[2]), " Starred note.");

        // The reference shows its mark where it stood; the unknown id stays bare markup.
        const auto& first = std::get<Paragraph>(document->blocks[0]);
        // The four runs are "First", the reference to 7, ", second" and the reference to 3.
        ASSERT_EQ(first.runs.size(), 4u);
        ASSERT_TRUE(first.runs[1].native);
        EXPECT_EQ(first.runs[1].native->text, c.marks[0]);
        EXPECT_TRUE(first.runs[1].native->xml.find("endnoteReference") != std::string::npos);
        const auto& second = std::get<Paragraph>(document->blocks[1]);
        // The last run is the reference to 404: its markup is kept, but it has no mark to show.
        ASSERT_TRUE(second.runs.back().native);
        EXPECT_EQ(second.runs.back().native->text, "");
    }
}

TEST(DocxEndnotes, SurviveAnUnchangedSaveByteForByteAndReachTheTextView) {
    auto bytes = with_endnotes("").bytes();
    auto document = read(as_bytes(bytes));
    ASSERT_TRUE(document);
    auto written = write(*document);
    ASSERT_TRUE(written) << written.error().text();
    auto source = package::Package::open(as_bytes(bytes));
    auto copy = package::Package::open(*written);
    ASSERT_TRUE(source && copy);
    // Compares the part itself, since equal models alone would not show that its bytes were kept.
    EXPECT_EQ(*copy->read("word/endnotes.xml"), *source->read("word/endnotes.xml"));
    auto again = read(*written);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->endnotes, document->endnotes);
    EXPECT_EQ(again->blocks, document->blocks);

    auto text = text::plain_text(*document);
    // Of the two spaces after the bracket, one comes from the note's own text and the other from
    // the text view.
    EXPECT_TRUE(text.find("[i]  Alpha note.\n[ii]  Beta note.") != std::string::npos) << text;
}

} // namespace
} // namespace core::document::docx
