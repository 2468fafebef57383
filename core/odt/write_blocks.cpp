// The block level of the writer: page-break placement, list gathering,
// tables from their source skeleton or afresh, rules, kept blocks and the
// tracked-change regions of revisions.
#include "core/odt/writer.hpp"


#include "core/package/native_helpers.hpp"

namespace core::document::odt {
namespace {

bool is_paragraph(const Item& item) { return item.kind == Item::Kind::Paragraph; }

// Runs that stand for something else, such as an image, note or field, are not looked at. The
// splitting loop in `sequence` uses the same test, so a paragraph reported here is split at least
// once.
bool has_form_feed(const Paragraph& paragraph) {
    return std::ranges::any_of(paragraph.runs, [](const Run& run) {
        return !run.native && !run.image && !run.note && !run.comment && !run.field
            && run.text.find('\f') != std::string::npos;
    });
}

} // namespace

// The item points into the block, which must outlive it. Native is what remains after the other
// kinds are ruled out; std::get would throw if the variant held anything else.
Item Item::from(const Block& block) {
    if (const auto* paragraph = std::get_if<Paragraph>(&block))
        return Item::of(*paragraph);
    if (const auto* table = std::get_if<Table>(&block))
        return {Kind::Table, nullptr, table, nullptr};
    if (std::holds_alternative<PageBreak>(block))
        return {Kind::PageBreak, nullptr, nullptr, nullptr};
    if (std::holds_alternative<Rule>(block))
        return {Kind::Rule, nullptr, nullptr, nullptr};
    return {Kind::Native, nullptr, nullptr, &std::get<Native>(block)};
}

// Works in passes over the items: split at form feeds, join paragraphs whose ends are deleted,
// settle where page breaks go, then write. The order matters, because the page-break flags are
// indexed by the item list that the first two passes leave. Table cells and bands come through
// here too.
Result<std::vector<xml::Element>> Writer::sequence(std::span<const Item> given) {
    // A form feed cannot stand in XML: the paragraph is split there and the
    // pieces are separated by page breaks.
    std::vector<Item> items;
    items.reserve(given.size());
    for (const auto& item : given) {
        if (!is_paragraph(item) || !has_form_feed(*item.paragraph)) {
            items.push_back(item);
            continue;
        }
        const auto& whole = *item.paragraph;
        Paragraph piece;
        piece.format = whole.format;
        piece.native = whole.native;
        // The piece is moved into `m_pieces`, which owns it, because an item merely points at its
        // paragraph. Later pieces take over the format but not the native markup, so the source's
        // markup is used once, by the first piece.
        auto emit = [&] {
            m_pieces.push_back(std::exchange(piece, Paragraph{}));
            piece.format = whole.format;
            items.push_back(Item::of(m_pieces.back()));
        };
        for (const auto& run : whole.runs) {
            if (run.native || run.image || run.note || run.comment || run.field || run.text.find('\f') == std::string::npos) {
                piece.runs.push_back(run);
                continue;
            }
            std::string_view text = run.text;
            // "a\fb" becomes a paragraph "a", a page break and a paragraph "b". With a form feed
            // at the very start, as in "\fb", no text run is made and an empty paragraph stands
            // before the break.
            for (auto at = text.find('\f'); at != std::string_view::npos; at = text.find('\f')) {
                if (at > 0) {
                    Run part = run;
                    part.text = std::string(text.substr(0, at));
                    piece.runs.push_back(std::move(part));
                }
                emit();
                items.push_back({Item::Kind::PageBreak, nullptr, nullptr, nullptr});
                text.remove_prefix(at + 1);
            }
            if (!text.empty()) {
                Run part = run;
                part.text = std::string(text);
                piece.runs.push_back(std::move(part));
            }
        }
        // The last piece is emitted even when it holds no runs, so text that ends in a form feed
        // leaves an empty paragraph after the break. The revision of the paragraph mark belongs to
        // this piece, since the original paragraph ended there.
        emit();
        if (whole.mark_revision)
            m_pieces.back().mark_revision = whole.mark_revision;
    }
    // Joining follows the splitting, so just the final piece of a split paragraph, which carries
    // the mark, can join the paragraph after it.
    items = join_deleted_ends(std::move(items));

    const auto n = items.size();
    // Flags for the items by index: break before this paragraph, break after it, or a break that
    // needs a paragraph of its own.
    std::vector<char> before(n, 0), after(n, 0), standalone(n, 0);
    for (std::size_t r = 0; r < n; ++r) {
        if (items[r].kind != Item::Kind::PageBreak)
            continue;
        bool next_paragraph = r + 1 < n && is_paragraph(items[r + 1]);
        // A break is preferably put before the next paragraph. It goes after the previous one when
        // that one's source style already breaks there, or when no paragraph follows. For
        // paragraph, break, break, paragraph, the first break lands after item 0 and the second
        // before item 3, so both survive.
        if (r > 0 && is_paragraph(items[r - 1])) {
            auto source = paragraph_native(*items[r - 1].paragraph);
            if (source.style && sheet.resolve_with(*source.style, false).break_after.value_or(false))
                after[r - 1] = 1;
            else if (next_paragraph)
                before[r + 1] = 1;
            else
                after[r - 1] = 1;
        } else if (next_paragraph) {
            before[r + 1] = 1;
        } else {
            // No paragraph on either side, as between two tables.
            standalone[r] = 1;
        }
    }

    // An insertion left open at a paragraph's end is ended by the next
    // paragraph written, when there is one.
    auto written = [&](std::size_t i) -> Result<xml::Element> {
        // The next item counts only if it will really be written as a paragraph here. A block
        // object, or an unedited copy that the main loop skips, cannot take the end of an open
        // insertion.
        m_followed = i + 1 < n && is_paragraph(items[i + 1]) && !block_object(items[i + 1].paragraph->runs)
                  && !(round_trip && package::is_unedited_copy(*items[i + 1].paragraph, DocFormat::Odt));
        // The result is held and not unwrapped at once, so that `m_followed` is reset even when
        // writing the paragraph fails.
        auto element = paragraph(*items[i].paragraph, before[i], after[i]);
        m_followed = false;
        return element;
    };
    std::vector<xml::Element> out;
    std::vector<ListEntry> pending;
    // Turns the gathered entries into list elements. It has to run before anything else is added
    // to `out`, or the list would end up after content that follows it. `pending` is emptied in
    // the same step and can be filled again.
    auto flush = [&] {
        if (pending.empty())
            return;
        for (auto& list : lists(std::exchange(pending, {})))
            out.push_back(std::move(list));
    };
    for (std::size_t i = 0; i < n; ++i) {
        // The skip below comes before the flush, so an unedited copy standing between two list
        // items does not cut the list in two.
        const auto& item = items[i];
        // The frame's kept markup writes it.
        if (is_paragraph(item) && round_trip && package::is_unedited_copy(*item.paragraph, DocFormat::Odt))
            continue;
        // List paragraphs are held back and not written out directly, so that neighbours can share
        // one list. Headings covered by the outline numbering and block objects take the other
        // way.
        if (is_paragraph(item) && item.paragraph->format.list && !outline_headings.contains(item.paragraph)
            && !block_object(item.paragraph->runs)) {
            auto element = TRY(written(i));
            const auto& list = *item.paragraph->format.list;
            auto source = paragraph_native(*item.paragraph);
            pending.push_back(ListEntry{std::move(element), std::move(source.list_head), list.kind, list.level, false,
                                        std::move(source.inner_lists), &list});
            continue;
        }
        if (is_paragraph(item) && !block_object(item.paragraph->runs)) {
            auto source = paragraph_native(*item.paragraph);
            // A paragraph without a list in the model can still come from the header of a source
            // list. It joins the pending entries as a header, at the level its markup gave, so it
            // does not break up the list around it.
            if (source.list_head && source.header_level) {
                auto element = TRY(written(i));
                pending.push_back(ListEntry{std::move(element), std::move(source.list_head), ListKind::Bullet, *source.header_level, true,
                                            std::move(source.inner_lists)});
                continue;
            }
        }
        // Whatever reaches this point is not part of a list, so the list gathered so far ends
        // here.
        flush();
        switch (item.kind) {
        case Item::Kind::Paragraph: out.push_back(TRY(written(i))); break;
        case Item::Kind::Table: out.push_back(TRY(table(*item.table))); break;
        case Item::Kind::PageBreak:
            // Breaks that a neighbouring paragraph carries produce nothing here. One that stands
            // alone becomes an empty paragraph with a break before it.
            if (standalone[i])
                out.push_back(TRY(paragraph(Paragraph{}, true, false)));
            break;
        // A rule is written as an empty paragraph with a line along its bottom edge.
        case Item::Kind::Rule: {
            auto style = xml::Element("style:style")
                             .with_attr("style:family", "paragraph")
                             .with_attr("style:parent-style-name", "Standard")
                             .with_child(xml::Element("style:paragraph-properties")
                                             .with_attr("fo:border-bottom", "0.75pt solid #808080"));
            out.push_back(xml::Element("text:p").with_attr("text:style-name", register_style(std::move(style), "RvRule")));
            break;
        }
        case Item::Kind::Native: {
            // ODT markup goes back as the element it was. Markup of another kind is written as its
            // text, one paragraph to a line: "a\nb" gives two paragraphs, and an empty text gives
            // one empty paragraph.
            if (auto element = own_native(*item.native)) {
                out.push_back(std::move(*element));
                break;
            }
            std::string_view text = item.native->text;
            while (true) {
                auto at = text.find('\n');
                out.push_back(TRY(paragraph(Paragraph::plain(text.substr(0, at)), false, false)));
                if (at == std::string_view::npos)
                    break;
                text.remove_prefix(at + 1);
            }
            break;
        }
        }
    }
    // A list at the very end has nothing after it to trigger the flush.
    flush();
    return out;
}

// With ODT markup at hand, the table, its rows and its cells take their attributes from the source
// by position, and the content comes from the model. Rows and cells beyond the source's, and
// tables without a source, are made afresh.
Result<xml::Element> Writer::table(const Table& table) {
    auto skeleton = own_native(table.native);
    xml::Element element = skeleton ? skeleton->shallow() : xml::Element("table:table");
    if (!skeleton)
        element.set_attr("table:name", unique("RvTable"));
    // The column count is the widest row, with spans added up and a span of 0 counted as 1. Rows
    // with spans {1, 2} and {1} give a grid of 3.
    std::size_t grid = 1;
    for (const auto& row : table.rows) {
        std::size_t columns = 0;
        for (const auto& cell : row.cells)
            columns += cell.span == 0 ? 1 : cell.span;
        grid = std::max(grid, columns);
    }
    std::vector<const xml::Element*> source_columns;
    std::uint64_t source_count = 0;
    std::vector<float> source_widths;
    if (skeleton) {
        source_columns = column_elements(*skeleton);
        std::vector<const xml::Element*> expanded;
        for (auto [column, repeat] : expand_columns(source_columns)) {
            source_count += repeat;
            expanded.push_back(column);
        }
        source_widths = sheet.column_widths(expanded);
    }
    std::vector<std::pair<const xml::Element*, bool>> skeleton_rows;
    if (skeleton)
        skeleton_rows = table_rows(*skeleton, false);
    const std::size_t header_count = table.head_rows();
    // An empty run the reader kept as a count goes back as it came.
    auto kept_run = [&](std::size_t row) -> const xml::Element* {
        // Finds a trailing source cell that carries a repeat count and has no cell in the model.
        // If the source row holds three cells, the last repeated 1000 times, and the model row
        // holds two, that last cell is the run.
        if (row >= skeleton_rows.size())
            return nullptr;
        const auto& children = skeleton_rows[row].first->children;
        if (children.size() <= table.rows[row].cells.size())
            return nullptr;
        const auto* last = children.back().element();
        return last && last->attr("number-columns-repeated") ? last : nullptr;
    };
    std::uint64_t full_grid = grid;
    // Adds the kept runs to the grid: two cells and a run of 1000 make 1002 columns. Without this,
    // a source that declares 1002 columns would seem not to fit and would lose its column
    // elements. A count that cannot be read is taken as 1.
    for (std::size_t i = 0; i < table.rows.size(); ++i) {
        if (const auto* run = kept_run(i))
            full_grid = std::max<std::uint64_t>(full_grid, table.rows[i].columns() + parse_count(*run->attr("number-columns-repeated"), max_repeat).value_or(1));
    }
    bool same_count = !source_columns.empty() && (source_count == grid || source_count == full_grid);
    // Widths count as changed when their number differs or one is off by more than 0.01, which
    // leaves room for rounding when a length goes to text and back.
    bool widths_changed = table.widths.size() != source_widths.size();
    for (std::size_t i = 0; !widths_changed && i < table.widths.size(); ++i)
        widths_changed = std::abs(table.widths[i] - source_widths[i]) > 0.01f;
    if (table.widths.size() == grid && widths_changed) {
        if (!skeleton) {
            // A new table also needs a total width: columns of 100 and 150 give 250. A table from
            // the source keeps the table style it has.
            float total = 0;
            for (float width : table.widths)
                total += width;
            auto style = xml::Element("style:style")
                             .with_attr("style:family", "table")
                             .with_child(xml::Element("style:table-properties")
                                             .with_attr("style:width", points(total))
                                             .with_attr("table:align", "left"));
            element.set_attr("table:style-name", register_style(std::move(style), "RvTableStyle"));
        }
        // Neighbouring columns with the same style name share one element. Widths 100, 100, 50
        // give a column repeated twice and a single one, provided register_style returns the same
        // name for equal styles.
        std::vector<std::pair<std::string, std::size_t>> runs;
        for (float width : table.widths) {
            auto style = xml::Element("style:style")
                             .with_attr("style:family", "table-column")
                             .with_child(xml::Element("style:table-column-properties").with_attr("style:column-width", points(width)));
            auto name = register_style(std::move(style), "RvCol");
            if (!runs.empty() && runs.back().first == name)
                ++runs.back().second;
            else
                runs.emplace_back(name, 1);
        }
        for (auto& [name, count] : runs) {
            xml::Element column("table:table-column");
            column.set_attr("table:style-name", name);
            if (count > 1)
                column.set_attr("table:number-columns-repeated", std::to_string(count));
            element.push(std::move(column));
        }
    } else if (same_count) {
        // The widths stand and the count fits, so the source's column elements go back whole, with
        // their own styles and repeat counts.
        for (const auto* column : source_columns)
            element.push(*column);
    } else {
        // The source's columns no longer fit the grid, or there were none: a single column element
        // without a style covers the whole grid.
        xml::Element column("table:table-column");
        if (grid > 1)
            column.set_attr("table:number-columns-repeated", std::to_string(grid));
        element.push(std::move(column));
    }

    xml::Element header("table:table-header-rows");
    // The model has a row and a cell for each one written, so a repeat count left over from the
    // source would multiply them.
    auto drop_repeats = [](xml::Element& e) {
        std::erase_if(e.attrs, [](const xml::Attribute& attr) {
            auto local = xml::local(attr.name);
            return local == "number-rows-repeated" || local == "number-columns-repeated";
        });
    };
    const auto rows = table.rows.size();
    for (std::size_t i = 0; i < rows; ++i) {
        const auto& model_row = table.rows[i];
        const xml::Element* source_row = i < skeleton_rows.size() ? skeleton_rows[i].first : nullptr;
        xml::Element row = source_row ? source_row->shallow() : xml::Element("table:table-row");
        drop_repeats(row);
        std::vector<const xml::Element*> source_cells;
        if (source_row) {
            for (const auto& cell : source_row->elements())
                source_cells.push_back(&cell);
        }
        for (std::size_t j = 0; j < model_row.cells.size(); ++j) {
            const auto& model_cell = model_row.cells[j];
            xml::Element cell;
            if (j < source_cells.size()) {
                cell = source_cells[j]->shallow();
                drop_repeats(cell);
            } else {
                // A cell without a source counterpart gets a thin border and is declared as text.
                auto style = xml::Element("style:style")
                                 .with_attr("style:family", "table-cell")
                                 .with_child(xml::Element("style:table-cell-properties").with_attr("fo:border", "0.5pt solid #000000"));
                cell = xml::Element("table:table-cell")
                           .with_attr("table:style-name", register_style(std::move(style), "RvCell"))
                           .with_attr("office:value-type", "string");
            }
            auto span = std::min(model_cell.effective_span(), max_table_columns);
            // A span of 1 takes the attribute off, so a cell that used to span columns in the
            // source does not go on claiming its neighbours.
            if (span > 1)
                cell.set_attr("table:number-columns-spanned", std::to_string(span));
            else
                std::erase_if(cell.attrs, [](const xml::Attribute& attr) { return xml::local(attr.name) == "number-columns-spanned"; });
            std::vector<Item> items;
            // The separated paragraphs are temporaries, so they move into `m_pieces` before items
            // point at them. Otherwise the cell's own paragraphs are used in place.
            if (auto apart = tables_apart(model_cell.paragraphs)) {
                for (auto& paragraph : *apart) {
                    m_pieces.push_back(std::move(paragraph));
                    items.push_back(Item::of(m_pieces.back()));
                }
            } else {
                for (const auto& paragraph : model_cell.paragraphs)
                    items.push_back(Item::of(paragraph));
            }
            // Cell content goes through the same passes as the body, so lists, page breaks and
            // nested tables work inside a cell. A cell with nothing in it still gets one empty
            // paragraph.
            auto content = TRY(sequence(items));
            if (content.empty())
                content.push_back(xml::Element("text:p"));
            for (auto& child : content)
                cell.push(std::move(child));
            row.push(std::move(cell));
            // ODF keeps a placeholder for the columns a span covers: a span of 3 is followed by
            // two covered cells.
            for (std::size_t k = 1; k < span; ++k)
                row.push(xml::Element("table:covered-table-cell"));
        }
        if (const auto* run = kept_run(i))
            row.push(run->shallow());
        // Header rows are collected in an element of their own, which joins the table once the
        // last of them is done. With two header rows out of five it is added at row index 1, ahead
        // of the first ordinary row.
        if (i < header_count) {
            header.push(std::move(row));
            if (i + 1 == std::min(rows, header_count))
                element.push(std::exchange(header, xml::Element("table:table-header-rows")));
        } else {
            element.push(std::move(row));
        }
    }
    if (!header.children.empty())
        element.push(std::move(header));
    return element;
}

// Recognises a paragraph that is just a wrapper around one block-level element, such as a section
// or an index: it has exactly one run, and that run's ODT markup is one of the listed kinds. Other
// callers use the result as a test, to keep such paragraphs out of lists and joins.
std::optional<xml::Element> Writer::block_object(std::span<const Run> runs) const {
    if (runs.size() != 1 || !runs[0].native)
        return std::nullopt;
    auto element = own_native(runs[0].native);
    if (!element)
        return std::nullopt;
    static constexpr std::string_view kinds[] = {"table", "section", "table-of-content", "illustration-index", "table-index",
                                                 "object-index", "user-index", "alphabetical-index", "bibliography",
                                                 "numbered-paragraph"};
    if (std::ranges::find(kinds, element->local()) == std::end(kinds))
        return std::nullopt;
    return element;
}

// Reads back what the paragraph's ODT markup knew. Without such markup the result keeps its
// defaults, so callers have to expect an absent style, list head or header level.
SourceParagraph Writer::paragraph_native(const Paragraph& paragraph) const {
    SourceParagraph source;
    auto element = own_native(paragraph.native);
    if (!element)
        return source;
    if (auto style = element->attr("style-name"))
        source.style = std::string(*style);
    // A heading takes its role from its outline level; other paragraphs take it from their style.
    // The raw level is kept beside the role.
    if (element->is("h")) {
        source.role = Role::heading(outline_level(*element));
        source.level = raw_outline_level(*element);
    } else {
        source.role = sheet.role_of(source.style);
    }
    std::vector<const xml::Element*> markers;
    for (const auto& child : element->elements()) {
        if (child.is("list")) {
            // Only the first list among the children describes where the paragraph stood. A
            // missing or unreadable header level becomes 0, while a list without a header leaves
            // `header_level` unset.
            if (!source.list_head) {
                source.list_head = child.shallow();
                if (const auto* header = child.child("list-header")) {
                    auto level = header->attr("level");
                    source.header_level = static_cast<std::uint8_t>(parse_count(level.value_or("0"), UINT8_MAX).value_or(0));
                }
                // Follows the nesting inwards. For three lists inside one another, the outermost
                // is the head and the other two are stored from outer to inner.
                for (const auto* nested = child.child("list"); nested; nested = nested->child("list"))
                    source.inner_lists.push_back(nested->shallow());
            }
        } else {
            // Children that are not lists are character markup, split into markers below.
            markers.push_back(&child);
        }
    }
    source.markers = package::Markers::split(markers, "text:span");
    return source;
}

namespace {

// The bookmarks another format's paragraph markup starts and ends on that
// side of its text, as a mark among runs: a joined paragraph holds them where
// the part's text stands, not at its own start.
std::optional<Run> bookmark_run(const Paragraph& part, MarkSide side) {
    // ODT markup is left out here, as it is not the markup of another format.
    if (!part.native || part.native->format == DocFormat::Odt)
        return std::nullopt;
    auto marks = bookmark_marks(part.native, side);
    if (marks.empty())
        return std::nullopt;
    NativeNames names;
    names.bookmarks = std::move(marks.starts);
    names.bookmark_ends = std::move(marks.ends);
    Run run = Run::plain(std::string(atom_text));
    run.native = Native{"", "", part.native->format};
    run.native->names = std::move(names);
    return run;
}

// The markup keeps only what stands after the text: what stood before it went among the runs.
void keep_after_text(Box<Native>& native) {
    if (!native || native->format == DocFormat::Odt || !native->names)
        return;
    auto after = bookmark_marks(native, MarkSide::AfterText);
    NativeNames names = *native->names;
    // The starts are copied here before they are moved into `late_starts` below; the other way
    // round, this list would come out empty. Names of other kinds stay as they were.
    names.bookmarks = after.starts;
    names.bookmark_ends = after.ends;
    names.late_starts = std::move(after.starts);
    names.early_ends.clear();
    native->names = std::move(names);
}

} // namespace

bool Writer::joins_next(std::span<const Item> items, std::size_t index) const {
    // Both paragraphs must be plain ones that this writer writes itself. Block objects, outline
    // headings and unedited copies kept in a frame are never joined.
    auto joinable = [&](const Item& item) {
        return is_paragraph(item) && !block_object(item.paragraph->runs) && !outline_headings.contains(item.paragraph)
            && !(round_trip && package::is_unedited_copy(*item.paragraph, DocFormat::Odt));
    };
    if (index + 1 >= items.size() || !joinable(items[index]) || !joinable(items[index + 1]))
        return false;
    // The mark stands for the paragraph's end, so a deletion there means the text runs on into the
    // next paragraph. An insertion does not join.
    const auto& mark = items[index].paragraph->mark_revision;
    return mark && mark->kind == RevisionKind::Deletion;
}

// Merges each chain of paragraphs with deleted ends into one paragraph, with a run for every
// deleted end. If A has two runs, B and C one each, and the ends of A and B are deleted, the
// result is A's runs, an end, B's run, an end, C's run. Without bookmarks `ends` is then {2, 4},
// the positions of the end runs.
std::vector<Item> Writer::join_deleted_ends(std::vector<Item> items) {
    std::vector<Item> out;
    out.reserve(items.size());
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (!joins_next(items, i)) {
            out.push_back(items[i]);
            continue;
        }
        Joined joined;
        Paragraph whole;
        std::size_t last = i;
        for (;; ++last) {
            const auto& part = *items[last].paragraph;
            joined.parts.push_back(&part);
            if (auto marks = bookmark_run(part, MarkSide::BeforeText))
                whole.runs.push_back(std::move(*marks));
            whole.runs.insert(whole.runs.end(), part.runs.begin(), part.runs.end());
            // The last part leaves the loop before its closing bookmarks are turned into a run.
            // They stay in the native markup, which keep_after_text trims to match.
            if (!joins_next(items, last))
                break;
            if (auto marks = bookmark_run(part, MarkSide::AfterText))
                whole.runs.push_back(std::move(*marks));
            joined.ends.push_back(whole.runs.size());
            Run end = Run::plain(std::string(deleted_end_text));
            // The end run carries the revision of the paragraph mark, so the deletion keeps its
            // author and date.
            end.revision = part.mark_revision;
            whole.runs.push_back(std::move(end));
        }
        // The end that stays is the last part's: it holds the paragraph's format.
        const auto& survivor = *items[last].paragraph;
        whole.format = survivor.format;
        whole.native = survivor.native;
        keep_after_text(whole.native);
        whole.mark_revision = survivor.mark_revision;
        m_pieces.push_back(std::move(whole));
        // The parts are stored under the address of the joined paragraph, so it has to be in its
        // final place in `m_pieces` first.
        m_joined.emplace(&m_pieces.back(), std::move(joined));
        out.push_back(Item::of(m_pieces.back()));
        // Continues after the last paragraph that was taken in, so none is written twice.
        i = last;
    }
    return out;
}

// Makes the entry for one change and returns its id for the marks in the text. A region whose id
// no mark uses is dropped when the document is assembled. `deleted` holds the removed content and
// is moved into the region.
std::string Writer::new_region(std::uint8_t kind, const Revision& revision, std::vector<xml::Element> deleted) {
    auto id = unique("ct");
    xml::Element info("office:change-info");
    if (revision.author)
        info.push(xml::Element("dc:creator").with_text(*revision.author->name()));
    // A change must carry a date; one its source leaves undated gets the
    // epoch, which office suites write for none and read back as none (a
    // stamp of the clock would make every conversion of the file differ).
    info.push(xml::Element("dc:date").with_text(revision.date ? *revision.date->name() : std::string(undated_change)));
    // Kind 0 is an insertion and any other value a deletion. The change information is pushed
    // first, ahead of the deleted paragraphs, as ODF requires.
    xml::Element change(kind == 0 ? "text:insertion" : "text:deletion");
    change.push(std::move(info));
    for (auto& paragraph : deleted)
        change.push(std::move(paragraph));
    // The id is written under both attribute names, since ODF 1.2 and later use xml:id while older
    // readers look for text:id.
    new_regions.push_back(xml::Element("text:changed-region")
                              .with_attr("text:id", id)
                              .with_attr("xml:id", id)
                              .with_child(std::move(change)));
    return id;
}

} // namespace core::document::odt
