/*
 * Covers plain text in both directions: bytes read into a document of paragraphs and written back,
 * and documents with notes, tables and markup flattened to text. The round trips show that
 * charset, byte order mark and line ends survive. The later tests go through a FormatRegistry,
 * which install must fill before read, write or losses_as uses it. They check that bytes of
 * unedited lines are kept and that replaced bytes are reported as losses.
 */
#include "core/plain_text/plain_text.hpp"

#include <gtest/gtest.h>

#include <functional>

namespace core::document::text {
namespace {

std::span<const std::byte> bytes_of(std::string_view text) {
    return {reinterpret_cast<const std::byte*>(text.data()), text.size()};
}

std::string as_string(const Bytes& bytes) { return {reinterpret_cast<const char*>(bytes.data()), bytes.size()}; }

// Works only for documents made of paragraphs: std::get throws on any other kind of block.
std::vector<std::string> paragraph_texts(const Document& document) {
    std::vector<std::string> out;
    for (const Block& block : document.blocks)
        out.push_back(std::get<Paragraph>(block).text());
    return out;
}

struct RoundTripCase {
    const char* label;
    std::string_view bytes;
    std::vector<std::string> paragraphs;
    const char* charset;
};

using namespace std::string_view_literals;

// The sv suffix keeps the NUL bytes of the UTF-16 case, which a plain pointer would cut off. That
// literal is split after \xFE because the letter a would otherwise be read as another hex digit. A
// final line break gives an empty last paragraph, which is how writing knows to put the break
// back. A byte order mark is no part of the text, yet it returns on writing.
const RoundTripCase round_trip_cases[] = {
    {"crlf_lines", "a\r\nb\r\n"sv, {"a", "b", ""}, "UTF-8"},
    {"blank_line_between", "a\n\nb"sv, {"a", "", "b"}, "UTF-8"},
    {"empty_file", ""sv, {""}, "UTF-8"},
    {"utf8_mark", "\xEF\xBB\xBFx\ny"sv, {"x", "y"}, "UTF-8"},
    {"windows_1251", "\xCF\xF0\xE8\xE2\xE5\xF2 \xEC\xE8\xF0\r\n"sv, {"\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82 \xD0\xBC\xD0\xB8\xD1\x80", ""}, "windows-1251"},
    {"utf16le_mark_cr", "\xFF\xFE" "a\0\r\0b\0"sv, {"a", "b"}, "UTF-16LE"},
};

class PlainTextRoundTrip : public testing::TestWithParam<RoundTripCase> {};

TEST_P(PlainTextRoundTrip, ReadsLinesAndWritesTheSameBytes) {
    const auto& c = GetParam();
    Document document = read(bytes_of(c.bytes));
    EXPECT_EQ(paragraph_texts(document), c.paragraphs);
    // Must hold before the charset is read through the optional on the next line.
    ASSERT_TRUE(document.encoding);
    EXPECT_EQ(document.encoding->charset, c.charset);
    EXPECT_EQ(as_string(write(document)), c.bytes);
}

INSTANTIATE_TEST_SUITE_P(PlainText, PlainTextRoundTrip, testing::ValuesIn(round_trip_cases),
                         [](const auto& info) { return std::string(info.param.label); });

TEST(PlainText, EmptyLinesHaveNoRuns) {
    Document document = read(bytes_of("a\n\nb"));
    EXPECT_TRUE(std::get<Paragraph>(document.blocks[1]).runs.empty());
    EXPECT_EQ(std::get<Paragraph>(document.blocks[0]).runs.size(), 1u);
}

// The heading role is there to be lost: the flattening test below expects the default paragraph
// format back.
Paragraph runs_of(std::vector<document::Run> runs) {
    Paragraph p;
    p.runs = std::move(runs);
    p.format.role = Role::heading(1);
    return p;
}

// Note atoms count from 0 and the text counts from 1, so note_atom(1) shows as [2]. A blank line
// parts the body from the notes, further paragraphs of a note follow on lines of their own, and a
// note without blocks still gets its number.
TEST(PlainText, NotesFollowTheBodyNumbered) {
    Document document;
    document.blocks.push_back(runs_of({Run::plain("see"), Run::note_atom(1)}));
    document.notes.push_back(Note{{Paragraph::plain("one")}, {}});
    document.notes.push_back(Note{{Paragraph::plain("two"), Paragraph::plain("more")}, {}});
    document.notes.push_back(Note{});
    EXPECT_EQ(plain_text(document), "see[2]\n\n[1] one\n[2] two\nmore\n[3] ");
}

TEST(PlainText, BlocksAsPlainTextShowsThem) {
    Document document;
    document.blocks.push_back(Rule{});
    document.blocks.push_back(PageBreak{});
    Table table = Table::grid(2, 2);
    table.rows[0].cells[0] = Cell{{Paragraph::plain("a")}, 2, {}};
    // The first cell now spans both columns, so the second cell of that row has to go.
    table.rows[0].cells.pop_back();
    table.widths = {10, 20};
    document.blocks.push_back(table);
    Paragraph soft = Paragraph::plain("x\xE2\x80\xA8y");
    document.blocks.push_back(soft);
    // The spanned row gives just "a", and the row of two empty cells gives a lone tab between
    // them. The line separator U+2028 inside the last paragraph turns into a line break.
    EXPECT_EQ(plain_text(document), "---\n\f\na\n\t\nx\ny");
    // Index 2 is the table, after the rule and the page break. Flattening resets its span of 2 to
    // 1 and clears the widths.
    auto flat = std::get<Table>(flatten(document.blocks)[2]);
    EXPECT_EQ(flat.rows[0].cells[0].span, 1u);
    EXPECT_TRUE(flat.widths.empty());
}

TEST(PlainText, DropsDeletionsImagesFieldsAndCommentMarks) {
    document::Run deleted = Run::plain("gone");
    deleted.revision = Revision{std::nullopt, RevisionKind::Deletion};
    document::Run inserted = Run::plain("new");
    inserted.revision = Revision{std::nullopt, RevisionKind::Insertion};
    document::Run comment = Run::plain(std::string(atom_text));
    comment.comment = 0;
    document::Run bold = Run::plain("!");
    bold.style.bold = true;
    Paragraph p = runs_of({Run::plain("keep "), deleted, inserted, Run::image_atom(0), Run::field_atom(Field::Page),
                           comment, bold});
    // Of the seven runs only "keep ", the insertion and the bold "!" have text to show. With their
    // styles and revisions gone they are alike, so they merge into one run.
    Paragraph flat = flat_paragraph(p);
    ASSERT_EQ(flat.runs.size(), 1u);
    EXPECT_EQ(flat.runs[0].text, "keep new!");
    EXPECT_EQ(flat.runs[0].style, RunStyle{});
    EXPECT_EQ(flat.format, ParagraphFormat{});
}

// A reference's result, a citation and a frame's caption are on the page;
// a bookmark shows nothing.
TEST(PlainText, KeptMarkupWritesTheTextItShows) {
    // Builds a run whose own text is just the placeholder; what it shows on the page is the second
    // field of Native. An empty one adds nothing, and a deletion hides the run even when it has
    // text to show.
    auto kept = [](std::string text) {
        document::Run run = Run::plain(std::string(atom_text));
        run.native = Native{"<x/>", std::move(text), DocFormat::Odt};
        return run;
    };
    document::Run deleted = kept("gone");
    deleted.revision = Revision{std::nullopt, RevisionKind::Deletion};
    Paragraph p = runs_of({Run::plain("A reference to "), kept("Some text"), Run::plain(". "), kept("[Ex]"), kept(""), deleted,
                           kept("Abbildung 1: Image caption")});
    EXPECT_EQ(flat_paragraph(p).text(), "A reference to Some text. [Ex]Abbildung 1: Image caption");
}

// Without an encoding the paragraphs are joined by a line feed, with none after the last and no
// byte order mark.
TEST(PlainText, DocumentWithoutEncodingIsUtf8Lf) {
    Document document = Document::from_paragraphs({Paragraph::plain("a"), Paragraph::plain("\xD2\x9B")});
    EXPECT_EQ(as_string(write(document)), "a\n\xD2\x9B");
}

TEST(PlainText, UnmappableCharactersBecomeQuestionMarks) {
    Document document = read(bytes_of("\xCF\xF0\xE8\xE2\xE5\xF2 \xEC\xE8\xF0"));
    // U+049B has no place in windows-1251, the charset detected when the document was read.
    document.blocks.push_back(Paragraph::plain("\xD2\x9B"));
    EXPECT_EQ(as_string(write(document)), "\xCF\xF0\xE8\xE2\xE5\xF2 \xEC\xE8\xF0\n?");
}

TEST(PlainText, DispatchReadsAndRefusesUnmappableSaves) {
    FormatRegistry registry;
    install(registry);
    auto document = core::document::read(bytes_of("\xCF\xF0\xE8\xE2\xE5\xF2\r\n"), DocFormat::Text, registry);
    ASSERT_TRUE(document);
    EXPECT_EQ(document->origin, DocFormat::Text);
    auto same = core::document::write(*document, DocFormat::Text, Unencodable::Refuse, registry);
    ASSERT_TRUE(same);
    EXPECT_EQ(as_string(*same), "\xCF\xF0\xE8\xE2\xE5\xF2\r\n");
    document->blocks.push_back(Paragraph::plain("\xD2\x9B"));
    // The same document is refused or written with a replacement depending only on the Unencodable
    // argument; before the append, Refuse had nothing to object to.
    EXPECT_FALSE(core::document::write(*document, DocFormat::Text, Unencodable::Refuse, registry));
    EXPECT_TRUE(core::document::write(*document, DocFormat::Text, Unencodable::Replace, registry));
}

// "Привет мир \xff конец": UTF-8 with one byte that is no character.
constexpr std::string_view stray = "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82 \xD0\xBC\xD0\xB8\xD1\x80 \xFF "
                                   "\xD0\xBA\xD0\xBE\xD0\xBD\xD0\xB5\xD1\x86";

struct KeptCase {
    const char* label;
    std::string source;
    std::function<void(Document&)> edit;
    std::string saved;
    std::size_t replaced;  // what the save names as invalid_bytes
};

// Fails loudly on a wrong index or block kind: at and std::get both throw.
void append(Document& document, std::size_t block, std::string_view word) {
    std::get<Paragraph>(document.blocks.at(block)).push_text(word, {});
}

// The stray byte \xFF survives as long as its own line is untouched, even if another line is
// edited. Once its line is edited, the line is written anew and the byte becomes EF BF BD, the
// UTF-8 form of U+FFFD, which counts as one replaced byte. Mixed line ends are likewise kept line
// by line.
const KeptCase kept_cases[] = {
    {"unedited", std::string(stray) + "\nnext\n", [](Document&) {}, std::string(stray) + "\nnext\n", 0},
    {"mixed_line_ends_unedited", "one\r\ntwo\nthree\r\n", [](Document&) {}, "one\r\ntwo\nthree\r\n", 0},
    {"other_line_edited", std::string(stray) + "\nnext\n", [](Document& d) { append(d, 1, " word"); },
     std::string(stray) + "\nnext word\n", 0},
    {"its_line_edited", "first\n" + std::string(stray) + "\nlast\n", [](Document& d) { append(d, 1, "!"); },
     "first\n" + std::string(stray.substr(0, stray.find('\xFF'))) + "\xEF\xBF\xBD" + std::string(stray.substr(stray.find('\xFF') + 1))
         + "!\nlast\n",
     1},
};

TEST(PlainText, ASaveKeepsTheBytesOfWhatIsAsRead) {
    FormatRegistry registry;
    install(registry);
    for (const auto& [label, source, edit, saved, replaced] : kept_cases) {
        SCOPED_TRACE(label);
        auto document = core::document::read(bytes_of(source), DocFormat::Text, registry);
        ASSERT_TRUE(document);
        edit(*document);
        auto written = core::document::write(*document, DocFormat::Text, Unencodable::Replace, registry);
        ASSERT_TRUE(written);
        EXPECT_EQ(as_string(*written), saved);
        // Asked of the edited document, so it must name what this very save replaced:
        // invalid_bytes as often as the case says, and no other loss when that is zero.
        Losses losses = losses_as(*document, DocFormat::Text, registry);
        EXPECT_EQ(losses.count(invalid_bytes), replaced);
        EXPECT_EQ(losses.empty(), replaced == 0);
    }
    // The text as an editor holds it, with the bytes it was read from, is that document again.
    for (const auto& [label, source, edit, saved, replaced] : kept_cases) {
        SCOPED_TRACE(std::string(label) + " as text");
        auto read = core::document::read(bytes_of(source), DocFormat::Text, registry);
        ASSERT_TRUE(read);
        edit(*read);
        // Only the edited text, the encoding and the source bytes are passed on, not the document
        // that was read. The unchanged lines therefore have to be found again by comparing the
        // text with the source, and the saved bytes must match those of the first loop.
        const Document document = document_of(plain_text(*read), file_encoding(*read), bytes_of(source));
        auto written = core::document::write(document, DocFormat::Text, Unencodable::Replace, registry);
        ASSERT_TRUE(written);
        EXPECT_EQ(as_string(*written), saved);
        EXPECT_EQ(losses_as(document, DocFormat::Text, registry).count(invalid_bytes), replaced);
    }
    // Another format has no place for the byte: it is named whatever the edit.
    auto document = core::document::read(bytes_of(stray), DocFormat::Text, registry);
    ASSERT_TRUE(document);
    EXPECT_EQ(losses_as(*document, DocFormat::Markdown, registry).count(invalid_bytes), 1u);
}

} // namespace
} // namespace core::document::text
