// Grid operations of Table: rows, columns, merging, splitting and widths.
#include "core/document/model.hpp"

#include <algorithm>
#include <numeric>
#include <utility>

namespace core::document {
namespace {

// Paragraphs without characters do not count, so a cell with only empty ones has nothing to keep
// in a merge.
bool has_characters(const Cell& cell) {
    return std::ranges::any_of(cell.paragraphs, [](const Paragraph& p) { return p.char_len() > 0; });
}

// An empty paragraph formatted as the cell's first one: text typed into a new
// row takes the row's font, size and alignment, not the document's defaults.
// The empty run carries the character format, as the caret reads it from there.
Paragraph empty_like(const Cell& cell) {
    Paragraph out;
    if (cell.paragraphs.empty())
        return out;
    const Paragraph& model = cell.paragraphs.front();
    out.format = model.format;
    out.native = model.native;
    if (out.format.list)
        out.format.list->start.reset(); // the new item follows on from the one above
    auto plain = std::ranges::find_if(model.runs, [](const Run& run) { return run.is_plain(); });
    if (plain != model.runs.end()) {
        RunStyle style = plain->style;
        // Without this, text typed into the new row would become part of the model cell's link.
        style.link.reset();
        out.runs.push_back(Run::plain(std::string(), std::move(style)));
    }
    return out;
}

void append_text_lines(const Table& table, std::string& out) {
    for (const Row& row : table.rows) {
        for (const Cell& cell : row.cells) {
            for (const Paragraph& paragraph : cell.paragraphs) {
                // The separator goes in only once something has been written, so empty paragraphs
                // at the start leave none.
                if (!out.empty())
                    out += "\u2028";
                if (const Table* inner = nested_table(paragraph)) {
                    append_text_lines(*inner, out);
                    continue;
                }
                for (const Run& run : paragraph.runs) {
                    // A run that stands for an object contributes the text kept with its markup,
                    // not the placeholder character.
                    if (run.text != atom_text)
                        out += run.text;
                    else if (run.native)
                        out += run.native->text;
                }
            }
        }
    }
}

} // namespace

// Wraps a table as the single run of a paragraph, the form that nested_table() recognises. The
// text is gathered before the table is moved away, and cleared first because append_text_lines()
// adds to what it is given.
Paragraph nested_table_paragraph(Table table, Native markup) {
    markup.text.clear();
    append_text_lines(table, markup.text);
    if (!markup.names)
        markup.names = NativeNames{};
    markup.names->table = std::make_shared<const Table>(std::move(table));
    Run run;
    run.text = atom_text;
    run.native = std::move(markup);
    Paragraph paragraph;
    paragraph.runs.push_back(std::move(run));
    return paragraph;
}

// Only a paragraph whose sole run carries a table counts; one with text beside the table gives
// null. The table stays owned by the run, so the pointer must not outlive it.
const Table* nested_table(const Paragraph& paragraph) {
    if (paragraph.runs.size() != 1)
        return nullptr;
    const auto& native = paragraph.runs[0].native;
    if (!native || !native->names || !native->names->table)
        return nullptr;
    return native->names->table.get();
}

namespace {

bool holds_table(const Run& run) { return run.text == atom_text && run.native && run.native->names && run.native->names->table; }

bool table_beside_text(const Paragraph& paragraph) {
    return paragraph.runs.size() > 1 && std::ranges::any_of(paragraph.runs, holds_table);
}

} // namespace

// Splits paragraphs so that each table stands alone: runs "a", table, "b" become three paragraphs.
// No value means that nothing needed splitting, and the caller can keep its list without a copy.
std::optional<std::vector<Paragraph>> tables_apart(const std::vector<Paragraph>& paragraphs) {
    if (std::ranges::none_of(paragraphs, table_beside_text))
        return std::nullopt;
    std::vector<Paragraph> out;
    for (const auto& paragraph : paragraphs) {
        if (!table_beside_text(paragraph)) {
            out.push_back(paragraph);
            continue;
        }
        bool markup_placed = false;
        Paragraph text;
        const auto put_text = [&] {
            // Runs without a character (the caret's style) make no paragraph of their own.
            if (text.char_len() == 0) {
                text.runs.clear();
                return;
            }
            text.format = paragraph.format;
            // Only the first piece of text takes the paragraph's own markup, so it is not
            // repeated; every piece takes the format.
            if (!std::exchange(markup_placed, true))
                text.native = paragraph.native;
            out.push_back(std::exchange(text, {}));
        };
        for (const auto& run : paragraph.runs) {
            if (!holds_table(run)) {
                text.runs.push_back(run);
                continue;
            }
            put_text();
            Paragraph table;
            table.runs.push_back(run);
            out.push_back(std::move(table));
        }
        // Places the text after the last table, which no later run would flush.
        put_text();
    }
    return out;
}

Table Table::grid(std::size_t rows, std::size_t columns) {
    Table table;
    table.rows.assign(std::max<std::size_t>(rows, 1), Row::empty(std::max<std::size_t>(columns, 1)));
    return table;
}

// Rows may differ in width, so the widest one sets the count; a table without rows has 0.
std::size_t Table::columns() const {
    std::size_t widest = 0;
    for (const auto& row : rows)
        widest = std::max(widest, row.columns());
    return widest;
}

// Counts only the unbroken run of header rows at the top; one marked further down is left out.
std::size_t Table::head_rows() const {
    std::size_t n = 0;
    while (n < rows.size() && rows[n].header)
        ++n;
    return n;
}

// No value means either that the alignments differ or that no paragraph was found. Rows too short
// for the column have no say.
std::optional<Align> Table::column_align(std::size_t column) const {
    std::optional<Align> shared;
    for (const Row& row : rows) {
        if (column >= row.cells.size())
            continue;
        for (const Paragraph& paragraph : row.cells[column].paragraphs) {
            if (shared && *shared != paragraph.format.align)
                return std::nullopt;
            shared = paragraph.format.align;
        }
    }
    return shared;
}

void Table::insert_row(std::size_t at) {
    auto row = Row::empty(std::max<std::size_t>(columns(), 1));
    at = std::min(at, rows.size());
    if (!rows.empty()) {
        // Taking the row below keeps vertical merges sound: a row inserted
        // inside a merged cell continues it, one inserted above its first row
        // does not join it.
        const Row& model = rows[at < rows.size() ? at : rows.size() - 1];
        row.native = model.native;
        row.header = model.header;
        // The new row has one cell for each grid column, with no spans. A model cell two columns
        // wide therefore lends its markup and format to two cells.
        for (std::size_t column = 0; column < row.cells.size(); ++column) {
            if (auto cell = model.cell_at(column)) {
                row.cells[column].native = model.cells[*cell].native;
                row.cells[column].paragraphs = {empty_like(model.cells[*cell])};
            }
        }
    }
    rows.insert(rows.begin() + static_cast<std::ptrdiff_t>(at), std::move(row));
}

// The last remaining row is refused, so a table never loses all its rows here.
bool Table::delete_row(std::size_t index) {
    if (index >= rows.size() || rows.size() <= 1)
        return false;
    rows.erase(rows.begin() + static_cast<std::ptrdiff_t>(index));
    return true;
}

// Adds one grid column before column `at`, or at the right edge if `at` is beyond it. Each row is
// handled by its own spans, as the same column may fall inside a cell in one row and between two
// in another.
void Table::insert_column(std::size_t at) {
    std::size_t c = columns();
    std::size_t k = std::min(at, c);
    for (auto& row : rows) {
        std::size_t start = 0;
        bool placed = false;
        for (std::size_t i = 0; i < row.cells.size(); ++i) {
            std::size_t span = row.cells[i].effective_span();
            // This is the first cell reaching past the new column. With spans 2 and 1, column 1
            // falls inside the first cell, which widens to 3; column 2 falls between them, so an
            // empty cell goes in.
            if (start + span > k) {
                if (start < k)
                    row.cells[i].span = span + 1;
                else
                    row.cells.insert(row.cells.begin() + static_cast<std::ptrdiff_t>(i), Cell::empty());
                placed = true;
                break;
            }
            start += span;
        }
        // The row ends at or before the new column, so its cell goes at the end.
        if (!placed)
            row.cells.push_back(Cell::empty());
    }
    // `c` is the count before the change, which the stored widths must match to be of use. The new
    // column copies the one on its left, or the first when it goes in front, but is never below
    // the minimum.
    if (widths.size() == c) {
        float width = c == 0 ? min_column_width : widths[k == 0 ? 0 : k - 1];
        widths.insert(widths.begin() + static_cast<std::ptrdiff_t>(k), std::max(width, min_column_width));
    }
}

bool Table::delete_column(std::size_t column) {
    std::size_t c = columns();
    if (rows.empty() || column >= c || c <= 1)
        return false;
    for (auto& row : rows) {
        auto index = row.cell_at(column);
        if (!index)
            continue;
        auto& cell = row.cells[*index];
        // A cell spanning several columns only narrows and keeps its text; a cell of one column
        // goes with its contents.
        if (cell.effective_span() > 1)
            cell.span = cell.effective_span() - 1;
        else
            row.cells.erase(row.cells.begin() + static_cast<std::ptrdiff_t>(*index));
    }
    // Compared with the count taken before the rows changed, or matching widths would seem out of
    // step.
    if (widths.size() == c)
        widths.erase(widths.begin() + static_cast<std::ptrdiff_t>(column));
    return true;
}

bool Table::merge_right(std::size_t row, std::size_t cell) {
    if (row >= rows.size() || cell + 1 >= rows[row].cells.size())
        return false;
    auto& cells = rows[row].cells;
    Cell removed = std::move(cells[cell + 1]);
    cells.erase(cells.begin() + static_cast<std::ptrdiff_t>(cell + 1));
    Cell& kept = cells[cell];
    // The spans add up, so the row keeps its width: 1 and 2 give 3.
    kept.span = kept.effective_span() + removed.effective_span();
    // Paragraphs are joined only if both cells have characters; otherwise the side with text wins,
    // and no blank paragraph is left over from the empty one.
    if (has_characters(removed)) {
        if (has_characters(kept)) {
            for (auto& p : removed.paragraphs)
                kept.paragraphs.push_back(std::move(p));
        } else {
            kept.paragraphs = std::move(removed.paragraphs);
        }
    }
    return true;
}

// Splits one column off the right of a merged cell: a span of 3 becomes 2 and 1. The text stays in
// the left part, and the row keeps its total width.
bool Table::split(std::size_t row, std::size_t cell) {
    if (row >= rows.size() || cell >= rows[row].cells.size() || rows[row].cells[cell].span <= 1)
        return false;
    auto& cells = rows[row].cells;
    cells[cell].span -= 1;
    cells.insert(cells.begin() + static_cast<std::ptrdiff_t>(cell + 1), Cell::empty());
    return true;
}

// Stored widths count as proportions: 1 and 3 with 200 available give 50 and 150. If they do not
// match the columns, or their sum is not above zero, all columns are equal.
std::vector<float> Table::column_widths(float available) const {
    std::size_t n = std::max<std::size_t>(columns(), 1);
    if (widths.size() == n) {
        float sum = std::accumulate(widths.begin(), widths.end(), 0.0f);
        if (sum > 0) {
            std::vector<float> out;
            for (float w : widths)
                out.push_back(w / sum * available);
            return out;
        }
    }
    return std::vector<float>(n, available / static_cast<float>(n));
}

void Table::set_width(std::size_t column, float wanted, float available) {
    std::size_t c = columns();
    if (rows.empty() || column >= c)
        return;
    // Both columns of the pair are read below, so there must be a width for each one first.
    if (widths.size() != c)
        widths = column_widths(available);
    // The column to the right gives or takes the difference; the last column uses the one on its
    // left, and a single column has only itself.
    std::size_t neighbour = column + 1 < c ? column + 1 : column > 0 ? column - 1 : column;
    float pair = widths[column] + widths[neighbour];
    // The neighbour keeps at least the minimum too: 100 beside 60, asked for 130, gives 130 and 30
    // if the minimum is no more than 30. The inner max keeps the upper bound from falling below
    // the lower one, which std::clamp does not allow.
    float width = std::clamp(wanted, min_column_width, std::max(pair - min_column_width, min_column_width));
    if (neighbour != column)
        widths[neighbour] = pair - width;
    widths[column] = width;
}

} // namespace core::document
