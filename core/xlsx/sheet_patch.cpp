/*
 * Applies edits to the text of one worksheet part as replacements of byte ranges; bytes outside
 * them are copied as they stand. patch_sheet groups the edits by row, finds the elements through a
 * full scan or a loaded layout, and gathers the replacements, with helpers that render new
 * elements or rebuild start tags. Replacement offsets refer to the part before the edit, so
 * nothing is applied until splice or place joins it all at the end. place also records where each
 * replacement landed, from which Placed derives the changed span and a new layout. Rows and
 * columns count from zero here, from one in the XML.
 */
#include "core/xlsx/xlsx.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <deque>

#include <fmt/format.h>

#include "core/text/utf8.hpp"

namespace core::workbook::patch {
namespace utf8 = core::text::utf8;

// The pointer leads into the box held by this Change and lasts no longer than that value; null
// means the change is of another kind.
const CellBody* Change::cell_body() const {
    const auto* boxed = std::get_if<Boxed<CellBody>>(&value);
    return boxed ? &**boxed : nullptr;
}

const Change::Value* Change::value_only() const {
    const auto* boxed = std::get_if<Boxed<Value>>(&value);
    return boxed ? &**boxed : nullptr;
}

// What to write for a cell that has no element yet. A removal, a cleared style and a value-only
// change give nothing, since each makes sense only on an element that is already there.
std::optional<CellBody> Change::body() const {
    if (const auto* cell = cell_body())
        return *cell;
    if (const auto* style = std::get_if<Style>(&value); style && style->style) {
        CellBody body;
        body.style = style->style;
        return body;
    }
    return std::nullopt;
}

// Rounds to hundredths in double before printing, so the float 8.43 comes out as 8.43 and not with
// the digits of its binary form. to_chars ignores the locale, which keeps the decimal point a
// point.
std::string size_text(float value) {
    double rounded = std::round(double(value) * 100.0) / 100.0;
    if (rounded == 0)
        rounded = 0; // no "-0"
    char buffer[64];
    // The largest float has 39 digits before the point, so 64 bytes hold any finite size in fixed
    // form.
    auto result = std::to_chars(buffer, buffer + sizeof buffer, rounded, std::chars_format::fixed);
    if (result.ec != std::errc())
        return "0";
    return std::string(buffer, result.ptr);
}

// Builds a whole cell element. The prefix carries its colon, so "x:" gives x:c with x:f, x:v and
// x:is inside. The children follow the order the schema sets: formula, value, inline text.
std::string render(std::string_view prefix, CellRef at, const CellBody& body) {
    std::string out = fmt::format("<{}c r=\"{}\"", prefix, at.a1());
    if (body.style)
        out += fmt::format(" s=\"{}\"", *body.style);
    if (body.type)
        out += fmt::format(" t=\"{}\"", *body.type);
    // With no content the cell is self-closed; its style and type stand in the start tag already.
    if (!body.formula && !body.value && !body.inline_text) {
        out += "/>";
        return out;
    }
    out += '>';
    if (body.formula)
        out += fmt::format("<{0}f>{1}</{0}f>", prefix, xmltext::formula(*body.formula));
    if (body.value)
        out += fmt::format("<{0}v>{1}</{0}v>", prefix, xmltext::content(*body.value));
    if (body.inline_text) {
        out += fmt::format("<{0}is><{0}t{1}>{2}</{0}t></{0}is>", prefix,
                           xmltext::needs_preserve(*body.inline_text) ? " xml:space=\"preserve\"" : "",
                           xmltext::content(*body.inline_text));
    }
    out += fmt::format("</{}c>", prefix);
    return out;
}

// Rebuilds a row's start tag, or returns nullopt when no attribute has to change, so that the
// caller can leave the tag's bytes alone. `span` holds the first and last column of the cells
// being added and `index` the row number, both from zero.
Result<std::optional<std::string>> row_tag(std::string_view tag, std::optional<std::pair<std::uint32_t, std::uint32_t>> span,
                                           std::optional<float> height, std::optional<std::uint32_t> index, TagForm form) {
    AttributeEdits edits;
    // Widened to 64 bits before adding one, so the largest index does not wrap to 0.
    if (index)
        edits.emplace_back("r", std::to_string(std::uint64_t(*index) + 1));
    if (span) {
        // spans is only ever widened: a row without it gets none, and one whose two sides do not
        // read as numbers stays as it is. Adding cells in columns 0 to 6 to a row with spans 2:5
        // gives min(2, 1) and max(5, 7), so 1:7.
        if (auto raw = TRY(attribute_value(tag, "spans"))) {
            std::string_view text = *raw;
            std::size_t colon = text.find(':');
            if (colon != std::string_view::npos) {
                auto low = scan::number(utf8::trim_white_space(text.substr(0, colon)));
                auto high = scan::number(utf8::trim_white_space(text.substr(colon + 1)));
                if (low && high) {
                    std::string value = fmt::format("{}:{}", std::min<std::uint64_t>(*low, span->first + 1ULL),
                                                    std::max<std::uint64_t>(*high, span->second + 1ULL));
                    // Spans that already cover the new cells make no edit, which may leave the
                    // whole tag untouched.
                    if (value != *raw)
                        edits.emplace_back("spans", value);
                }
            }
        }
    }
    if (height) {
        edits.emplace_back("ht", size_text(*height));
        edits.emplace_back("customHeight", "1");
    }
    if (edits.empty())
        return std::optional<std::string>();
    return std::optional<std::string>(TRY(rebuild_tag(tag, edits, form)));
}

namespace {

std::string_view slice(std::string_view part, scan::Span span) { return part.substr(span.start, span.end - span.start); }

// What a save sets on one column: its width, its style (none: removed).
struct ColumnEdit {
    std::optional<float> width;
    // Two levels: the outer one is empty when the style is not edited at all, the inner one when
    // it is to be removed.
    std::optional<std::optional<std::uint32_t>> style;
};

// Attributes that narrow a col to one column, so column 2 gets min 3 and max 3. An attribute
// without a value stands for one to be dropped: col_tag skips it, and rebuild_tag gets it as an
// edit of an existing tag.
AttributeEdits column_attributes(std::uint32_t column, const ColumnEdit& edit) {
    AttributeEdits attrs = {{"min", std::to_string(column + 1)}, {"max", std::to_string(column + 1)}};
    if (edit.width) {
        attrs.emplace_back("width", size_text(*edit.width));
        attrs.emplace_back("customWidth", "1");
    }
    if (edit.style) {
        const std::optional<std::uint32_t> style = *edit.style;
        // A col has no customFormat (that is a row's): readers refuse it.
        attrs.emplace_back("style", style ? std::optional<std::string>(std::to_string(*style)) : std::nullopt);
    }
    return attrs;
}

// Writes a col from nothing, for a column that no col in the part covers. The width falls back
// from the sheet's default width to its base width plus 0.71 (a base of 8 gives 8.71), then to
// 8.43.
std::string col_tag(const scan::SheetXml& xml, std::uint32_t column, const ColumnEdit& edit) {
    std::string text = fmt::format("<{}col", xml.prefix);
    AttributeEdits attrs = column_attributes(column, edit);
    // A column given only a style keeps the sheet's width.
    if (!edit.width)
        attrs.emplace_back("width", size_text(xml.default_col_width   ? *xml.default_col_width
                                              : xml.base_col_width ? *xml.base_col_width + 0.71F
                                                                   : 8.43F));
    for (const auto& [name, value] : attrs)
        if (value)
            text += fmt::format(" {}=\"{}\"", name, *value);
    return text + "/>";
}

// The cell's prefix: its tag name through the last colon.
std::string cell_prefix(const std::string& name) {
    std::size_t colon = name.rfind(':');
    // "x:c" gives "x:", and a name without a colon gives an empty prefix.
    return colon == std::string::npos ? std::string() : name.substr(0, colon + 1);
}

// Works in two passes: columns outside the existing col elements get new ones in the gaps, then
// each col that covers an edited column is split around it. The text for the gaps is held back
// until the end, because where it goes depends on whether the part has a cols element and whether
// that is empty.
Result<void> patch_columns(std::string_view part, const scan::SheetXml& xml, const SheetEdits& edits,
                           std::vector<Replacement>& out) {
    // Stands for "after the last col". As the largest key it sorts behind the real offsets, so the
    // pieces stay in column order.
    constexpr std::size_t end_key = std::numeric_limits<std::size_t>::max();
    std::map<std::size_t, std::string> insertions;
    const std::vector<scan::ColumnSpan> none;
    const auto& spans = xml.cols ? xml.cols->spans : none;
    // Width and style edits of one column meet here, so it gets a single col with both.
    std::map<std::uint32_t, ColumnEdit> wanted;
    for (const auto& [column, width] : edits.column_widths)
        wanted[column].width = width;
    for (const auto& [column, style] : edits.column_styles)
        wanted[column].style = style;
    for (const auto& [column, edit] : wanted) {
        bool covered = std::any_of(spans.begin(), spans.end(),
                                   [&](const scan::ColumnSpan& s) { return s.first <= column && column <= s.last; });
        // A style removed from a column the file gives none: nothing to write.
        if (covered || (!edit.width && edit.style && !*edit.style))
            continue;
        // Columns that fall into the same gap share a key. `wanted` is walked in ascending order,
        // so their text is appended in column order.
        auto next = std::find_if(spans.begin(), spans.end(), [&](const scan::ColumnSpan& s) { return s.first > column; });
        insertions[next == spans.end() ? end_key : next->span.start] += col_tag(xml, column, edit);
    }
    for (const auto& s : spans) {
        auto first = wanted.lower_bound(s.first);
        // A col without an edited column keeps its bytes.
        if (first == wanted.end() || first->first > s.last)
            continue;
        std::string_view tag = slice(part, s.span);
        std::string text;
        // `cursor` is the first column of this col not written yet. Take a col over columns 0 to 9
        // with an edit on column 4: the part before it is written as min 1, max 4, the edited
        // column as 5 to 5, and the rest as 6 to 10. The pieces are rebuilt from the old tag, so
        // its other attributes carry over to each.
        std::uint32_t cursor = s.first;
        for (auto it = first; it != wanted.end() && it->first <= s.last; ++it) {
            std::uint32_t c = it->first;
            if (cursor < c)
                text += TRY(rebuild_tag(tag, {{"min", std::to_string(cursor + 1)}, {"max", std::to_string(c)}}, TagForm::Empty));
            text += TRY(rebuild_tag(tag, column_attributes(c, it->second), TagForm::Empty));
            cursor = c + 1;
        }
        if (cursor <= s.last)
            text += TRY(rebuild_tag(tag, {{"min", std::to_string(cursor + 1)}, {"max", std::to_string(s.last + 1)}},
                                    TagForm::Empty));
        // A col written with its own end tag loses it with the tag it held.
        std::size_t end = s.span.end;
        std::string close = fmt::format("</{}>", TRY(tag_name(tag)));
        if (!tag.ends_with("/>") && part.substr(end).starts_with(close))
            end += close.size();
        out.push_back({s.span.start, end, std::move(text)});
    }
    if (insertions.empty())
        return {};
    // Without a cols element one is made directly ahead of sheetData, where the schema wants it.
    // All insertions then sit under end_key, as there were no spans to stand before.
    if (!xml.cols) {
        std::string all;
        for (const auto& [at, text] : insertions)
            all += text;
        out.push_back({xml.sheet_data->start, xml.sheet_data->start, fmt::format("<{0}cols>{1}</{0}cols>", xml.prefix, all)});
    } else if (xml.cols->empty) {
        std::string_view tag = part.substr(xml.cols->start, xml.cols->open_end - xml.cols->start);
        std::string text = TRY(rebuild_tag(tag, {}, TagForm::Open));
        for (const auto& [at, piece] : insertions)
            text += piece;
        text += fmt::format("</{}>", TRY(tag_name(tag)));
        out.push_back({xml.cols->start, xml.cols->open_end, std::move(text)});
    } else {
        for (const auto& [at, text] : insertions)
            out.push_back({at == end_key ? xml.cols->end : at, at == end_key ? xml.cols->end : at, text});
    }
    return {};
}

} // namespace

namespace {

// The cell's start tag with its own number: the cell before it may change.
Result<void> number_cell(std::string_view part, const scan::ScannedCell& cell, std::vector<Replacement>& out) {
    // No bytes between the start tag's end and the element's end means the cell is self-closed.
    // The rebuilt tag must keep that form, or it would lack an end tag or leave one over.
    const bool empty = cell.span.end == cell.open.end;
    out.push_back({cell.open.start, cell.open.end,
                   TRY(rebuild_tag(slice(part, cell.open), {{"r", cell.at.a1()}}, empty ? TagForm::Empty : TagForm::Open))});
    return {};
}

// Rewrites one cell element the loader reads as the cell, in place, with its
// own number.
Result<void> patch_cell(std::string_view part, std::string_view prefix, const scan::ScannedCell& cell, CellRef at,
                        const Change& change, std::vector<Replacement>& out) {
    // Adds the cell's reference only where the element had none; one that is already numbered
    // keeps its own.
    const auto numbered = [&](AttributeEdits attrs) {
        if (!cell.numbered)
            attrs.emplace_back("r", at.a1());
        return attrs;
    };
    if (std::holds_alternative<Change::Remove>(change.value)) {
        out.push_back({cell.span.start, cell.span.end, ""});
    } else if (const auto* body = change.cell_body()) {
        out.push_back({cell.span.start, cell.span.end, render(prefix, at, *body)});
    } else if (const auto* value = change.value_only()) {
        // A value-only change applies to the result of a formula. On a cell without one nothing is
        // written, except the number if it is missing.
        if (!cell.formula)
            return cell.numbered ? Result<void>() : number_cell(part, cell, out);
        std::string_view open = slice(part, cell.open);
        // A style or type that is not set goes in without a value, so the tag does not keep the
        // old one beside the new result.
        AttributeEdits attrs = numbered({
            {"s", value->style ? std::optional<std::string>(std::to_string(*value->style)) : std::nullopt},
            {"t", value->type},
        });
        std::string text = TRY(rebuild_tag(open, attrs, TagForm::Open));
        // The formula element is taken over from the part with its own attributes, not rendered
        // anew. Of the cell's other children only the new value is written.
        text += utf8::sanitize(slice(part, cell.formula->span));
        std::string name = TRY(tag_name(open));
        // The value and end tag take the prefix of this cell's own tag, which has to match the
        // start tag kept from the part.
        std::string own_prefix = cell_prefix(name);
        if (value->value)
            text += fmt::format("<{0}v>{1}</{0}v>", own_prefix, xmltext::content(*value->value));
        text += fmt::format("</{}>", name);
        out.push_back({cell.span.start, cell.span.end, std::move(text)});
    } else if (const auto* style = std::get_if<Change::Style>(&change.value)) {
        std::string_view open = slice(part, cell.open);
        AttributeEdits attrs = numbered({{"s", style->style ? std::optional<std::string>(std::to_string(*style->style)) : std::nullopt}});
        // Only the start tag is replaced, so what the cell holds stays as it is and the tag must
        // stay open or self-closed as before.
        bool empty = cell.span.end == cell.open.end;
        out.push_back({cell.open.start, cell.open.end, TRY(rebuild_tag(open, attrs, empty ? TagForm::Empty : TagForm::Open))});
    }
    return {};
}

} // namespace

namespace {

// An empty sheetData written anew with rows: the replacement, the lengths of
// its start and end tags, and each row's number and length in order.
struct FilledData {
    std::size_t edit = 0;
    std::size_t open = 0;
    std::size_t close = 0;
    std::vector<std::pair<std::uint32_t, std::size_t>> rows;
};

// A splice that tells where each replacement went, so the rows of the written
// part can be placed without reading it.
struct Placed {
    // `start` and `end` are offsets in the old part; `at` and `size` place the same replacement in
    // the new text.
    struct Edit {
        std::size_t start = 0;
        std::size_t end = 0;
        std::size_t at = 0;
        std::size_t size = 0;
    };
    std::string text;
    // By the replacement's place in the list given; none when it was skipped.
    std::vector<std::optional<Edit>> edits;
    // Those applied, in the order applied.
    std::vector<Edit> applied;
    // Running total beside `applied`: entry n is the change in length after replacements 0 to n.
    std::vector<std::ptrdiff_t> growth;

    // The span of the replacements that changed bytes.
    std::optional<package::Changed> changed(std::string_view part) const {
        std::optional<package::Changed> span;
        for (const Edit& edit : applied) {
            if (part.substr(edit.start, edit.end - edit.start) == std::string_view(text).substr(edit.at, edit.size))
                continue;
            if (!span)
                span.emplace().from = edit.start;
            span->to = edit.end;
        }
        if (span)
            span->growth = growth.empty() ? 0 : growth.back();
        return span;
    }

    // Where the byte at `offset` of the part went, after every insertion
    // there when `after_insertions`.
    std::size_t map(std::size_t offset, bool after_insertions) const {
        auto counted = std::partition_point(applied.begin(), applied.end(), [&](const Edit& e) {
            return e.end < offset || (e.end == offset && (e.start < offset || after_insertions));
        });
        const auto n = std::size_t(counted - applied.begin());
        return std::size_t(std::ptrdiff_t(offset) + (n == 0 ? 0 : growth[n - 1]));
    }

    // `numbered`: the rows, ascending, that the replacements gave their own number.
    std::shared_ptr<const scan::SheetLayout> layout(const scan::SheetLayout& before,
                                                    const std::vector<std::pair<std::size_t, std::uint32_t>>& new_rows,
                                                    const std::vector<std::uint32_t>& numbered,
                                                    std::optional<std::size_t> dimension, std::optional<std::size_t> view,
                                                    const std::optional<FilledData>& filled) const {
        auto after = std::make_shared<scan::SheetLayout>();
        after->outline = before.outline;
        scan::SheetXml& xml = after->outline;
        // An element's start moves past text inserted in front of it and its end stays ahead of
        // text inserted behind it, so neither neighbour is taken in.
        const auto span = [&](scan::Span& s) {
            s.start = map(s.start, true);
            s.end = map(s.end, false);
        };
        xml.sheet_data->start = map(xml.sheet_data->start, true);
        xml.sheet_data->open_end = map(xml.sheet_data->open_end, false);
        // Mapped past insertions, unlike the end of a span: new last rows are inserted at this
        // very offset and belong inside sheetData.
        xml.sheet_data->end = map(xml.sheet_data->end, true);
        if (xml.dimension) {
            // The replacement may have taken in a separate end tag as well, so its own place and
            // size are used, not the mapped old span.
            if (dimension && edits[*dimension])
                xml.dimension = scan::Span{edits[*dimension]->at, edits[*dimension]->at + edits[*dimension]->size};
            else
                span(*xml.dimension);
        }
        if (xml.sheet_view) {
            if (view && edits[*view]) {
                xml.sheet_view->tag = scan::Span{edits[*view]->at, edits[*view]->at + edits[*view]->size};
                // patch_sheet queues this replacement only when the flag differs from the wanted
                // one, so an applied one means the flag has flipped.
                xml.sheet_view->selected = !xml.sheet_view->selected;
            } else {
                span(xml.sheet_view->tag);
            }
        }
        if (xml.cols) {
            xml.cols->start = map(xml.cols->start, true);
            xml.cols->open_end = map(xml.cols->open_end, false);
            xml.cols->end = map(xml.cols->end, true);
            for (auto& column : xml.cols->spans)
                span(column.span);
        }
        after->rows.reserve(before.rows.size() + new_rows.size());
        for (const auto& row : before.rows)
            after->rows.push_back({map(row.start, true), map(row.after, false), row.index,
                                   row.numbered || std::ranges::binary_search(numbered, row.index)});
        for (const auto& [edit, index] : new_rows) {
            if (!edits[edit])
                return nullptr;
            after->rows.push_back({edits[edit]->at, edits[edit]->at + edits[edit]->size, index});
        }
        // sheetData was replaced as a whole, so its offsets come from the recorded lengths.
        // Written at 500 with a start tag of 11 bytes, rows of 40 and 60 and an end tag of 12, it
        // has rows at 511 to 551 and 551 to 611, and its end is 500 + 123 - 12 = 611, where the
        // end tag begins.
        if (filled) {
            const auto& edit = edits[filled->edit];
            if (!edit || !before.rows.empty())
                return nullptr;
            xml.sheet_data->start = edit->at;
            xml.sheet_data->open_end = edit->at + filled->open;
            xml.sheet_data->end = edit->at + edit->size - filled->close;
            xml.sheet_data->empty = false;
            std::size_t at = xml.sheet_data->open_end;
            for (const auto& [index, size] : filled->rows) {
                after->rows.push_back({at, at + size, index});
                at += size;
            }
        }
        // The new rows were appended behind the old ones and move to their place by number here.
        // Rows of equal number keep their order.
        std::ranges::stable_sort(after->rows, {}, &scan::SheetLayout::Row::index);
        // patch_sheet compares this size with the part it is given before it uses a layout.
        after->part_size = text.size();
        return after;
    }
};

// As splice() orders and skips them.
Placed place(std::string_view part, std::vector<Replacement> replacements) {
    // Indices are sorted, not the replacements, so `edits` can be filled by the caller's
    // numbering. The sort must be stable: several cells or rows inserted at one offset have to
    // come out in the order they were queued. An insertion goes ahead of a replacement that starts
    // at the same offset, because it ends sooner.
    std::vector<std::size_t> order(replacements.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::ranges::stable_sort(order, [&](std::size_t a, std::size_t b) {
        const Replacement& x = replacements[a];
        const Replacement& y = replacements[b];
        return x.start != y.start ? x.start < y.start : x.end < y.end;
    });
    Placed placed;
    placed.edits.resize(replacements.size());
    std::vector<std::size_t> sources;
    std::size_t cursor = 0;
    std::ptrdiff_t growth = 0;
    for (std::size_t i : order) {
        const Replacement& r = replacements[i];
        // Skips a replacement that overlaps one already applied, runs backwards or reaches past
        // the part. Its entry in `edits` stays empty, which layout checks for.
        if (r.start < cursor || r.start > r.end || r.end > part.size())
            continue;
        // The new position uses the growth before this replacement is counted. If 10 bytes at 10
        // became 15, a replacement at 50 lands at 55.
        Placed::Edit edit{r.start, r.end, std::size_t(std::ptrdiff_t(r.start) + growth), r.text.size()};
        growth += std::ptrdiff_t(r.text.size()) - std::ptrdiff_t(r.end - r.start);
        placed.edits[i] = edit;
        placed.applied.push_back(edit);
        placed.growth.push_back(growth);
        sources.push_back(i);
        cursor = r.end;
    }
    placed.text.reserve(std::size_t(std::ptrdiff_t(part.size()) + growth));
    cursor = 0;
    for (std::size_t n = 0; n < placed.applied.size(); ++n) {
        const Placed::Edit& edit = placed.applied[n];
        placed.text.append(part.substr(cursor, edit.start - cursor));
        placed.text += replacements[sources[n]].text;
        cursor = edit.end;
    }
    placed.text.append(part.substr(cursor));
    return placed;
}

} // namespace

// Returns the patched text. `layout` is optional and spares reading the whole part. `written` and
// `changed` are optional results, cleared first so that an error does not leave old values in
// them; `written` can also be null after success, so the caller has to check it.
Result<std::string> patch_sheet(std::string_view part, const SheetEdits& edits, const scan::SheetLayout* layout,
                                std::shared_ptr<const scan::SheetLayout>* written, std::optional<package::Changed>* changed) {
    if (written)
        written->reset();
    if (changed)
        changed->reset();
    // Ascending by row, which new rows sharing an insertion offset and the list of numbered rows
    // both depend on. The pointers lead into `edits.changes`.
    std::map<std::uint32_t, std::vector<std::pair<CellRef, const Change*>>> grouped;
    for (const auto& [at, change] : edits.changes)
        grouped[at.row].emplace_back(at, &change);
    // A row with only a height gets an empty list of changes, so patch_row still visits it.
    for (const auto& [row, height] : edits.row_heights)
        grouped.try_emplace(row);

    // Only the rows an edit reaches are kept whole; of the others, where
    // they start, for rows added between them. Through the loaded layout
    // they are read a slice at a time, so a change of every row (a whole
    // column restyled) holds the scanned cells of one slice, not of the sheet.
    std::deque<scan::ScannedRow> kept;
    std::vector<std::pair<std::uint32_t, std::size_t>> starts;
    std::optional<scan::SheetXml> scanned;
    const scan::SheetXml* outline = nullptr;
    // A layout of another size cannot describe this part, so the part is scanned instead. Equal
    // size is only a first test; layout_rows can still turn the layout down below.
    const bool sliced = layout && part.size() == layout->part_size && layout->outline.sheet_data;
    if (sliced) {
        outline = &layout->outline;
        starts.reserve(layout->rows.size());
        for (const auto& row : layout->rows)
            starts.emplace_back(row.index, row.start);
    } else {
        // A row without edits of its own is kept too if it holds an element of an edited cell,
        // since a cell's reference may name another row. The start is noted before the row is
        // moved away.
        scanned = TRY(scan::sheet(part, [&](scan::ScannedRow& row) {
            starts.emplace_back(row.index, row.start);
            if (grouped.contains(row.index) ||
                std::ranges::any_of(row.cells, [&](const scan::ScannedCell& cell) { return edits.changes.contains(cell.at); }))
                kept.push_back(std::move(row));
        }));
        outline = &*scanned;
    }
    const scan::SheetXml& xml = *outline;
    if (!xml.sheet_data)
        return std::unexpected(CoreError::convert("worksheet has no sheetData"));
    // The loader lets a later row or cell of the same number win, so edits go
    // to the last of them, wherever in the sheet a cell element stands.
    std::map<std::uint32_t, const scan::ScannedRow*> rows;
    std::unordered_map<CellRef, std::vector<const scan::ScannedCell*>> elements;
    // Stores pointers into `list`, which must outlive the patch_row calls that follow. Rows of the
    // same number overwrite each other and elements of one cell gather in file order, so the last
    // of each is the one found.
    const auto index_rows = [&](const auto& list) {
        rows.clear();
        elements.clear();
        for (const auto& row : list) {
            rows.insert_or_assign(row.index, &row);
            for (const auto& cell : row.cells)
                if (edits.changes.contains(cell.at))
                    elements[cell.at].push_back(&cell);
        }
    };

    std::vector<Replacement> out;
    if (!edits.column_widths.empty() || !edits.column_styles.empty())
        TRY(patch_columns(part, xml, edits, out));

    std::vector<std::pair<std::uint32_t, std::string>> new_rows_in_empty_data;
    // Which replacements are new rows, by their number, and the dimension.
    std::vector<std::pair<std::size_t, std::uint32_t>> new_rows;
    std::optional<std::size_t> dimension_at;
    std::vector<std::uint32_t> numbered_rows;
    // Queues the replacements for one row. Elements that exist are patched where they stand; cells
    // without one go into the row if it has content, into a rewritten row if it is self-closed, or
    // into a new row if there is none.
    const auto patch_row = [&](std::uint32_t index, const std::vector<std::pair<CellRef, const Change*>>& changes)
        -> Result<void> {
        // Cells without an element yet, in column order.
        std::vector<std::pair<CellRef, CellBody>> bodies;
        for (const auto& [at, change] : changes) {
            auto found = elements.find(at);
            if (found == elements.end()) {
                if (auto body = change->body())
                    bodies.emplace_back(at, std::move(*body));
                continue;
            }
            const auto& cells = found->second;
            TRY(patch_cell(part, xml.prefix, *cells.back(), at, *change, out));
            // An earlier element of the cell would take its place.
            if (std::holds_alternative<Change::Remove>(change->value))
                for (std::size_t i = 0; i + 1 < cells.size(); ++i)
                    out.push_back({cells[i]->span.start, cells[i]->span.end, ""});
        }
        std::optional<float> height;
        if (auto h = edits.row_heights.find(index); h != edits.row_heights.end())
            height = h->second;

        auto existing = rows.find(index);
        // A row numbered after the one before it gets its own number, and so
        // do such cells of it that stay: a cell removed or added before them
        // would move them on.
        const std::optional<std::uint32_t> number =
            existing != rows.end() && !existing->second->numbered ? std::optional(index) : std::nullopt;
        if (existing != rows.end() && !existing->second->empty) {
            if (number)
                numbered_rows.push_back(index);
            const scan::ScannedRow& row = *existing->second;
            for (const auto& [at, body] : bodies) {
                // Each new cell goes before the first cell of a higher column, or at the row's end
                // if there is none. With A, C and F present, B goes before C and D before F.
                auto after = std::find_if(row.cells.begin(), row.cells.end(),
                                          [&](const scan::ScannedCell& c) { return c.at.column > at.column; });
                std::size_t offset = after == row.cells.end() ? row.end : after->span.start;
                out.push_back({offset, offset, render(xml.prefix, at, body)});
            }
            for (const scan::ScannedCell& c : row.cells) {
                if (c.numbered)
                    continue;
                auto found = elements.find(c.at);
                // Cells that patch_cell has rewritten or removed carry their number already or are
                // gone, along with earlier duplicates of a removed cell. A second replacement over
                // the same bytes would overlap the first. The lookup with at() cannot fail, as
                // `elements` holds edited cells only.
                const bool patched = found != elements.end() &&
                                     (found->second.back() == &c ||
                                      std::holds_alternative<Change::Remove>(edits.changes.at(c.at).value));
                if (!patched)
                    TRY(number_cell(part, c, out));
            }
            std::optional<std::pair<std::uint32_t, std::uint32_t>> span;
            if (!bodies.empty())
                span.emplace(bodies.front().first.column, bodies.back().first.column);
            std::string_view open = part.substr(row.start, row.open_end - row.start);
            if (auto tag = TRY(row_tag(open, span, height, number, TagForm::Open)))
                out.push_back({row.start, row.open_end, std::move(*tag)});
            return {};
        }
        // No cell and no height, for instance when only missing cells were removed: a row must not
        // appear or change for that.
        if (bodies.empty() && !height)
            return {};
        if (number)
            numbered_rows.push_back(index);
        std::string cell_text;
        for (const auto& [at, body] : bodies)
            cell_text += render(xml.prefix, at, body);
        if (existing != rows.end()) {
            const scan::ScannedRow& row = *existing->second;
            std::string_view open = part.substr(row.start, row.open_end - row.start);
            std::optional<std::pair<std::uint32_t, std::uint32_t>> span;
            if (!bodies.empty())
                span.emplace(bodies.front().first.column, bodies.back().first.column);
            // The tag stays self-closed when only the height changes.
            auto tag = TRY(row_tag(open, span, height, number, cell_text.empty() ? TagForm::Empty : TagForm::Open));
            std::string text;
            if (!cell_text.empty()) {
                text = tag ? std::move(*tag) : TRY(rebuild_tag(open, {}, TagForm::Open));
                text += cell_text;
                text += fmt::format("</{}>", TRY(tag_name(open)));
            } else {
                // `tag` is set here: without cells the height must be given, or the function would
                // have returned above, and a height always edits the tag.
                text = std::move(*tag);
            }
            out.push_back({row.start, row.open_end, std::move(text)});
            return {};
        }
        std::string text = fmt::format("<{}row r=\"{}\"", xml.prefix, index + 1);
        if (height)
            text += fmt::format(" ht=\"{}\" customHeight=\"1\"", size_text(*height));
        if (cell_text.empty())
            text += "/>";
        else
            text += fmt::format(">{}</{}row>", cell_text, xml.prefix);
        // A self-closed sheetData offers no place to insert, so the row is held back and written
        // together with the new sheetData below.
        if (xml.sheet_data->empty) {
            new_rows_in_empty_data.emplace_back(index, std::move(text));
            return {};
        }
        // `starts` lists the rows of the whole sheet, not only the edited ones, so the next higher
        // row is found even if no edit touches it.
        auto after = std::ranges::find_if(starts, [&](const auto& row) { return row.first > index; });
        std::size_t offset = after == starts.end() ? xml.sheet_data->end : after->second;
        // The size before the push is the index this replacement will have; the two lines must
        // stay in this order.
        new_rows.emplace_back(out.size(), index);
        out.push_back({offset, offset, std::move(text)});
        return {};
    };
    if (!sliced) {
        index_rows(kept);
        for (const auto& [index, changes] : grouped)
            TRY(patch_row(index, changes));
    } else {
        constexpr std::size_t slice_rows = 4096;
        std::vector<std::uint32_t> indices;
        // Each slice takes up to 4096 edited rows. patch_row copies what it needs into `out`, so
        // the scanned cells can go at the end of each round.
        for (auto first = grouped.begin(); first != grouped.end();) {
            indices.clear();
            auto last = first;
            for (; last != grouped.end() && indices.size() < slice_rows; ++last)
                indices.push_back(last->first);
            auto read = TRY(scan::layout_rows(part, *layout, indices));
            // Rows the layout does not describe as they stand: the whole part is read.
            if (!read)
                return patch_sheet(part, edits, nullptr, written, changed);
            index_rows(*read);
            for (auto it = first; it != last; ++it)
                TRY(patch_row(it->first, it->second));
            first = last;
        }
        // The rows they point to were freed with the last slice.
        rows.clear();
        elements.clear();
    }
    // Turns a self-closed sheetData into one that holds the new rows, with its attributes kept.
    // The lengths are noted along the way for Placed::layout.
    std::optional<FilledData> filled;
    if (xml.sheet_data->empty && !new_rows_in_empty_data.empty()) {
        std::string_view tag = part.substr(xml.sheet_data->start, xml.sheet_data->open_end - xml.sheet_data->start);
        std::string text = TRY(rebuild_tag(tag, {}, TagForm::Open));
        filled.emplace().open = text.size();
        for (const auto& [index, row] : new_rows_in_empty_data) {
            filled->rows.emplace_back(index, row.size());
            text += row;
        }
        const std::string close = fmt::format("</{}>", TRY(tag_name(tag)));
        text += close;
        filled->close = close.size();
        filled->edit = out.size();
        out.push_back({xml.sheet_data->start, xml.sheet_data->open_end, std::move(text)});
    }
    // Only an existing dimension is updated; a sheet without one does not get it. An end tag of
    // its own is taken into the replacement, because the rebuilt tag is self-closed.
    if (edits.dimension && xml.dimension) {
        std::string_view tag = slice(part, *xml.dimension);
        std::size_t end = xml.dimension->end;
        std::string close = fmt::format("</{}>", TRY(tag_name(tag)));
        if (!tag.ends_with("/>") && part.substr(end).starts_with(close))
            end += close.size();
        dimension_at = out.size();
        out.push_back({xml.dimension->start, end, TRY(rebuild_tag(tag, {{"ref", *edits.dimension}}, TagForm::Empty))});
    }
    std::optional<std::size_t> view_at;
    // Unselecting drops the attribute, and a view already in the wanted state is left alone.
    // Placed::layout counts on the latter when it flips the flag.
    if (edits.tab_selected && xml.sheet_view && xml.sheet_view->selected != *edits.tab_selected) {
        std::string_view tag = slice(part, xml.sheet_view->tag);
        view_at = out.size();
        out.push_back({xml.sheet_view->tag.start, xml.sheet_view->tag.end,
                       TRY(rebuild_tag(tag, {{"tabSelected", *edits.tab_selected ? std::optional<std::string>("1") : std::nullopt}},
                                       tag.ends_with("/>") ? TagForm::Empty : TagForm::Open))});
    }
    // A layout of the written part only where its rows and sheetData stay elements of their own.
    const bool laid_out = written && !scanned && edits.column_widths.empty() && edits.column_styles.empty();
    // With no offsets to report, the plain splice is enough; place does the same work and keeps
    // the positions.
    if (!laid_out && !changed)
        return splice(part, std::move(out));
    Placed placed = place(part, std::move(out));
    if (laid_out)
        *written = placed.layout(*layout, new_rows, numbered_rows, dimension_at, view_at, filled);
    if (changed)
        *changed = placed.changed(part);
    // A member of a local is not moved by a plain return, so the move avoids copying the whole
    // sheet.
    return std::move(placed.text);
}

} // namespace core::workbook::patch
