// Footnotes on save: planned ids (stored ids stay while unique, separators and
// earlier notes are never shared, new ids go above every numeric id in use),
// and the footnote elements with their reference marks.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include "core/docx/docx.hpp"
#include "core/docx/writer.hpp"
#include "core/package/zip_package.hpp"
#include "core/package/xml.hpp"
#include "docx_fixture.hpp"

namespace core::document::docx {
namespace {

// "5" is a note read from DOCX with that id, "odt:5" one captured from ODT,
// "" a note made in the editor.
Note note_with(std::string_view stored) {
    Note note;
    // Only the native markup carries the stored id; the note itself has no field set here, and an
    // empty string leaves native unset.
    if (stored.starts_with("odt:"))
        note.native = Native{.xml = fmt::format(R"(<text:note text:id="{}"/>)", stored.substr(4)), .text = {}, .format = DocFormat::Odt};
    else if (!stored.empty())
        note.native = Native{.xml = fmt::format(R"(<w:footnote xmlns:w="w" w:id="{}"/>)", stored), .text = {}, .format = DocFormat::Docx};
    return note;
}

// Besides feeding the table, this text is put in front of a real note further down to build a
// complete footnotes part.
constexpr std::string_view separators = R"(<w:footnote w:type="separator" w:id="-1"/><w:footnote w:type="continuationSeparator" w:id="0"/>)";

struct IdCase {
    const char* label;
    std::vector<std::string_view> notes;
    std::optional<std::string_view> footnotes; // children of the kept footnotes part
    bool reuse;
    // Expected ids, one for each note and in the order of the notes.
    std::vector<std::string> ids;
};

// A stored id is kept as text even when it is no usable number: "a7" and "99999999999999999999"
// stay, but do not raise the counter, so the new note beside them gets 1. "+7" does count as 7 and
// makes the next one 8. With reuse off, {"9", "4"} is simply numbered {"1", "2"}.
const IdCase id_cases[] = {
    {"fresh_package_counts_from_one", {"", "", ""}, std::nullopt, false, {"1", "2", "3"}},
    {"saved_unchanged_keeps_ids", {"1", "2", "3"}, separators, true, {"1", "2", "3"}},
    {"inserted_note_goes_above", {"1", "", "2"}, separators, true, {"1", "3", "2"}},
    {"copied_note_gets_next_free", {"5", "5"}, separators, true, {"5", "6"}},
    {"separator_id_is_never_shared", {"0", "1"}, separators, true, {"2", "1"}},
    {"plus_sign_counts_and_stays", {"+7", ""}, separators, true, {"+7", "8"}},
    {"other_formats_never_reuse", {"odt:4", "3"}, separators, true, {"4", "3"}},
    {"non_numeric_kept_but_not_counted", {"a7", ""}, separators, true, {"a7", "1"}},
    {"no_reuse_ignores_stored_ids", {"9", "4"}, separators, false, {"1", "2"}},
    {"negative_unique_id_is_kept", {"-5", ""}, separators, true, {"-5", "1"}},
    {"other_typed_note_is_reserved", {"3", ""}, R"(<w:footnote w:type="custom" w:id="3"/>)", true, {"4", "5"}},
    {"regular_notes_of_the_part_reserve_nothing", {"2"}, R"(<w:footnote w:id="2"/>)", true, {"2"}},
    {"new_part_separators_are_reserved", {"0", "-1"}, std::nullopt, true, {"1", "2"}},
    {"largest_id_wraps_to_free_small_ids", {"9223372036854775807", "", "1"}, separators, true,
     {"9223372036854775807", "2", "1"}},
    {"out_of_range_does_not_count", {"99999999999999999999", ""}, separators, true, {"99999999999999999999", "1"}},
};

class NoteIds : public testing::TestWithParam<IdCase> {};

TEST_P(NoteIds, FollowTheStoredIdsWhereSafe) {
    const auto& c = GetParam();
    std::vector<Note> notes;
    for (auto stored : c.notes)
        notes.push_back(note_with(stored));
    std::optional<xml::Element> root;
    if (c.footnotes)
        root = *xml::parse(testing_fixture::word_part("footnotes", *c.footnotes));
    // All notes are planned in one call, since a new id depends on the ids stored in later notes
    // too.
    EXPECT_EQ(plan_note_ids(notes, root ? &*root : nullptr, c.reuse), c.ids);
}

INSTANTIATE_TEST_SUITE_P(DocxWrite, NoteIds, testing::ValuesIn(id_cases),
                         [](const auto& info) { return std::string(info.param.label); });

// Returns a marker text when the entry is absent, so that a failing search prints something
// readable. The read result has two layers, and both are tested before the text is taken out.
std::string footnotes_of(const Bytes& docx) {
    auto package = package::Package::open(std::string_view(reinterpret_cast<const char*>(docx.data()), docx.size()));
    auto bytes = package->read("word/footnotes.xml");
    return bytes && *bytes ? **bytes : std::string("<missing>");
}

TEST(DocxWriteNotes, NewNoteOpensWithTheStyledMarkAfterItsProperties) {
    auto body = Paragraph::plain("centred note");
    body.format.align = Align::Center;
    auto document = Document::from_paragraphs({Paragraph::plain("text")});
    // The atom refers to the note by its index. Index 0 becomes valid with the next statement,
    // before anything is written.
    std::get<Paragraph>(document.blocks[0]).runs.push_back(Run::note_atom(0));
    document.notes.push_back(Note{.paragraphs = {body}, .native = {}});
    auto written = write(document);
    ASSERT_TRUE(written) << written.error().text();
    auto xml = footnotes_of(*written);
    // The expected text stops where the style name begins and the next check resumes behind it, so
    // the test does not depend on that name. Together they fix the order: paragraph properties,
    // mark, then text.
    EXPECT_NE(xml.find(R"(<w:footnote w:id="1"><w:p><w:pPr><w:jc w:val="center"/></w:pPr><w:r><w:rPr><w:rStyle w:val=")"),
              std::string::npos)
        << xml;
    EXPECT_NE(xml.find(R"("/></w:rPr><w:footnoteRef/></w:r><w:r><w:t>centred note)"), std::string::npos) << xml;
    // The two separators of a new part come first.
    EXPECT_LT(xml.find(R"(w:type="separator" w:id="-1")"), xml.find(R"(w:id="1")"));
    // A search without a match gives npos, the largest value, so a missing separator fails here as
    // well. The quotes keep the id "1" from matching "-1".
    EXPECT_LT(xml.find(R"(w:type="continuationSeparator" w:id="0")"), xml.find(R"(w:id="1")"));
}

TEST(DocxWriteNotes, KeptNoteKeepsItsHeadAndMarkOnlyInItsOwnPackage) {
    auto footnotes = testing_fixture::word_part(
        "footnotes", std::string(separators)
            + R"(<w:footnote w:id="7" w:extra="keep"><w:p><w:r><w:rPr><w:vertAlign w:val="superscript"/></w:rPr><w:footnoteRef/></w:r><w:r><w:t>old</w:t></w:r></w:p></w:footnote>)");
    testing_fixture::Fixture fixture{.body = R"(<w:p><w:r><w:t>body</w:t></w:r><w:r><w:footnoteReference w:id="7"/></w:r></w:p>)",
                                     .rels = {{"rIdF", "footnotes", "footnotes.xml"}},
                                     .parts = {{"word/footnotes.xml", footnotes}}};
    auto bytes = fixture.bytes();
    auto document = read(testing_fixture::as_bytes(bytes));
    ASSERT_TRUE(document) << document.error().text();
    ASSERT_EQ(document->notes.size(), 1u);
    // Only the paragraphs are replaced. The native markup of the note stays, and the save must
    // take the head and the mark from it.
    document->notes[0].paragraphs = {Paragraph::plain("new")};

    auto kept = write(*document);
    ASSERT_TRUE(kept) << kept.error().text();
    auto xml = footnotes_of(*kept);
    // The id is written behind the other stored attributes, although it came first in the source.
    // The mark keeps its own superscript formatting instead of getting the style of a new note.
    EXPECT_NE(xml.find(R"(<w:footnote w:extra="keep" w:id="7"><w:p><w:r><w:rPr><w:vertAlign w:val="superscript"/></w:rPr><w:footnoteRef/></w:r>)"),
              std::string::npos)
        << xml;

    // Written into a fresh package the stored markup is not reused.
    document->source.reset();
    // With no source package, id 7 is not reused either: numbering starts at 1 and the mark is the
    // styled one.
    auto fresh = write(*document);
    ASSERT_TRUE(fresh) << fresh.error().text();
    xml = footnotes_of(*fresh);
    EXPECT_EQ(xml.find("w:extra"), std::string::npos) << xml;
    EXPECT_NE(xml.find(R"(<w:footnote w:id="1"><w:p><w:r><w:rPr><w:rStyle)"), std::string::npos) << xml;
}

} // namespace
} // namespace core::document::docx
