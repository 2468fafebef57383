/*
 * Walks the body of an OpenDocument text and builds the model's blocks from it, with element
 * helpers that the writer shares. Reader::body() sets the top-level state and calls blocks(),
 * which recurses through lists and sections and hands paragraphs and tables to their own readers.
 * table() reads cells through collect_outside_body() and collect_paragraphs(), which call back
 * into blocks() and table(). Block markup without a counterpart in the model is kept whole as a
 * Native. Members such as m_body, m_holder and m_depth describe where reading stands, so a nested
 * call must put them back when it ends.
 */
#include "core/odt/reader.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "core/odt/odt.hpp"
#include "core/package/native_helpers.hpp"

namespace core::document::odt {
namespace {

Native odt_native(const xml::Element& element) { return Native{element.to_xml(), visible_text(element), DocFormat::Odt}; }

// These leave no block at all, not even a Native. The tracked changes among them are read by
// changed_regions() instead.
bool skipped_block(const xml::Element& element) {
    static constexpr std::string_view names[] = {"forms",
                                                 "page-sequence",
                                                 "sequence-decls",
                                                 "variable-decls",
                                                 "user-field-decls",
                                                 "dde-connection-decls",
                                                 "alphabetical-index-auto-mark-file",
                                                 "soft-page-break",
                                                 "tracked-changes"};
    return std::ranges::find(names, element.local()) != std::end(names);
}

// An absent or unreadable count means 1, but a written 0 may come through: table() makes a row's 0
// into 1, while a cell's 0 yields no cell.
std::uint64_t repeat_of(const xml::Element& element, std::string_view attribute) {
    auto text = element.attr(attribute);
    if (!text)
        return 1;
    return parse_count(*text, max_repeat).value_or(1);
}

// Never 0, because table() subtracts 1 from the span in an unsigned type, where 0 would wrap to a
// huge number of covered cells.
std::size_t span_of(const xml::Element& cell) {
    auto text = cell.attr("number-columns-spanned");
    if (!text)
        return 1;
    auto span = parse_count(*text, max_repeat).value_or(1);
    return span == 0 ? 1 : static_cast<std::size_t>(span);
}

// table() writes a repeated element out once per repeat, so a copy that kept the attribute would
// multiply again: 3 copies each saying 3 would mean 9.
xml::Element without_repeats(const xml::Element& element) {
    auto copy = element.shallow();
    std::erase_if(copy.attrs, [](const xml::Attribute& attr) {
        auto local = xml::local(attr.name);
        return local == "number-rows-repeated" || local == "number-columns-repeated";
    });
    return copy;
}

} // namespace

bool is_text_block(const xml::Element& element) { return element.is("p") || element.is("h") || element.is("list"); }

// Searches depth first in document order, entering only lists, their items and sections. The
// pointer leads into the tree given, which must outlive it.
const xml::Element* first_styled(const xml::Element& element) {
    if (element.is("p") || element.is("h") || element.is("table"))
        return &element;
    if (element.is("list") || element.is("list-item") || element.is("list-header") || element.is("section")) {
        for (const auto& child : element.elements()) {
            if (const auto* hit = first_styled(child))
                return hit;
        }
    }
    return nullptr;
}

const xml::Element* first_styled_of(const std::vector<xml::Node>& children) {
    for (const auto& node : children) {
        if (const auto* element = node.element()) {
            if (const auto* hit = first_styled(*element))
                return hit;
        }
    }
    return nullptr;
}

// Rows come in document order, each with whether it is a header. The flag is handed down, so a
// group inside table-header-rows yields header rows too. Cells are not entered, so rows of nested
// tables stay out.
std::vector<std::pair<const xml::Element*, bool>> table_rows(const xml::Element& element, bool in_header) {
    std::vector<std::pair<const xml::Element*, bool>> rows;
    for (const auto& child : element.elements()) {
        if (child.is("table-row")) {
            rows.emplace_back(&child, in_header);
        } else if (child.is("table-rows") || child.is("table-row-group") || child.is("table-header-rows")) {
            auto inner = table_rows(child, in_header || child.is("table-header-rows"));
            rows.insert(rows.end(), inner.begin(), inner.end());
        }
    }
    return rows;
}

// The substring test takes single columns and their groupings alike, such as table-column,
// table-columns and table-header-columns. Groupings are returned unopened, so that table() can
// copy them whole into its skeleton.
std::vector<const xml::Element*> column_elements(const xml::Element& table) {
    std::vector<const xml::Element*> out;
    for (const auto& child : table.elements()) {
        if (child.local().find("column") != std::string_view::npos)
            out.push_back(&child);
    }
    return out;
}

// Opens the groupings into single columns with their repeat counts. A group holding A repeated
// twice and then B gives (A, 2), (B, 1): the count stands beside the column, which is listed once.
std::vector<std::pair<const xml::Element*, std::uint64_t>> expand_columns(const std::vector<const xml::Element*>& columns) {
    std::vector<std::pair<const xml::Element*, std::uint64_t>> out;
    auto add = [&](const xml::Element* column) {
        std::uint64_t repeat = 1;
        if (auto text = column->attr("number-columns-repeated"))
            repeat = parse_count(*text, max_repeat).value_or(1);
        out.emplace_back(column, repeat);
    };
    for (const auto* element : columns) {
        if (element->is("table-column")) {
            add(element);
        } else {
            for (const auto* column : element->descendants("table-column"))
                add(column);
        }
    }
    return out;
}

// The epoch counts as undated only at midnight or with no time at all. "1970-01-01T00:00:00"
// leaves "T00:00:00", made up of the allowed characters, and gives none; "1970-01-01T08:30:00"
// fails at the 8 and goes on to known_date().
std::optional<std::string> change_date(std::string_view text) {
    if (text.starts_with("1970-01-01")) {
        auto time = text.substr(10);
        if (std::ranges::all_of(time, [](char c) { return c == 'T' || c == '0' || c == ':' || c == '.' || c == 'Z'; }))
            return std::nullopt;
    }
    return known_date(text);
}

// Regions are keyed by the id that change marks in the text refer to, so one without an id is
// dropped. When two share an id, the later one replaces the earlier.
Regions changed_regions(const xml::Element& office_text) {
    Regions regions;
    const auto* tracked = office_text.child("tracked-changes");
    if (!tracked)
        return regions;
    for (const auto& region : tracked->elements()) {
        if (!region.is("changed-region"))
            continue;
        auto id = region.attr("id");
        if (!id)
            continue;
        Region entry;
        const xml::Element* change = nullptr;
        // Only the first child element counts: its name decides the kind of change.
        for (const auto& child : region.elements()) {
            change = &child;
            break;
        }
        if (change) {
            entry.kind = change->is("insertion") ? 0 : change->is("deletion") ? 1 : 2;
            if (const auto* info = change->child("change-info")) {
                if (const auto* creator = info->child("creator"))
                    entry.author = Symbol(creator->text());
                if (const auto* date = info->child("date"))
                    if (auto known = change_date(date->text()))
                        entry.date = Symbol(*known);
            }
            // Deleted content is stored in the region alone, so it is copied here; inserted text
            // stands in the body itself.
            if (entry.kind == 1)
                entry.deleted = *change;
        }
        regions.insert_or_assign(std::string(*id), std::move(entry));
    }
    return regions;
}

// The master page of the first styled element is set before reading, so that the page the body
// opens with does not count as a change of page. Afterwards the loss log is taken off the last
// block, so that later notes are not put down to it.
Result<std::vector<Block>> Reader::body(const xml::Element& office_text) {
    m_top_level = true;
    m_top_from = 0;
    m_master = m_styles.master_page(first_styled_of(office_text.children));
    auto out = blocks(office_text, ListContext{});
    losses.at_block(std::nullopt);
    return out;
}

// The top-level flag is used up on entry, so calls made from here for list items or cells are not
// top level unless it is set again. Positions in the whole body are from + out.size(), as out
// holds only this container's blocks.
Result<std::vector<Block>> Reader::blocks(const xml::Element& container, const ListContext& context) {
    const bool top = std::exchange(m_top_level, false);
    const std::size_t from = m_top_from;
    std::vector<Block> out;
    for (const auto& child : container.elements()) {
        if (top)
            losses.at_block(from + out.size());
        // With page A current and two blocks read, an element naming B records a start at 2. A
        // change at position 0 records none, since no block stands before it to form an earlier
        // section.
        if (auto named = top ? m_styles.master_page(first_styled(child)) : std::nullopt; named && named != m_master) {
            if (from + out.size() > 0)
                master_starts.push_back(MasterStart{from + out.size(), *named});
            m_master = named;
        }
        if (child.is("p") || child.is("h")) {
            auto blocks = TRY(paragraph(child, context));
            std::ranges::move(blocks, std::back_inserter(out));
        } else if (child.is("list")) {
            ListContext inner;
            auto own = child.attr("style-name");
            // A nested list without a style of its own takes the one around it.
            inner.style = own ? own : context.style;
            // The head stays the outermost list at any depth, while inner gathers the lists below
            // it. For a list inside an item of another, head is the outer list, inner holds the
            // nested one and level is 1. The level stops at 255 instead of wrapping to 0.
            inner.head = context.item == ItemKind::None ? &child : context.head;
            inner.inner = context.item == ItemKind::None ? std::vector<const xml::Element*>{} : context.inner;
            if (context.item != ItemKind::None)
                inner.inner.push_back(&child);
            inner.level = context.item == ItemKind::None ? 0
                          : context.level == UINT8_MAX ? UINT8_MAX
                                                       : static_cast<std::uint8_t>(context.level + 1);
            // Only outermost lists of the body touch the shown numbers. Lists in cells, read with
            // m_body off, must not restart or carry on a count in the body.
            bool outermost = context.item == ItemKind::None && m_body;
            if (outermost) {
                // A list begins its count again unless it says it carries on
                // one: the list before it, or the list it names.
                auto named = child.attr("continue-list");
                auto found = named ? m_list_numbers.find(std::string(*named)) : m_list_numbers.end();
                if (found != m_list_numbers.end())
                    m_numbers = found->second;
                else if (child.attr("continue-numbering") != "true")
                    m_numbers.clear();
            }
            // The item kind is set before descending, since a nested list tells by it that it is
            // not outermost. Children that are neither items nor headers are passed over.
            for (const auto& item : child.elements()) {
                if (item.is("list-item"))
                    inner.item = ItemKind::Item;
                else if (item.is("list-header"))
                    inner.item = ItemKind::Header;
                else
                    continue;
                inner.entry = &item;
                auto blocks = TRY(this->blocks(item, inner));
                std::ranges::move(blocks, std::back_inserter(out));
            }
            // Stored after the items are read, so that a later list naming this one resumes from
            // its last numbers, not its first.
            if (outermost) {
                if (auto id = child.attr("id"))
                    m_list_numbers.insert_or_assign(std::string(*id), m_numbers);
            }
        } else if (child.is("table")) {
            out.emplace_back(TRY(table(child)));
        } else if (child.is("section") || child.is("index-body")) {
            if (child.is("section"))
                losses.note(sections);
            // A section's paragraphs stand in the body: one of them may start a page of another master page.
            m_top_level = top;
            // Blocks in the section are counted on from those before it: with from at 4 and 2
            // blocks in out, its first block is number 6.
            m_top_from = from + out.size();
            // The result is not unwrapped until the state is put back, so a failure leaves the
            // members restored too.
            auto blocks = this->blocks(child, context);
            m_top_level = false;
            m_top_from = from;
            if (top)
                losses.at_block(from + out.size());
            std::ranges::move(TRY(std::move(blocks)), std::back_inserter(out));
        } else if (!skipped_block(child)) {
            // The markup comes first, then the pictures inside it as paragraphs of their own.
            out.emplace_back(odt_native(child));
            for (auto& picture : TRY(kept_pictures(child)))
                out.emplace_back(std::move(picture));
        }
    }
    return out;
}

// Reads a container whose content must be paragraphs alone, such as a cell. Text goes through
// blocks(), a table becomes a paragraph holding it where the holder and depth allow, and other
// markup becomes a native paragraph.
Result<std::vector<Paragraph>> Reader::collect_paragraphs(const xml::Element& container) {
    std::vector<Paragraph> out;
    for (const auto& child : container.elements()) {
        std::vector<Block> blocks;
        if (is_text_block(child)) {
            // blocks() reads the children of what it is given, so a single child needs a parent.
            // The holder has a copy that dies with this round, so nothing returned may point into
            // it.
            xml::Element holder;
            holder.push(child);
            blocks = TRY(this->blocks(holder, ListContext{}));
        } else if (child.is("table") && m_holder != Holder::Other && m_depth < max_table_depth) {
            // A band holds paragraphs: its own tables, like a cell's, are
            // paragraphs holding them, which other formats write as tables.
            const bool counted = m_holder == Holder::Cell;
            // Only a table inside a cell goes a level deeper; one standing directly in a band is
            // itself the outermost. The count is taken back before TRY, so a failure does not
            // leave it raised.
            m_depth += counted ? 1 : 0;
            auto inner = table(child);
            m_depth -= counted ? 1 : 0;
            out.push_back(nested_table_paragraph(TRY(std::move(inner)), Native{.xml = {}, .text = {}, .format = DocFormat::Odt}));
            continue;
        } else {
            blocks.emplace_back(odt_native(child));
            // A table too deep, or in a holder that takes none, survives only as markup, which is
            // noted as a loss.
            if (child.is("table"))
                losses.note(nested_tables, 1, Kept::ByMarkup);
            for (auto& picture : TRY(kept_pictures(child)))
                blocks.emplace_back(std::move(picture));
        }
        for (auto& block : blocks) {
            if (auto* paragraph = std::get_if<Paragraph>(&block)) {
                out.push_back(std::move(*paragraph));
            } else if (auto* native = std::get_if<Native>(&block)) {
                // The caller takes paragraphs only, so kept markup is wrapped in one.
                out.push_back(package::native_paragraph(std::move(*native)));
            }
        }
    }
    return out;
}

// Switches the reader to content outside the body's flow, then restores both members whether or
// not the reading failed. Tables in cells come through here again, so the saved values may
// themselves belong to an outer cell.
Result<std::vector<Paragraph>> Reader::collect_outside_body(const xml::Element& container, Holder holder) {
    bool saved = m_body;
    auto saved_holder = std::exchange(m_holder, holder);
    m_body = false;
    auto result = collect_paragraphs(container);
    m_body = saved;
    m_holder = saved_holder;
    return result;
}

namespace {

// The ending matches covered-table-cell as well as table-cell.
bool is_cell(const xml::Element& element) { return element.local().ends_with("table-cell"); }

// Whitespace between tags does not count as content, but a child element does, so a cell with an
// empty paragraph is not empty.
bool empty_cell(const xml::Element& cell) {
    return std::ranges::none_of(cell.children, [](const xml::Node& node) {
        const auto* text = node.text();
        return !text || text->value.find_first_not_of(" \t\r\n") != std::string::npos;
    });
}

// The row's last cell element when it is an empty run repeated, as sheets
// write to fill the grid: the part of it past the table's width is kept as a
// count.
const xml::Element* trailing_run(const xml::Element& row) {
    const xml::Element* last = nullptr;
    for (const auto& child : row.elements()) {
        if (is_cell(child))
            last = &child;
    }
    if (!last || !empty_cell(*last) || repeat_of(*last, "number-columns-repeated") < 2)
        return nullptr;
    return last;
}

// Grid columns the row's cell elements fill, a trailing empty run left out.
std::uint64_t content_columns(const xml::Element& row) {
    const auto* tail = trailing_run(row);
    std::uint64_t columns = 0;
    for (const auto& child : row.elements()) {
        if (is_cell(child) && &child != tail)
            columns += repeat_of(child, "number-columns-repeated");
    }
    return columns;
}

} // namespace

// Builds two results in step: the model's rows, and a skeleton of the table's markup without cell
// contents, kept as its native. Each cell added to a row has one skeleton cell pushed beside it;
// only a leftover empty run adds a skeleton cell without a model cell. A change to one side must
// be made to the other.
Result<Table> Reader::table(const xml::Element& element) {
    Table table;
    auto columns = column_elements(element);
    table.widths = m_styles.column_widths([&] {
        std::vector<const xml::Element*> expanded;
        for (auto [column, repeat] : expand_columns(columns)) {
            (void)repeat;
            expanded.push_back(column);
        }
        return expanded;
    }());
    xml::Element skeleton = element.shallow();
    for (const auto* column : columns)
        skeleton.push(*column);
    auto rows = table_rows(element, false);
    // The widest row sets the width, trailing empty runs not counted. A row of 3 cells and a row
    // of 1 cell followed by an empty one repeated 10 times give a width of 3.
    std::uint64_t width = 1;
    for (auto [row_element, in_header] : rows)
        width = std::max(width, content_columns(*row_element));
    width = std::min(width, max_repeat);
    xml::Element header("table:table-header-rows");
    for (auto [row_element, in_header] : rows) {
        xml::Element row_skeleton = without_repeats(*row_element);
        Row row;
        std::size_t covered = 0;
        std::uint64_t columns_in_row = 0;
        const auto* tail = trailing_run(*row_element);
        for (const auto& cell_element : row_element->elements()) {
            if (!is_cell(cell_element))
                continue;
            auto repeat = repeat_of(cell_element, "number-columns-repeated");
            std::uint64_t kept_as_count = 0;
            if (&cell_element == tail) {
                // In that second row one column is filled, so room is 2: two empty cells are made
                // and 8 are kept as a count. A row with nothing but the run still gets at least
                // one cell.
                auto room = width > columns_in_row ? width - columns_in_row : 0;
                if (row.cells.empty())
                    room = std::max<std::uint64_t>(room, 1);
                kept_as_count = repeat > room ? repeat - room : 0;
                repeat -= kept_as_count;
            }
            // A repeat that would take the row past the limit is cut to a single cell instead of
            // failing the read.
            if (columns_in_row + repeat > max_repeat)
                repeat = 1;
            std::optional<Cell> read;
            for (std::uint64_t r = 0; r < repeat; ++r) {
                // A cell spanning 3 columns sets covered to 2, so the next two covered cells are
                // dropped, as the span already stands for them. A covered cell with no such span
                // before it in the row, as under a cell spanning rows, is read like any other.
                if (cell_element.is("covered-table-cell") && covered > 0) {
                    --covered;
                    continue;
                }
                // The content is read once and copied for each further repeat. Reading it again
                // would also count the cells of its nested tables again in m_cells.
                if (!read) {
                    Cell cell;
                    cell.span = span_of(cell_element);
                    cell.paragraphs = TRY(collect_outside_body(cell_element, Holder::Cell));
                    read = std::move(cell);
                }
                row_skeleton.push(without_repeats(cell_element));
                covered = read->span - 1;
                columns_in_row += 1;
                row.cells.push_back(*read);
            }
            // The rest of the run goes into the skeleton alone, as one element with the remaining
            // count.
            if (kept_as_count > 0) {
                auto rest = without_repeats(cell_element);
                rest.set_attr("table:number-columns-repeated", std::to_string(kept_as_count));
                row_skeleton.push(std::move(rest));
            }
        }
        auto repeat = repeat_of(*row_element, "number-rows-repeated");
        if (repeat == 0 || table.rows.size() + repeat > max_repeat)
            repeat = 1;
        // The total runs over all tables this reader reads, nested ones included, and is checked
        // before the rows are copied. A row without cells counts as 1, so rows repeated with
        // nothing in them are bounded too.
        m_cells += repeat * std::max<std::size_t>(row.cells.size(), 1);
        if (m_cells > max_document_cells)
            return fail(CoreError::convert(fmt::format("an opendocument text with more than {} table cells", max_document_cells)));
        for (std::uint64_t r = 0; r < repeat; ++r) {
            if (in_header) {
                header.push(row_skeleton);
            } else {
                // Consecutive header rows share one group, which the first body row after them
                // closes. A new element is then needed, because the old one has been moved from.
                if (!header.children.empty()) {
                    skeleton.push(std::move(header));
                    header = xml::Element("table:table-header-rows");
                }
                skeleton.push(row_skeleton);
            }
            row.header = in_header;
            table.rows.push_back(row);
        }
    }
    // When the table ends in header rows, no body row came to close their group.
    if (!header.children.empty())
        skeleton.push(std::move(header));
    table.native = Native{skeleton.to_xml(), "", DocFormat::Odt};
    return table;
}

// Works in a pair with append_visible(), which hands child elements back here, so what is left out
// stays out at any depth. A note shows only its citation, never its own text.
std::string visible_text(const xml::Element& element) {
    // An index's source holds its templates, the title's among them; only its body is shown.
    // A drawing's title and description describe it for a screen reader; the page shows neither.
    if (element.is("annotation") || element.local().ends_with("index-source") || element.is("table-of-content-source")
        || element.is("bibliography-source") || element.name == "svg:title" || element.name == "svg:desc")
        return {};
    if (element.is("note")) {
        const auto* citation = element.child("note-citation");
        return citation ? citation->text() : std::string();
    }
    std::string out;
    append_visible(element, out);
    return out;
}

// A line break is added only after text that does not already end in one. Paragraphs "a", "" and
// "b" therefore give "a\nb", the empty one leaving no blank line. Each child builds its text from
// an empty string, so a paragraph first in a cell adds no second break.
void append_visible(const xml::Element& element, std::string& out) {
    for (const auto& node : element.children) {
        if (const auto* child = node.element()) {
            // Paragraphs, and cells and rows of a table read as text, each on its own line.
            if (child->is("p") || child->is("h") || child->is("table-cell") || child->is("table-row") || child->is("list-item")) {
                if (!out.empty() && out.back() != '\n')
                    out += '\n';
                out += visible_text(*child);
            } else if (child->is("s")) {
                out.append(space_count(*child), ' ');
            } else if (child->is("tab")) {
                out += '\t';
            } else if (child->is("line-break")) {
                // The line separator keeps a break within a paragraph apart from the '\n' between
                // paragraphs.
                out += "\u2028";
            } else {
                out += visible_text(*child);
            }
        } else if (const auto* text = node.text()) {
            out += text->value;
        }
    }
}

// Only text blocks are taken, which leaves out the author and date an annotation also holds.
// Unlike append_visible(), this keeps empty paragraphs: "a", "" and "b" give "a\n\nb".
std::string annotation_text(const xml::Element& annotation) {
    std::string out;
    bool first = true;
    for (const auto& child : annotation.elements()) {
        if (!child.is("p") && !child.is("h") && !child.is("list"))
            continue;
        if (!first)
            out += '\n';
        out += visible_text(child);
        first = false;
    }
    return out;
}

bool holds_paragraphs(const xml::Element& element) {
    // A drawn shape without text (a coloured bar) is still written with an empty paragraph.
    return std::ranges::any_of(element.elements(), [](const xml::Element& child) {
        // A paragraph with no text still counts when a frame stands in it, as with a picture.
        return is_text_block(child) && (!visible_text(child).empty() || child.find("frame"));
    });
}

bool is_shape(const xml::Element& element) {
    static constexpr std::string_view shapes[] = {"custom-shape", "rect",    "ellipse", "circle", "line",
                                                  "polyline",     "polygon", "path",    "g",      "connector",
                                                  "measure",      "regular-polygon"};
    return std::ranges::find(shapes, element.local()) != std::end(shapes);
}

Run object_run(const xml::Element& element) {
    Run run = Run::plain(std::string(atom_text));
    run.native = odt_native(element);
    return run;
}

// The field is plain when its markup says nothing beyond its kind. A page number needs exactly the
// one attribute selecting the current page, while a page count must have none; a child, even the
// number shown, makes either not plain.
FieldForm field_of(const xml::Element& element) {
    if (element.is("page-number")) {
        // The number a file shows inside the field is kept with its markup.
        bool plain = element.attrs.size() == 1 && element.attrs[0].name == "text:select-page"
                  && element.attrs[0].value == "current" && element.children.empty();
        return {Field::Page, plain};
    }
    if (element.is("page-count"))
        return {Field::NumPages, element.attrs.empty() && element.children.empty()};
    return {};
}

std::uint8_t raw_outline_level(const xml::Element& element) {
    auto text = element.attr("outline-level");
    auto value = text ? parse_count(*text, UINT8_MAX) : std::nullopt;
    return !value || *value == 0 ? 1 : static_cast<std::uint8_t>(*value);
}

// Levels past 3 are held as 3, so a heading written at 5 gives 3 here and 5 from
// raw_outline_level().
std::uint8_t outline_level(const xml::Element& element) {
    auto text = element.attr("outline-level");
    if (!text)
        return 1;
    auto value = parse_count(*text, UINT8_MAX);
    if (!value || *value == 0)
        return 1;
    return static_cast<std::uint8_t>(std::min<std::uint64_t>(*value, 3));
}

// One letter per level: numbered, bullet, numbered gives "RvLNBN". Lists with the same kinds thus
// get the same name.
std::string generated_list_name(const ListKinds& kinds) {
    std::string name = "RvL";
    for (auto kind : kinds)
        name += kind == ListKind::Numbered ? 'N' : 'B';
    return name;
}

// An element with a count of 3 stands for three spaces, and one without a count for a single
// space.
std::uint64_t space_count(const xml::Element& element) {
    auto text = element.attr("c");
    if (!text)
        return 1;
    return parse_count(*text, max_space_count).value_or(1);
}

// The span goes in after the wrappers, as the last of the enclosing elements. The wrappers are
// copied, so the context itself stays unchanged.
std::vector<xml::Element> Inline::enclosing() const {
    auto out = wrappers;
    if (span_style)
        out.push_back(xml::Element("text:span").with_attr("text:style-name", *span_style));
    return out;
}

} // namespace core::document::odt
