// A save over the source after a small edit: every body element the user did
// not touch is written as it was read, byte for byte (paragraphs holding page
// and column breaks inside their runs, tables, content controls round rows
// and cells), and the final section's properties stay as they were while the
// page setup is as read, absent ones absent.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "core/docx/docx.hpp"
#include "core/document/edit.hpp"
#include "core/package/xml_cuts.hpp"
#include "docx_fixture.hpp"
#include "office_fixture.hpp"

namespace core::document::docx {
namespace {

using namespace testing_fixture;
class DocxKeepSource : public OfficeFixture {
protected:
    // The document written over its source, every XML part checked.
    std::string saved(const Document& document, const std::string& label) const {
        auto written = write(document);
        EXPECT_TRUE(written) << label << ": " << (written ? "" : written.error().text());
        if (!written)
            return {};
        auto copy = as_text(*written);
        expect_wellformed(copy, label);
        return copy;
    }
};

// The fixtures: python-docx documents as a word processor writes them
// (keep_fixtures.py says which).
std::string make_command(const std::filesystem::path& dir, std::string_view kind, const std::filesystem::path& out) {
    return fmt::format("cd '{}' && /usr/bin/python3 '{}/tests/core/docx/keep_fixtures.py' {} '{}'", dir.string(), RAVILO_SOURCE_DIR,
                       kind, out.string());
}

// The body's children as the part has them, each with what follows it.
std::vector<std::string> body_pieces(const std::string& main) {
    auto cuts = xml::child_cuts(main, 1);
    if (!cuts)
        return {};
    std::vector<std::size_t> starts = cuts->at;
    std::vector<std::string> out;
    std::size_t from = cuts->head;
    for (auto at : starts) {
        out.push_back(main.substr(from, at - from));
        from = at;
    }
    out.push_back(main.substr(from, cuts->tail - from));
    return out;
}

std::size_t count(std::string_view text, std::string_view what) {
    std::size_t n = 0;
    for (auto at = text.find(what); at != std::string_view::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

std::size_t paragraphs(std::string_view text) { return count(text, "<w:p>") + count(text, "<w:p ") + count(text, "<w:p/>"); }

enum class Where { Title, End };

// Types the word at the start of the first paragraph or the end of the last.
void type_word(Document& document, Where where, std::string_view word) {
    auto segments = edit::segments(document.blocks);
    const edit::FlowSegment* flow = nullptr;
    for (const auto& segment : segments) {
        if (const auto* found = std::get_if<edit::FlowSegment>(&segment); found && (where == Where::End || !flow))
            flow = found;
    }
    ASSERT_TRUE(flow);
    edit::with_flow(document.blocks, flow->first, [&](std::vector<Paragraph>& flow_paragraphs) {
        std::size_t position = 0;
        if (where == Where::End) {
            const std::size_t last = flow_paragraphs.size() - 1;
            position = edit::paragraph_start(flow_paragraphs, last) + flow_paragraphs[last].char_len();
        }
        edit::insert(flow_paragraphs, position, word, edit::style_at(flow_paragraphs, position));
    });
}

// The fixture of that kind, as its bytes.
std::string made(const std::filesystem::path& dir, std::string_view kind) {
    const auto file = dir / fmt::format("{}.docx", kind);
    EXPECT_EQ(shell(make_command(dir, kind, file)), 0) << kind;
    return slurp(file);
}

// Every part of `copy` but the main one as in `source`, and every body child
// of the main part but the edited ones (those `edited` says) and the final
// section's properties, byte for byte.
void expect_others_as_read(const std::string& source, const std::string& copy, const std::string& label,
                           const std::function<bool(std::size_t, const std::string&)>& edited) {
    const auto old_pieces = body_pieces(entry(source, "word/document.xml"));
    const auto new_pieces = body_pieces(entry(copy, "word/document.xml"));
    ASSERT_EQ(new_pieces.size(), old_pieces.size()) << label;
    for (std::size_t k = 0; k < old_pieces.size(); ++k) {
        if (!edited(k, new_pieces[k]) && !old_pieces[k].starts_with("<w:sectPr")) {
            EXPECT_EQ(new_pieces[k], old_pieces[k]) << label << ": body child " << k;
        }
    }
    auto package = package::Package::open(source);
    ASSERT_TRUE(package);
    for (const auto& name : package->names()) {
        if (name != "word/document.xml") {
            EXPECT_EQ(entry(copy, name), entry(source, name)) << label << ": " << name;
        }
    }
}

struct Case {
    std::string_view kind;
    Where where;
    std::size_t edited;  // the body child that changes
};

TEST_F(DocxKeepSource, AWordTypedChangesThatParagraphAlone) {
    const Case cases[] = {
        {"breaks", Where::Title, 0},
        {"breaks", Where::End, 5},
        {"bare-section", Where::Title, 0},
        {"no-section", Where::End, 5},
        {"controls", Where::End, 2},
    };
    for (const auto& c : cases) {
        const auto label = fmt::format("{} at {}", c.kind, c.where == Where::Title ? "title" : "end");
        const auto source = made(m_dir, c.kind);
        auto document = read(as_bytes(source));
        ASSERT_TRUE(document) << label << ": " << document.error().text();
        edit::ensure_editable(document->blocks);
        type_word(*document, c.where, "Zqx");
        const auto copy = saved(*document, label);

        const auto before = entry(source, "word/document.xml");
        const auto after = entry(copy, "word/document.xml");
        EXPECT_EQ(paragraphs(after), paragraphs(before)) << label;
        EXPECT_EQ(count(after, "<w:sdt>"), count(before, "<w:sdt>")) << label;
        EXPECT_EQ(count(after, "<w:dataBinding "), count(before, "<w:dataBinding ")) << label;
        expect_others_as_read(source, copy, label, [&](std::size_t k, const std::string& piece) {
            if (k != c.edited)
                return false;
            EXPECT_NE(piece.find("Zqx"), std::string::npos) << label << ": " << piece;
            return true;
        });
        // The final section as read: without a page size or margins, or none at all.
        if (c.kind == "bare-section") {
            EXPECT_EQ(count(after, "<w:pgSz"), 0u) << label;
            EXPECT_EQ(count(after, "<w:pgMar"), 0u) << label;
        }
        if (c.kind == "no-section") {
            EXPECT_EQ(count(after, "<w:sectPr"), 0u) << label;
        }
    }
}

// The second table of the part, one that holds none: the inner one.
std::string inner_table(const std::string& main) {
    const auto outer = main.find("<w:tbl>");
    const auto begin = outer == std::string::npos ? outer : main.find("<w:tbl>", outer + 1);
    if (begin == std::string::npos)
        return {};
    return main.substr(begin, main.find("</w:tbl>", begin) + 8 - begin);
}

// A word typed in a table's cell: beside the table that cell holds, or in a
// cell inside content controls. The other cells, the inner table and the
// controls stay as read.
TEST_F(DocxKeepSource, AWordTypedInACellKeepsItsTableAndControls) {
    struct CellCase {
        std::string_view kind;
        std::size_t row, cell;
        std::size_t new_paragraphs;  // the word's own paragraph beside a table
    };
    const CellCase cases[] = {{"nested", 0, 0, 1}, {"controls", 1, 0, 0}, {"controls", 1, 1, 0}};
    for (const auto& c : cases) {
        const auto label = fmt::format("{} in cell {},{}", c.kind, c.row, c.cell);
        const auto source = made(m_dir, c.kind);
        auto document = read(as_bytes(source));
        ASSERT_TRUE(document) << label << ": " << document.error().text();
        edit::ensure_editable(document->blocks);
        auto table = std::ranges::find_if(document->blocks, [](const Block& b) { return std::holds_alternative<Table>(b); });
        ASSERT_NE(table, document->blocks.end()) << label;
        auto& cell = std::get<Table>(*table).rows.at(c.row).cells.at(c.cell).paragraphs;
        // At the end of the cell's first paragraph: after the inner table's object.
        const std::size_t position = cell.at(0).char_len();
        edit::insert(cell, position, "Zqx", edit::style_at(cell, position));
        const auto copy = saved(*document, label);
        const auto before = entry(source, "word/document.xml");
        const auto after = entry(copy, "word/document.xml");
        EXPECT_EQ(count(after, "Zqx"), 1u) << label;
        EXPECT_EQ(paragraphs(after), paragraphs(before) + c.new_paragraphs) << label << "\n" << after;
        EXPECT_EQ(count(after, "<w:sdt>"), count(before, "<w:sdt>")) << label;
        EXPECT_EQ(count(after, "<w:dataBinding "), count(before, "<w:dataBinding ")) << label;
        if (c.kind == "nested") {
            const auto inner = inner_table(before);
            ASSERT_FALSE(inner.empty()) << before;
            EXPECT_NE(after.find(inner), std::string::npos) << label << ": the inner table as read\n" << inner << "\n" << after;
            EXPECT_NE(after.find("</w:tbl><w:p><w:r><w:t>Zqx</w:t></w:r></w:p>"), std::string::npos) << label << "\n" << after;
        } else {
            // The word lands inside the control round its cell.
            const auto tag = fmt::format(R"(<w:tag w:val="{}"/>)", c.cell == 0 ? "Description" : "Price");
            const auto control = after.find(tag);
            ASSERT_NE(control, std::string::npos) << label << "\n" << after;
            EXPECT_LT(after.find("Zqx", control), after.find("</w:sdt>", control)) << label << "\n" << after;
        }
        // The body's other children as read.
        expect_others_as_read(source, copy, label,
                              [](std::size_t, const std::string& piece) { return piece.find("Zqx") != std::string::npos; });
    }
}

} // namespace
} // namespace core::document::docx
