// Random documents with text full of Markdown's own characters: what the
// writer makes reads back as the same document.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "core/markdown/markdown.hpp"
#include "tests/core/html/outline.hpp"
#include "tests/support/files.hpp"
#include "tests/support/shell.hpp"
#include "tests/support/temp_dir.hpp"
#include "tests/support/words.hpp"

namespace core::document::markdown {
namespace {

// Makes only documents that Markdown can hold exactly, since the test compares them for equality.
// All choices are drawn from one engine, so adding, removing or moving a draw changes every
// document after it. The distribution's algorithm is left to the standard library, so a seed
// repeats its documents only with the same library.
class Generator {
public:
    explicit Generator(std::uint32_t seed) : m_random(seed) {}

    Document document() {
        Document d;
        // The number of notes is settled before any text is made. Paragraphs, those of the notes
        // included, may thus refer to a note that is built later, and each index stays below the
        // final count.
        const std::size_t notes = pick(3);
        for (std::size_t n = 0; n < notes; ++n) {
            Note note;
            for (std::size_t k = 0, count = 1 + pick(2); k < count; ++k)
                note.paragraphs.push_back(paragraph(Role::normal(), notes, false));
            d.notes.push_back(std::move(note));
        }
        // Level of the list item just added, or -1 when the last block was not an item.
        int level = -1;
        for (std::size_t b = 0, count = 1 + pick(8); b < count; ++b) {
            // Of ten draws, one each makes a table, a rule, a page break or code, two make a list
            // item and four make a paragraph, quote or heading.
            switch (pick(10)) {
            case 0: d.blocks.push_back(table(notes)); level = -1; break;
            case 1: d.blocks.push_back(Rule{}); level = -1; break;
            case 2: d.blocks.push_back(PageBreak{}); level = -1; break;
            case 3: {
                // A block right after another is marked as one of its own and set
                // apart from it, as the reader marks it.
                Paragraph p = code();
                // This points into the blocks, so it must be used before the push below, which may
                // move them.
                const auto* before = d.blocks.empty() ? nullptr : std::get_if<Paragraph>(&d.blocks.back());
                if (before && before->format.role.is(Role::Kind::Code)) {
                    // Code paragraphs in a row without this mark are written into one fence and
                    // would read back as a single block.
                    p.native = Native{"", "", DocFormat::Markdown};
                    p.format.space_before = 6;
                }
                d.blocks.push_back(std::move(p));
                level = -1;
                break;
            }
            case 4:
            case 5: {
                // An item goes at most one level deeper than the one before: after level 1 the
                // choice is 0 to 2. From -1 the unsigned sum wraps to 1, so the only choice is 0.
                // A deeper jump would be written under the deepest open item and come back with
                // another level.
                level = static_cast<int>(pick(static_cast<std::size_t>(level) + 2));
                Paragraph p = paragraph(pick(4) == 0 ? Role::quote() : Role::normal(), notes, true);
                p.format.list = ListItem{pick(2) ? ListKind::Bullet : ListKind::Numbered, static_cast<std::uint8_t>(level),
                                         std::nullopt};
                d.blocks.push_back(std::move(p));
                break;
            }
            default: {
                // Level 3 is the deepest heading here because the reader turns deeper ones into
                // it.
                Role roles[] = {Role::normal(), Role::normal(), Role::quote(), Role::heading(1), Role::heading(3)};
                Role role = roles[pick(5)];
                // Headings get no line breaks, since a "#" heading ends with its line.
                d.blocks.push_back(paragraph(role, notes, !role.is(Role::Kind::Heading)));
                level = -1;
            }
            }
        }
        return d;
    }

private:
    // Gives 0 to n - 1. n must be at least 1: for 0 the upper bound would wrap to the largest
    // size, which is why callers check that there are notes before drawing one.
    std::size_t pick(std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(m_random); }

    // The pieces are joined with nothing between them, so they form markup by chance, such as "["
    // "a" "](". At least one is drawn and none is empty, so the result is never empty.
    std::string text(bool breaks) {
        static const std::vector<std::string> pieces = {
            "a", "b", "Z", "ў", "1", "42", " ", "  ", "*", "_", "~", "~~", "`", "```", "[", "]", "|", "#", "-", "+", "=",
            "1.", "3)", ".", "(", ")", "!", "\\", "<", ">", "&", "&amp;", "<br>", "**", ":", "---", "[^1]", "]("};
        std::string out;
        // Line breaks inside a run only: at a run's edge the writer keeps a
        // break outside the run's markers, so the break loses the formatting.
        for (std::size_t i = 0, count = 1 + pick(6); i < count; ++i) {
            if (breaks && i > 0 && pick(12) == 0)
                out += "\u2028";
            out += pieces[pick(pieces.size())];
        }
        return out;
    }

    // The targets hold spaces, brackets, a no-break space and literal percent sequences, so that a
    // wrong escape or one decoding too many changes the link.
    RunStyle style() {
        static const char* const targets[] = {"https://example.org/a_(b) c", "docs/a b.md", "#top", "mailto:x@y.z",
                                              "http://h/%20<x>", "a\u00A0b%C2%A0"};
        RunStyle s;
        s.bold = pick(3) == 0;
        s.italic = pick(3) == 0;
        s.strike = pick(6) == 0;
        s.underline = pick(6) == 0;
        s.vertical = static_cast<std::uint8_t>(pick(8) == 0 ? 1 + pick(2) : 0);
        if (pick(5) == 0)
            s.link = Symbol(targets[pick(6)]);
        return s;
    }

    Paragraph paragraph(Role role, std::size_t notes, bool breaks) {
        Paragraph p;
        p.format.role = role;
        for (std::size_t r = 0, count = 1 + pick(5); r < count; ++r) {
            if (notes > 0 && pick(6) == 0) {
                p.runs.push_back(Run::note_atom(pick(notes)));
                // A note reference carries no text or style of its own, so the rest of the step is
                // skipped.
                continue;
            }
            Run run = Run::plain(text(breaks), style());
            // Neighbouring runs of the same style leave no trace of their border in Markdown and
            // read back as one, so they are joined here; otherwise the comparison of blocks would
            // fail. A note reference between them keeps them apart.
            if (!p.runs.empty() && p.runs.back().is_plain() && p.runs.back().style == run.style)
                p.runs.back().text += run.text;
            else
                p.runs.push_back(std::move(run));
        }
        return p;
    }

    Paragraph code() {
        Paragraph p;
        p.format.role = Role::code();
        static const char* const lines[] = {"", "  x = *y*;", "```", "# not", "- [ ] a | b", "\tindented  "};
        // A block is one paragraph holding its lines.
        std::string text = lines[pick(6)];
        // Adds up to two lines, so a block has one to three. A line of backticks among them forces
        // the writer to choose another fence.
        for (std::size_t n = pick(3); n > 0; --n)
            text += "\u2028" + std::string(lines[pick(6)]);
        // A block whose only line is empty has no run at all, not a run with empty text; the two
        // would compare as different.
        if (!text.empty())
            p.runs.push_back(Run::plain(text));
        return p;
    }

    Table table(std::size_t notes) {
        Table t;
        // Every row gets the same number of cells, because the writer fills a short row with empty
        // ones and they would be read back as cells.
        std::size_t columns = 1 + pick(3);
        for (std::size_t r = 0, rows = 1 + pick(3); r < rows; ++r) {
            Row row;
            row.header = r == 0;  // a pipe table's first row is its head
            for (std::size_t c = 0; c < columns; ++c) {
                Cell cell;
                // Drops whatever a new cell starts with, so that it holds just the one or two
                // paragraphs drawn below.
                cell.paragraphs.clear();
                // No line breaks in cells: there "<br>" parts paragraphs, so a break would read
                // back as two of them.
                for (std::size_t k = 0, count = 1 + pick(2); k < count; ++k)
                    cell.paragraphs.push_back(paragraph(Role::normal(), notes, false));
                row.cells.push_back(std::move(cell));
            }
            t.rows.push_back(std::move(row));
        }
        return t;
    }

    std::mt19937 m_random;
};

TEST(MarkdownRoundTrip, RandomDocumentsReadBackUnchanged) {
    Generator generator(20261227);
    for (int i = 0; i < 10000; ++i) {
        Document d = generator.document();
        std::string written = write(d);
        Document again = read(written);
        // The outline is compared first because its difference is readable; the exact comparisons
        // after it catch what the outline leaves out, such as code style and indents. ASSERT stops
        // at the first document that fails instead of printing thousands.
        ASSERT_EQ(testing_outline::outline_with_notes(again), testing_outline::outline_with_notes(d))
            << "document " << i << ":\n" << written;
        ASSERT_EQ(again.blocks, d.blocks) << "document " << i << ":\n" << written;
        ASSERT_EQ(again.notes, d.notes) << "document " << i << ":\n" << written;
        // Writing must also be stable: the text made from what was read is the same, byte for
        // byte.
        ASSERT_EQ(write(again), written);
    }
}

// The letters of a text run together: pandoc lays table cells out in
// columns, breaking words, and joins the paragraphs of a cell.
std::string letters(std::string_view text) {
    std::string out;
    // With no separator kept, "ab c" and "a bc" are equal, so the check is on the characters and
    // their order, not on spacing.
    for (const std::string& word : test_support::words(text))
        out += word;
    return out;
}

TEST(MarkdownRoundTrip, PandocReadsTheTextWeWrite) {
    if (!test_support::succeeds("command -v pandoc"))
        GTEST_SKIP() << "pandoc is part of the test setup";
    test_support::TempDir dir("ravilo-markdown-pandoc-");
    Generator generator(7);
    // Far fewer documents than above, since each one starts a pandoc process.
    for (int i = 0; i < 40; ++i) {
        // pandoc prints a note once for each reference to it, after the body,
        // drops notes nothing refers to and has no notes inside notes.
        Document d = generator.document();
        for (Note& note : d.notes)
            for (Paragraph& p : note.paragraphs)
                std::erase_if(p.runs, [](const document::Run& r) { return r.note.has_value(); });
        std::string text = d.plain_text();
        // Adds a note's paragraphs once per reference, to match what pandoc prints: a note
        // referred to twice is added twice, an unused one not at all.
        for (const Block& block : d.blocks)
            for (const Paragraph* p : Document::block_paragraphs(block))
                for (const document::Run& run : p->runs)
                    if (run.note)
                        for (const Paragraph& q : d.notes[*run.note].paragraphs)
                            text += "\n" + q.text();
        std::string written = write(d);
        test_support::write_file(dir / "doc.md", written);
        // The path is in single quotes for the shell, so it may hold spaces but not a single
        // quote.
        std::string theirs = test_support::shell("pandoc -f markdown -t plain --columns=1000 '" + (dir / "doc.md").string() + "'");
        EXPECT_EQ(letters(theirs), letters(text)) << "document " << i << ":\n" << written;
    }
}

// A link's target reaches a CommonMark reader as the document holds it: its
// own escapes (a "%20", a fragment) are not escaped again.
TEST(MarkdownRoundTrip, PandocFindsTheLinkTargetsWeWrite) {
    if (!test_support::succeeds("command -v pandoc"))
        GTEST_SKIP() << "pandoc is part of the test setup";
    test_support::TempDir dir("ravilo-markdown-targets-");
    struct Target {
        std::string_view held, href;
    };
    // In "a%2520b" one decoding too many would give "%20" and one escaping too many "%252520";
    // either would miss the expected attribute.
    for (const auto& [held, href] : {Target{"https://x.org/wiki/Implementation%20Status#status-12", "https://x.org/wiki/Implementation%20Status#status-12"},
                                     Target{"https://x.org/a%2520b", "https://x.org/a%2520b"},
                                     Target{"https://x.org/blob/f.c#L123", "https://x.org/blob/f.c#L123"},
                                     Target{"docs/a b(1).md", "docs/a b(1).md"}}) {
        Paragraph p;
        p.runs.push_back(Run::plain("see"));
        p.runs[0].style.link = Symbol(held);
        Document d;
        d.blocks.push_back(p);
        const std::string written = write(d);
        test_support::write_file(dir / "doc.md", written);
        const std::string html = test_support::shell("pandoc -f gfm -t html '" + (dir / "doc.md").string() + "'");
        // The search includes the closing quote, so a target that merely begins with the expected
        // one does not pass.
        EXPECT_NE(html.find("href=\"" + std::string(href) + "\""), std::string::npos) << written << html;
        Document again = read(written);
        // at() throws when the block or run is missing, which fails the test instead of reading
        // out of bounds.
        EXPECT_EQ(std::get<Paragraph>(again.blocks.at(0)).runs.at(0).style.link, Symbol(held)) << written;
    }
}

} // namespace
} // namespace core::document::markdown
