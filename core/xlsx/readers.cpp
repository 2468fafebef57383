#include "core/xlsx/xlsx.hpp"

#include <algorithm>

#include "core/text/utf8.hpp"
#include "core/xlsx/plain_xml.hpp"

namespace core::workbook::scan {

namespace {

std::string_view open_name(const Event& event) { return local_name(tag_qname(event.tag)); }

std::string content_between(std::string_view xml, std::size_t from, std::size_t to) {
    return to > from ? xmltext::raw_text(xml.substr(from, to - from)) : std::string();
}

// The root's prefix and where its end tag starts; true for a root event and
// for any end tag, which these readers pass over.
bool at_root(const Event& e, std::string& prefix, std::optional<std::size_t>& root_end) {
    if (e.end) {
        if (e.depth == 0)
            root_end = e.start;
        return true;
    }
    if (e.depth == 0)
        prefix = prefix_of(e.tag);
    return e.depth == 0;
}

} // namespace

Result<TypesXml> content_types(std::string_view xml) {
    TypesXml out;
    TRY(walk(xml, [&](const Event& e) {
        if (at_root(e, out.prefix, out.root_end))
            return;
        if (open_name(e) == "Override")
            if (auto name = attr(e.tag, "PartName"))
                out.overrides.emplace_back(std::move(*name), Span{e.start, e.after});
    }));
    return out;
}

Result<RelsXml> relationships(std::string_view xml) {
    RelsXml out;
    TRY(walk(xml, [&](const Event& e) {
        if (at_root(e, out.prefix, out.root_end))
            return;
        if (open_name(e) != "Relationship")
            return;
        RelEntry entry;
        entry.id = attr(e.tag, "Id").value_or("");
        entry.rel_type = attr(e.tag, "Type").value_or("");
        entry.target = attr(e.tag, "Target").value_or("");
        entry.external = attr(e.tag, "TargetMode") == "External";
        entry.span = {e.start, e.after};
        out.entries.push_back(std::move(entry));
    }));
    return out;
}

Result<SharedXml> shared_strings(std::string_view xml) {
    SharedXml out;
    std::optional<std::string> item;
    bool plain = true;
    std::size_t phonetic = 0;
    std::optional<std::size_t> text_from;
    TRY(walk(xml, [&](const Event& e) {
        if (!e.end) {
            std::string_view name = open_name(e);
            if (e.depth == 0) {
                out.prefix = prefix_of(e.tag);
                out.root_span = {e.start, e.after};
                out.root_empty = e.empty;
                return;
            }
            if (name == "si") {
                if (e.empty) {
                    out.strings.emplace_back();
                } else {
                    item.emplace();
                    plain = true;
                }
            } else if (name == "r" && item) {
                plain = false;
            } else if (name == "rPh" && !e.empty) {
                ++phonetic;
            } else if (name == "t" && !e.empty && phonetic == 0) {
                text_from = e.after;
            }
            return;
        }
        if (e.depth == 0) {
            out.root_end = e.start;
            return;
        }
        if (e.tag == "rPh") {
            if (phonetic > 0)
                --phonetic;
        } else if (e.tag == "t") {
            if (item && text_from)
                *item += content_between(xml, *text_from, e.start);
            text_from.reset();
        } else if (e.tag == "si" && item) {
            std::string text = xmltext::decode(*item);
            if (plain)
                out.index.try_emplace(text, out.strings.size());
            out.strings.push_back(std::move(text));
            item.reset();
        }
    }));
    return out;
}

Result<WorkbookXml> workbook(std::string_view xml) {
    WorkbookXml out;
    // The definedName element whose text is being read, and where it starts.
    std::optional<std::size_t> name_text;
    TRY(walk(xml, [&](const Event& e) {
        if (name_text) {
            if (e.end && e.depth == 2 && e.tag == "definedName")
                out.defined_names.back().formula = xmltext::decode(content_between(xml, *name_text, e.start));
            name_text.reset();
        }
        if (e.depth == 0) {
            if (!e.end) {
                out.prefix = prefix_of(e.tag);
                out.calc_pr_at = e.after;
                out.root_span = {e.start, e.after};
            }
            return;
        }
        std::string_view name = e.end ? e.tag : open_name(e);
        bool anchor = name == "sheets" || name == "functionGroups" || name == "externalReferences" ||
                      name == "definedNames";
        if (e.end) {
            if (e.depth == 1 && anchor) {
                out.calc_pr_at = e.after;
                if (name == "sheets")
                    out.sheets_end = e.start;
            }
            return;
        }
        if (e.depth == 1 && name == "sheets")
            out.sheets_span = Span{e.start, e.after};
        if (e.depth == 2 && name == "sheet") {
            SheetEntry entry;
            auto id = prefixed_attr(e.tag);
            if (id && !out.rel_prefix)
                out.rel_prefix = id->first;
            entry.name = attr(e.tag, "name").value_or("");
            entry.rel_id = id ? id->second : "";
            entry.span = {e.start, e.after};
            entry.sheet_id = number(attr(e.tag, "sheetId")).value_or(0);
            auto state = attr(e.tag, "state");
            entry.hidden = state && *state != "visible";
            out.sheets.push_back(std::move(entry));
        } else if (e.depth == 2 && name == "definedName" && !e.empty) {
            DefinedNameEntry entry;
            entry.name = attr(e.tag, "name").value_or("");
            entry.local_sheet = number(attr(e.tag, "localSheetId"));
            out.defined_names.push_back(std::move(entry));
            name_text = e.after;
        } else if (e.depth == 1 && name == "calcPr") {
            out.calc_pr = Span{e.start, e.after};
        } else if (e.depth == 1 && name == "workbookPr") {
            const auto flag = attr(e.tag, "date1904");
            const std::string_view value = flag ? core::text::utf8::trim_white_space(*flag) : std::string_view();
            out.date1904 = value == "1" || value == "true";
        } else if (e.depth == 1 && anchor && e.empty) {
            out.calc_pr_at = e.after;
        }
    }));
    return out;
}

namespace {

// The sheet reader's working state inside one cell.
struct CellState {
    // The cell being read, the last of its row's cells.
    ScannedCell* cell = nullptr;
    std::size_t depth = 0;
    // A cell element inside the cell: nothing in it belongs to the cell.
    std::optional<std::size_t> nested;
    std::optional<std::size_t> value_from;
    std::optional<std::size_t> text_from;
    std::size_t phonetic = 0;
    std::optional<ScannedFormula> formula;
    std::optional<std::size_t> formula_from;

    // Ready for the next cell, field by field: assigning a new CellState{}
    // zero-fills the whole record first, a tenth of the scan of a large sheet.
    void clear() {
        cell = nullptr;
        depth = 0;
        nested.reset();
        value_from.reset();
        text_from.reset();
        phonetic = 0;
        formula.reset();
        formula_from.reset();
    }
};

} // namespace

Result<SheetXml> sheet(std::string_view xml) {
    std::vector<ScannedRow> rows;
    auto out = TRY(sheet(xml, [&](ScannedRow& row) { rows.push_back(std::move(row)); }));
    out.rows = std::move(rows);
    return out;
}

Result<SheetXml> sheet(std::string_view xml, const std::function<void(ScannedRow&)>& on_row) {
    SheetXml out;
    // The cells of a row handed over keep their room for the next row.
    std::vector<ScannedCell> spare;
    auto hand_over = [&](ScannedRow& done) {
        on_row(done);
        spare = std::move(done.cells);
        spare.clear();
    };
    std::uint32_t row_counter = 0;
    std::uint32_t column_counter = 0;
    std::optional<ScannedRow> row;
    CellState state;
    // Attribute values that do not read as written.
    std::string store[3];
    TRY(walk_scanned(xml, [&](const ScanEvent& e) {
        if (state.nested && e.depth >= *state.nested) {
            if (e.end && e.depth == *state.nested)
                state.nested.reset();
            return;
        }
        if (!e.end) {
            std::string_view name = e.local;
            if (e.depth == 0) {
                out.prefix = prefix_of(e.tag);
                return;
            }
            if (name == "c") {
                if (!row)
                    return;
                if (state.cell) {
                    if (!e.empty)
                        state.nested = e.depth;
                    return;
                }
                static constexpr std::string_view names[] = {"r", "s", "t"};
                std::optional<std::string_view> found[3];
                attribute_values(e, names, found, store);
                const auto& r = found[0];
                std::optional<CellRef> at = r ? a1_prefix(*r) : std::nullopt;
                const CellRef place = at ? *at : CellRef{row_counter == 0 ? 0 : row_counter - 1, column_counter};
                column_counter = place.column + 1;
                if (place.row > last_row || place.column > last_column) {
                    out.beyond_edge = true;
                    if (!e.empty)
                        state.nested = e.depth;
                    return;
                }
                // Made where the row keeps it: nothing else joins the row while the cell is open.
                ScannedCell& c = row->cells.emplace_back();
                c.at = place;
                if (found[1])
                    c.style = number(found[1]);
                if (found[2])
                    c.cell_type.emplace(*found[2]);
                c.span = {e.start, e.after};
                c.open = {e.start, e.after};
                if (!e.empty) {
                    state.clear();
                    state.cell = &c;
                    state.depth = e.depth;
                }
                return;
            }
            if (state.cell) {
                if (name == "f") {
                    ScannedFormula f;
                    static constexpr std::string_view names[] = {"t", "ref", "si"};
                    std::optional<std::string_view> found[3];
                    attribute_values(e, names, found, store);
                    if (found[0])
                        f.formula_type.emplace(*found[0]);
                    if (found[1])
                        f.ref_range.emplace(*found[1]);
                    f.shared_index = number(found[2]);
                    f.span = {e.start, e.after};
                    if (e.empty) {
                        state.cell->formula = std::move(f);
                    } else {
                        state.formula = std::move(f);
                        state.formula_from = e.after;
                    }
                } else if (name == "v" && !e.empty) {
                    state.value_from = e.after;
                } else if (name == "rPh" && !e.empty) {
                    ++state.phonetic;
                } else if (name == "t" && state.phonetic == 0) {
                    if (e.empty) {
                        if (!state.cell->inline_text)
                            state.cell->inline_text.emplace();
                    } else {
                        state.text_from = e.after;
                    }
                }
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
                std::uint32_t first = *min - 1;
                std::uint32_t last = std::max(*max, *min) - 1;
                if (auto width = real(attr(e.tag, "width")))
                    out.columns.push_back({first, last, *width});
                if (out.cols)
                    out.cols->spans.push_back({Span{e.start, e.after}, first, last});
            } else if (name == "row") {
                static constexpr std::string_view names[] = {"r", "ht"};
                std::optional<std::string_view> found[2];
                std::string kept[2];
                attribute_values(e, names, found, kept);
                auto r = number(found[0]);
                ScannedRow next;
                next.index = r && *r != 0 ? *r - 1 : row_counter;
                row_counter = next.index + 1;
                column_counter = 0;
                next.height = real(found[1]);
                next.start = e.start;
                next.open_end = e.after;
                next.empty = e.empty;
                if (e.empty) {
                    next.end = e.start;
                    hand_over(next);
                } else {
                    next.cells = std::move(spare);
                    row = std::move(next);
                }
            }
            return;
        }
        std::string_view name = e.tag;
        if (state.cell) {
            if (name == "c" && e.depth == state.depth) {
                state.cell->span.end = e.after;
                state.clear();
            } else if (name == "f" && state.formula) {
                state.formula->text = content_between(xml, *state.formula_from, e.start);
                state.formula->span.end = e.after;
                state.cell->formula = std::move(state.formula);
                state.formula.reset();
            } else if (name == "v" && state.value_from) {
                state.cell->value = content_between(xml, *state.value_from, e.start);
                state.value_from.reset();
            } else if (name == "rPh") {
                if (state.phonetic > 0)
                    --state.phonetic;
            } else if (name == "t" && state.text_from) {
                if (!state.cell->inline_text)
                    state.cell->inline_text.emplace();
                *state.cell->inline_text += content_between(xml, *state.text_from, e.start);
                state.text_from.reset();
            }
            return;
        }
        if (name == "row" && row) {
            row->end = e.start;
            hand_over(*row);
            row.reset();
        } else if (name == "sheetData" && out.sheet_data) {
            out.sheet_data->end = e.start;
        } else if (name == "cols" && e.depth == 1 && out.cols) {
            out.cols->end = e.start;
        }
    }));
    return out;
}

} // namespace core::workbook::scan
