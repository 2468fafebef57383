/*
 * Turns the stream of scan events from a worksheet part into rows and sheet-wide records. A row
 * opened by its start tag stays in m_row, collects cells, and goes to the callback when its end
 * tag arrives. While a cell is open, m_state points at it and holds the offsets where its value,
 * text or formula content began; the end tags then cut that content out of the part. Rows and
 * cells without a usable reference take their place from running counters, so events must arrive
 * in document order.
 */
#include "core/xlsx/sheet_reader.hpp"

#include <algorithm>

namespace core::workbook::scan {

namespace {

std::string content_between(std::string_view xml, std::size_t from, std::size_t to) {
    return to > from ? xmltext::raw_text(xml.substr(from, to - from)) : std::string();
}

} // namespace

// The callback may take the row's contents. Whatever vector it leaves behind is emptied and kept,
// so that the next row can reuse its capacity.
void SheetHandler::hand_over(ScannedRow& done) {
    ++m_rows_given;
    m_on_row(done);
    m_spare = std::move(done.cells);
    m_spare.clear();
}

void SheetHandler::operator()(const ScanEvent& e) {
    // While nested is set, events at that depth or deeper are swallowed, including the closing tag
    // that ends the skip, so end_tag does not see the close of a skipped cell.
    if (m_state.nested && e.depth >= *m_state.nested) {
        if (e.end && e.depth == *m_state.nested)
            m_state.nested.reset();
        return;
    }
    if (e.end)
        end_tag(e);
    else
        start_tag(e);
}

void SheetHandler::start_tag(const ScanEvent& e) {
    std::string_view name = e.local;
    if (e.depth == 0) {
        out.prefix = prefix_of(e.tag);
        return;
    }
    // Tested before the open-cell check so that a cell inside a cell reaches cell_start, which
    // arranges for its content to be skipped.
    if (name == "c") {
        cell_start(e);
        return;
    }
    if (m_state.cell) {
        inside_cell(e);
        return;
    }
    if (name == "sheetFormatPr") {
        out.default_col_width = real(attr(e.tag, "defaultColWidth"));
        out.base_col_width = real(attr(e.tag, "baseColWidth"));
        out.default_row_height = real(attr(e.tag, "defaultRowHeight"));
    } else if (name == "dimension") {
        out.dimension = Span{e.start, e.after};
    } else if (name == "mergeCell") {
        if (auto ref = attr(e.tag, "ref"))
            if (auto range = CellRange::parse(*ref))
                out.merges.push_back(*range);
    } else if (name == "sheetData") {
        // The end is provisional: end_tag moves it to the start of the closing tag, while an empty
        // element keeps this one.
        out.sheet_data = Element{e.start, e.after, e.after, e.empty};
    } else if (name == "cols" && e.depth == 1) {
        ColsElement cols;
        cols.start = e.start;
        cols.open_end = e.after;
        cols.end = e.after;
        cols.empty = e.empty;
        out.cols = std::move(cols);
    } else if (name == "col") {
        auto min = number(attr(e.tag, "min"));
        auto max = number(attr(e.tag, "max"));
        if (!min || !max || *min == 0)
            return;
        // The attributes count from one and include both ends, so min 2 and max 4 become 1 to 3. A
        // max below min is raised to min: 5 and 3 give the single column 4.
        std::uint32_t first = *min - 1;
        std::uint32_t last = std::max(*max, *min) - 1;
        if (auto width = real(attr(e.tag, "width")))
            out.columns.push_back({first, last, *width});
        if (auto style = number(attr(e.tag, "style")); style && *style > 0)
            out.column_styles.push_back({first, last, *style});
        if (out.cols)
            out.cols->spans.push_back({Span{e.start, e.after}, first, last});
    } else if (name == "row") {
        row_start(e);
    } else if (name == "sheetView" && e.depth == 2 && !out.sheet_view) {
        const auto selected = attr(e.tag, "tabSelected");
        out.sheet_view = SheetXml::View{Span{e.start, e.after}, selected == "1" || selected == "true"};
    }
}

void SheetHandler::row_start(const ScanEvent& e) {
    static constexpr std::string_view names[] = {"r", "ht"};
    std::optional<std::string_view> found[2];
    std::string kept[2];
    attribute_values(e, names, found, kept);
    auto r = number(found[0]);
    // The optional is tested for presence, not for its value, so the first row settles it for
    // good, even as false.
    if (!m_first_row_numbered)
        m_first_row_numbered = r && *r != 0;
    // A supplied number replaces the running counter before the fallback below reads it; past the
    // end of the list the counter simply runs on.
    if (m_rows_started < m_numbers.size())
        m_row_counter = m_numbers[m_rows_started];
    ++m_rows_started;
    ScannedRow next;
    next.numbered = r && *r != 0;
    // An r of 5 gives index 4 and leaves the counter at 5, so a following row without r gets index
    // 5. An r of 0 counts as no number, which also keeps the subtraction from wrapping.
    next.index = next.numbered ? *r - 1 : m_row_counter;
    m_row_counter = next.index + 1;
    m_column_counter = 0;
    next.height = real(found[1]);
    next.start = e.start;
    next.open_end = e.after;
    next.empty = e.empty;
    if (e.empty) {
        next.end = e.start;
        hand_over(next);
    } else {
        next.cells = std::move(m_spare);
        m_row = std::move(next);
    }
}

void SheetHandler::cell_start(const ScanEvent& e) {
    if (!m_row)
        return;
    if (m_state.cell) {
        if (!e.empty)
            m_state.nested = e.depth;
        return;
    }
    static constexpr std::string_view names[] = {"r", "s", "t"};
    std::optional<std::string_view> found[3];
    attribute_values(e, names, found, m_store);
    const auto& r = found[0];
    std::optional<CellRef> at = r ? a1_prefix(*r) : std::nullopt;
    // row_start has already moved the row counter one past the open row, hence the step back; the
    // test for zero keeps it from wrapping. After a cell at C5 the column counter is 3, so a cell
    // without a reference lands in column D.
    const CellRef place = at ? *at : CellRef{m_row_counter == 0 ? 0 : m_row_counter - 1, m_column_counter};
    m_column_counter = place.column + 1;
    if (place.row > last_row || place.column > last_column) {
        out.beyond_edge = true;
        // Setting nested skips the content of the dropped cell, whose values would otherwise be
        // met with no cell open.
        if (!e.empty)
            m_state.nested = e.depth;
        return;
    }
    // Made where the row keeps it: nothing else joins the row while the cell is open.
    ScannedCell& c = m_row->cells.emplace_back();
    c.at = place;
    c.numbered = at.has_value();
    if (found[1])
        c.style = number(found[1]);
    if (found[2])
        c.cell_type.emplace(*found[2]);
    // Both spans start as the opening tag. For a cell with content, end_tag stretches span to the
    // closing tag and leaves open as it is.
    c.span = {e.start, e.after};
    c.open = {e.start, e.after};
    if (!e.empty) {
        m_state.clear();
        m_state.cell = &c;
        m_state.depth = e.depth;
    }
}

void SheetHandler::inside_cell(const ScanEvent& e) {
    std::string_view name = e.local;
    if (name == "f") {
        ScannedFormula f;
        static constexpr std::string_view names[] = {"t", "ref", "si"};
        std::optional<std::string_view> found[3];
        attribute_values(e, names, found, m_store);
        if (found[0])
            f.formula_type.emplace(*found[0]);
        if (found[1])
            f.ref_range.emplace(*found[1]);
        f.shared_index = number(found[2]);
        f.span = {e.start, e.after};
        // An empty formula element has no closing event to wait for, so it is attached at once,
        // without text; otherwise it waits in m_state for its content.
        if (e.empty) {
            m_state.cell->formula = std::move(f);
        } else {
            m_state.formula = std::move(f);
            m_state.formula_from = e.after;
        }
    } else if (name == "v" && !e.empty) {
        m_state.value_from = e.after;
    } else if (name == "rPh" && !e.empty) {
        // Text inside phonetic runs is a reading aid, not cell content, so t elements are ignored
        // until the count is back to zero.
        ++m_state.phonetic;
    } else if (name == "t" && m_state.phonetic == 0) {
        if (e.empty) {
            // An empty text element makes the inline text present but empty, and leaves text
            // gathered from earlier runs alone.
            if (!m_state.cell->inline_text)
                m_state.cell->inline_text.emplace();
        } else {
            m_state.text_from = e.after;
        }
    }
}

void SheetHandler::end_tag(const ScanEvent& e) {
    std::string_view name = e.tag;
    if (m_state.cell) {
        if (name == "c" && e.depth == m_state.depth) {
            m_state.cell->span.end = e.after;
            m_state.clear();
        } else if (name == "f" && m_state.formula) {
            m_state.formula->text = content_between(m_xml, *m_state.formula_from, e.start);
            m_state.formula->span.end = e.after;
            m_state.cell->formula = std::move(m_state.formula);
            m_state.formula.reset();
        } else if (name == "v" && m_state.value_from) {
            m_state.cell->value = content_between(m_xml, *m_state.value_from, e.start);
            m_state.value_from.reset();
        } else if (name == "rPh") {
            if (m_state.phonetic > 0)
                --m_state.phonetic;
        } else if (name == "t" && m_state.text_from) {
            // Runs are joined in order: two text elements holding "ab" and "cd" give "abcd".
            if (!m_state.cell->inline_text)
                m_state.cell->inline_text.emplace();
            *m_state.cell->inline_text += content_between(m_xml, *m_state.text_from, e.start);
            m_state.text_from.reset();
        }
        return;
    }
    if (name == "row" && m_row) {
        m_row->end = e.start;
        hand_over(*m_row);
        m_row.reset();
    } else if (name == "sheetData" && out.sheet_data) {
        out.sheet_data->end = e.start;
    } else if (name == "cols" && e.depth == 1 && out.cols) {
        out.cols->end = e.start;
    }
}

Result<SheetXml> sheet(std::string_view xml) {
    std::vector<ScannedRow> rows;
    // Moving the row out leaves hand_over no storage to reuse, the price of keeping all rows.
    auto out = TRY(sheet(xml, [&](ScannedRow& row) { rows.push_back(std::move(row)); }));
    out.rows = std::move(rows);
    return out;
}

Result<SheetXml> sheet(std::string_view xml, const std::function<void(ScannedRow&)>& on_row,
                       std::span<const std::uint32_t> numbers) {
    SheetHandler handler(xml, on_row, numbers);
    TRY(walk_scanned(xml, handler));
    return std::move(handler.out);
}

} // namespace core::workbook::scan
