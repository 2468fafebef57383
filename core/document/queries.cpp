// Whole-document queries: plain text, block paragraphs, lossy and foreign checks.
#include "core/document/model.hpp"

#include <algorithm>
#include <string>

namespace core::document {
namespace {

// Joins several lambdas into one visitor for std::visit. The using declaration brings each base's
// call operator into one overload set, so the block's type picks the lambda.
template <typename... F>
struct Overload : F... {
    using F::operator()...;
};
template <typename... F>
Overload(F...) -> Overload<F...>;

// Cuts each occurrence of atom_text and copies other bytes one at a time. Near the end compare()
// looks at the shorter remainder, which cannot equal the full marker, so a partial marker is kept
// as text.
std::string remove_atoms(std::string text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        if (text.compare(i, atom_text.size(), atom_text) == 0) {
            i += atom_text.size();
        } else {
            out += text[i++];
        }
    }
    return out;
}

// Writes one line per row with tabs between cells, so cells "a" and "b" give "a\tb". A row without
// cells still adds an empty line.
void add_table_lines(const Table& table, std::vector<std::string>& lines) {
    for (const auto& row : table.rows) {
        std::string line;
        for (std::size_t i = 0; i < row.cells.size(); ++i) {
            if (i > 0)
                line += '\t';
            line += row.cells[i].text();
        }
        lines.push_back(std::move(line));
    }
}

// An absent native is not foreign; only markup kept from another format counts.
bool foreign(const Box<Native>& native, DocFormat format) { return native && native->format != format; }

bool paragraph_has_foreign(const Paragraph& paragraph, DocFormat format) {
    if (foreign(paragraph.native, format))
        return true;
    for (const auto& run : paragraph.runs) {
        // A page's picture reference whose file was read is carried as the picture.
        const bool read_picture = run.image && run.native
                               && (run.native->format == DocFormat::Html || run.native->format == DocFormat::Markdown);
        // The picture exemption covers the run's native only; a foreign wrapper around the same
        // picture still counts.
        if ((foreign(run.native, format) && !read_picture) || foreign(run.wrapper, format))
            return true;
    }
    return false;
}

bool bands_present(const Document& document) { return std::ranges::any_of(document.sections(), &Section::has_bands); }

bool has_non_left_layout(const ParagraphFormat& f) {
    return f.align != Align::Left || f.line_spacing || f.space_before || f.space_after || f.indent_left != 0 ||
           f.indent_right != 0 || f.first_line_indent != 0;
}

// The format is a parameter because lossy_for_markdown() starts with this check too, and kept
// markup is foreign relative to the format being written. The page must equal the default setup
// exactly, so a Letter page of 612 by 792 already counts as a loss.
bool lossy_for_html(const Document& document, DocFormat asked) {
    if (bands_present(document) || document.section.page != PageSetup{} || !document.comments.empty())
        return true;
    for (const auto* paragraph : document.body_paragraphs()) {
        for (const auto& run : paragraph->runs) {
            if (run.field || run.comment)
                return true;
        }
    }
    return document.has_foreign_parts(asked);
}

bool lossy_for_markdown(const Document& document) {
    if (lossy_for_html(document, DocFormat::Markdown))
        return true;
    // Pictures are written as data, unsized; one the file named by its address keeps it.
    std::vector<bool> named(document.images.size());
    for (const auto* paragraph : document.body_paragraphs()) {
        for (const auto& run : paragraph->runs) {
            if (run.image && *run.image < named.size() && run.native && run.native->format == DocFormat::Markdown)
                named[*run.image] = true;
        }
    }
    // One image without a Markdown run naming it is enough, including an image that no run shows.
    // With no images the list is empty and the check passes.
    if (std::ranges::find(named, false) != named.end())
        return true;
    for (const auto* paragraph : document.body_paragraphs()) {
        // A list item's continuation is written at the item's indent.
        const auto& f = paragraph->format;
        // The exception forgives only the left and first-line indents of a continued list item;
        // alignment, spacing or a right indent still counts as a loss.
        if ((has_non_left_layout(f) && !(continued_level(f) && f.align == Align::Left && !f.line_spacing && !f.space_before
                                         && !f.space_after && f.indent_right == 0))
            || f.role.is(Role::Kind::Title))
            return true;
        for (const auto& run : paragraph->runs) {
            const auto& s = run.style;
            if (s.size || s.font || s.color || s.highlight || run.revision)
                return true;
        }
    }
    for (const auto& block : document.blocks) {
        const auto* table = std::get_if<Table>(&block);
        if (!table)
            continue;
        // Column widths and cells spanning more than one column count as losses; a table with
        // neither passes.
        if (!table->widths.empty())
            return true;
        for (const auto& row : table->rows) {
            for (const auto& cell : row.cells) {
                if (cell.span > 1)
                    return true;
            }
        }
    }
    return false;
}

bool run_lossy_for_text(const Run& run) {
    const auto& s = run.style;
    return s.bold || s.italic || s.underline || s.strike || s.code || s.size || s.font || s.color || s.highlight || s.link ||
           s.vertical != baseline || !run.is_plain();
}

// Page breaks and rules are not losses here, unlike tables and native blocks, which count whatever
// they hold.
bool lossy_for_text(const Document& document) {
    if (bands_present(document))
        return true;
    for (const auto& block : document.blocks) {
        if (std::holds_alternative<Table>(block) || std::holds_alternative<Native>(block))
            return true;
    }
    for (const auto& block : document.blocks) {
        const auto* paragraph = std::get_if<Paragraph>(&block);
        if (!paragraph)
            continue;
        const auto& f = paragraph->format;
        if (!f.role.is(Role::Kind::Normal) || f.list || has_non_left_layout(f))
            return true;
        for (const auto& run : paragraph->runs) {
            if (run_lossy_for_text(run))
                return true;
        }
    }
    return false;
}

} // namespace

// The pointers refer into the block itself, so they last only while its paragraphs stay in place.
// Table paragraphs come row by row, then cell by cell; other block kinds give an empty list.
std::vector<const Paragraph*> Document::block_paragraphs(const Block& block) {
    std::vector<const Paragraph*> out;
    if (const auto* paragraph = std::get_if<Paragraph>(&block)) {
        out.push_back(paragraph);
    } else if (const auto* table = std::get_if<Table>(&block)) {
        for (const auto& row : table->rows) {
            for (const auto& cell : row.cells) {
                for (const auto& p : cell.paragraphs)
                    out.push_back(&p);
            }
        }
    }
    return out;
}

// Block paragraphs come first in document order, then those of the notes. Endnotes and bands are
// not included, so callers that need them must add them.
std::vector<const Paragraph*> Document::body_paragraphs() const {
    std::vector<const Paragraph*> out;
    for (const auto& block : blocks) {
        auto paragraphs = block_paragraphs(block);
        out.insert(out.end(), paragraphs.begin(), paragraphs.end());
    }
    for (const auto& note : notes) {
        for (const auto& p : note.paragraphs)
            out.push_back(&p);
    }
    return out;
}

namespace {

// Copies the endnotes not marked in skipped, putting the mark before the first paragraph: mark "1"
// with paragraphs "A" and "B" gives "[1] A" and "B". An index past the end of skipped counts as
// not skipped, so an empty list keeps them all.
std::vector<Paragraph> led_endnotes(const std::vector<Endnote>& endnotes, const std::vector<bool>& skipped) {
    std::vector<Paragraph> out;
    for (std::size_t index = 0; index < endnotes.size(); ++index) {
        if (index < skipped.size() && skipped[index])
            continue;
        const auto& endnote = endnotes[index];
        // An endnote without paragraphs still gets one, holding just its mark.
        Paragraph lead = endnote.paragraphs.empty() ? Paragraph{} : endnote.paragraphs.front();
        lead.runs.insert(lead.runs.begin(), Run::plain("[" + endnote.mark + "] "));
        out.push_back(std::move(lead));
        for (std::size_t i = 1; i < endnote.paragraphs.size(); ++i)
            out.push_back(endnote.paragraphs[i]);
    }
    return out;
}

void mark_referenced(const std::vector<Paragraph>& paragraphs, std::vector<bool>& referenced) {
    for (const auto& paragraph : paragraphs) {
        for (const auto& run : paragraph.runs) {
            // The bounds check matters because a run may carry an index with no matching endnote,
            // and writing there would go past the flags.
            if (auto endnote = run.endnote(); endnote && *endnote < referenced.size())
                referenced[*endnote] = true;
        }
    }
}

} // namespace

std::vector<Paragraph> Document::endnote_paragraphs() const { return led_endnotes(endnotes, {}); }

// References are gathered from blocks, tables and notes first, then from the bands, since
// body_paragraphs() leaves those out.
std::vector<Paragraph> Document::unreferenced_endnote_paragraphs() const {
    std::vector<bool> referenced(endnotes.size(), false);
    for (const auto* paragraph : body_paragraphs()) {
        for (const auto& run : paragraph->runs) {
            if (auto endnote = run.endnote(); endnote && *endnote < referenced.size())
                referenced[*endnote] = true;
        }
    }
    for (const auto* band : band_paragraphs())
        mark_referenced(*band, referenced);
    return led_endnotes(endnotes, referenced);
}

// Gathers lines first and puts newlines only between them, so the text has no trailing newline of
// its own. A page break between "a" and "b" gives "a\n\f\nb", a rule there "a\n\nb". Note and
// endnote bodies are not part of the result.
std::string Document::plain_text() const {
    std::vector<std::string> lines;
    for (const auto& block : blocks) {
        std::visit(Overload{
                       [&](const Paragraph& p) { lines.push_back(p.text()); },
                       [&](const Table& t) { add_table_lines(t, lines); },
                       [&](const PageBreak&) { lines.emplace_back("\f"); },
                       [&](const Rule&) { lines.emplace_back(); },
                       [&](const Native& n) { lines.push_back(n.text); },
                   },
                   block);
    }
    std::string text;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i > 0)
            text += '\n';
        text += lines[i];
    }
    // Atoms are removed once from the joined text, which covers paragraphs, table cells and native
    // text alike.
    return remove_atoms(std::move(text));
}

// Stops at the first foreign part found. Tables are checked at each level that can hold a native:
// the table, its rows, its cells, then the paragraphs inside them.
bool Document::has_foreign_parts(DocFormat format) const {
    for (const auto& block : blocks) {
        if (const auto* paragraph = std::get_if<Paragraph>(&block)) {
            if (paragraph_has_foreign(*paragraph, format))
                return true;
        } else if (const auto* table = std::get_if<Table>(&block)) {
            if (foreign(table->native, format))
                return true;
            for (const auto& row : table->rows) {
                if (foreign(row.native, format)
                    || std::ranges::any_of(row.cells, [&](const Cell& cell) { return foreign(cell.native, format); }))
                    return true;
            }
            for (const auto* p : block_paragraphs(block)) {
                if (paragraph_has_foreign(*p, format))
                    return true;
            }
        } else if (const auto* native = std::get_if<Native>(&block)) {
            if (native->format != format)
                return true;
        }
    }
    return false;
}

// The first four formats lose only parts kept from some other format, while the last three also
// lose features they cannot express. A value outside the enum reports no loss.
bool Document::is_lossy_as(DocFormat format) const {
    switch (format) {
    case DocFormat::Docx:
    case DocFormat::Odt:
    case DocFormat::Rtf:
    case DocFormat::Rtfd: return has_foreign_parts(format);
    case DocFormat::Html: return lossy_for_html(*this, DocFormat::Html);
    case DocFormat::Markdown: return lossy_for_markdown(*this);
    case DocFormat::Text: return lossy_for_text(*this);
    }
    return false;
}

} // namespace core::document
