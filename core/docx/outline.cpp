/*
 * Writes a parsed document as plain text: its blocks first, then notes, comments, header and
 * footer bands, and a last line of page geometry. The helpers append to one string that outline()
 * hands them by reference, so the order of calls is the order of the output. append_cell and
 * append_table call each other for tables inside cells, and the growing indent shows the depth.
 * Text goes out as it stands, without escaping.
 */
#include "core/docx/outline.hpp"

#include <string>
#include <vector>

#include <fmt/format.h>
#include <fmt/ranges.h>

namespace core::document::docx {
namespace {

std::string role_name(const Role& role) {
    switch (role.kind) {
    case Role::Kind::Normal: return "normal";
    case Role::Kind::Title: return "title";
    case Role::Kind::Heading: return fmt::format("heading {}", role.level);
    case Role::Kind::Quote: return "quote";
    case Role::Kind::Code: return "code";
    }
    // Reached only by a kind value that none of the cases names.
    return "?";
}

// A run whose whole text equals atom_text is counted in the brackets and left out of the text. A
// normal paragraph at numbered level 1 with the runs "See ", an atom and "now" gives "[normal,
// numbered list level 1, 1 atoms] See now".
std::string paragraph_line(const Paragraph& paragraph) {
    std::string line = fmt::format("[{}", role_name(paragraph.format.role));
    if (const auto& list = paragraph.format.list)
        line += fmt::format(", {} list level {}", list->kind == ListKind::Bullet ? "bullet" : "numbered", list->level);
    std::size_t atoms = 0;
    for (const auto& run : paragraph.runs)
        atoms += run.text == atom_text ? 1 : 0;
    if (atoms > 0)
        line += fmt::format(", {} atoms", atoms);
    line += "] ";
    for (const auto& run : paragraph.runs) {
        if (run.text != atom_text)
            line += run.text;
    }
    return line;
}

void append_paragraphs(std::string& out, const std::vector<Paragraph>& paragraphs, std::string_view indent) {
    for (const auto& paragraph : paragraphs)
        out += fmt::format("{}{}\n", indent, paragraph_line(paragraph));
}

// Declared ahead because append_cell and append_table call each other.
void append_table(std::string& out, const Table& table, const std::string& indent);

// A cell's contents in the order they stand: its first paragraph's text on
// the cell's line, each later paragraph and each table inside it on lines of
// their own below, at one depth under the cell's line.
void append_cell(std::string& out, const Cell& cell, std::string_view label, const std::string& indent) {
    out += fmt::format("{}  {}: ", indent, label);
    const std::string inside = indent + "    ";
    bool first = true;
    for (const auto& paragraph : cell.paragraphs) {
        // A nested table is held by a paragraph of the cell. When it comes first, the label's line
        // is ended before it, so that the table's own heading starts a line.
        if (const Table* nested = nested_table(paragraph)) {
            if (first)
                out += '\n';
            append_table(out, *nested, inside);
        } else {
            out += fmt::format("{}{}\n", first ? "" : inside, paragraph.text());
        }
        first = false;
    }
    // Still true only for a cell without paragraphs, whose label line nothing has ended yet.
    if (first)
        out += '\n';
}

void append_table(std::string& out, const Table& table, const std::string& indent) {
    out += fmt::format("{}table {} rows x {} columns\n", indent, table.rows.size(), table.columns());
    for (std::size_t r = 0; r < table.rows.size(); ++r)
        for (std::size_t c = 0; c < table.rows[r].cells.size(); ++c) {
            const auto& cell = table.rows[r].cells[c];
            // Rows and cells count from 1, and the second number counts cells, not grid columns:
            // after "cell 1,1 span 2" comes "cell 1,2".
            append_cell(out, cell, fmt::format("cell {},{} span {}", r + 1, c + 1, cell.effective_span()), indent);
        }
}

void append_block(std::string& out, const Block& block) {
    if (const auto* paragraph = std::get_if<Paragraph>(&block)) {
        out += fmt::format("paragraph {}\n", paragraph_line(*paragraph));
    } else if (const auto* table = std::get_if<Table>(&block)) {
        append_table(out, *table, "");
    } else if (std::holds_alternative<PageBreak>(block)) {
        out += "page break\n";
    } else if (std::holds_alternative<Rule>(block)) {
        out += "rule\n";
    } else if (const auto* native = std::get_if<Native>(&block)) {
        out += fmt::format("kept markup: {}\n", native->text);
    }
}

} // namespace

std::string outline(const Document& document) {
    std::string out;
    for (const auto& block : document.blocks)
        append_block(out, block);
    // A note is numbered by its place in the list, while a comment shows its own id.
    for (std::size_t i = 0; i < document.notes.size(); ++i) {
        out += fmt::format("note {}\n", i + 1);
        append_paragraphs(out, document.notes[i].paragraphs, "  ");
    }
    for (const auto& comment : document.comments)
        out += fmt::format("comment {} by {}: {}\n", comment.id, comment.author, comment.text);
    const auto& section = document.section;
    append_paragraphs(out, section.bands.header, "header ");
    append_paragraphs(out, section.bands.footer, "footer ");
    // The first-page and even-page bands are optional, so they are tested before use. A band
    // without paragraphs adds no line.
    if (section.first) {
        append_paragraphs(out, section.first->header, "first-page header ");
        append_paragraphs(out, section.first->footer, "first-page footer ");
    }
    if (section.even) {
        append_paragraphs(out, section.even->header, "even-page header ");
        append_paragraphs(out, section.even->footer, "even-page footer ");
    }
    const auto& page = section.page;
    // The margins stand in the order top, right, bottom, left.
    out += fmt::format("page {:.2f} x {:.2f} pt, margins {:.2f} {:.2f} {:.2f} {:.2f} pt, images {}\n", page.width,
                       page.height, page.margin_top, page.margin_right, page.margin_bottom, page.margin_left,
                       document.images.size());
    return out;
}

} // namespace core::document::docx
