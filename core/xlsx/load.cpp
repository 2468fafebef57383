#include "core/xlsx/xlsx.hpp"

#include <algorithm>
#include <charconv>
#include <limits>
#include <map>
#include <unordered_map>

#include <fmt/format.h>

#include "core/runtime/spread.hpp"
#include "core/text/utf8.hpp"
#include "core/workbook/formula/formula.hpp"
#include "core/workbook/numfmt.hpp"

namespace core::workbook {
namespace utf8 = core::text::utf8;

namespace {

CoreError missing(std::string_view part) { return CoreError::convert(fmt::format("workbook part {} is missing", part)); }

CoreError past_edge(std::string_view sheet) {
    return CoreError::convert(fmt::format("worksheet \"{}\" has a cell past column XFD or row 1048576", sheet));
}

const scan::RelEntry* first_of_type(const scan::RelsXml& rels, std::string_view suffix) {
    for (const auto& entry : rels.entries)
        if (!entry.external && entry.rel_type.ends_with(suffix))
            return &entry;
    return nullptr;
}

// A whole number of up to 15 digits, the most written, is exact as a double.
// The result goes through `value`: an optional returned here was stored a
// byte at a time and read back whole, which stalled every cell.
bool whole_number(std::string_view text, double& value) {
    const bool negative = text.starts_with('-');
    const std::string_view digits = text.substr(negative ? 1 : 0);
    if (digits.empty() || digits.size() > 15 || !std::ranges::all_of(digits, [](char c) { return c >= '0' && c <= '9'; }))
        return false;
    std::uint64_t whole = 0;
    for (char c : digits)
        whole = whole * 10 + std::uint64_t(c - '0');
    value = negative ? -double(whole) : double(whole);
    return true;
}

std::optional<double> file_number(std::string_view text) {
    if (double value = 0; whole_number(text, value))
        return value;
    if (text.starts_with('+'))
        text.remove_prefix(1);
    if (text.empty() || text.starts_with('+'))
        return std::nullopt;
    double value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (end != text.data() + text.size())
        return std::nullopt;
    if (error == std::errc::result_out_of_range) {
        // Past the range of a double: infinite, or zero for a tiny magnitude.
        bool tiny = text.find("e-") != std::string_view::npos || text.find("E-") != std::string_view::npos;
        double magnitude = tiny ? 0.0 : std::numeric_limits<double>::infinity();
        return text.starts_with('-') ? -magnitude : magnitude;
    }
    if (error != std::errc())
        return std::nullopt;
    return value;
}

const std::optional<std::string> no_text;

// trim_white_space, at once for text that starts and ends with a printable
// ASCII character, as nearly every value does: no white space ends it.
std::string_view trimmed_text(std::string_view text) {
    const auto printable = [](char c) { return c > 0x20 && c < 0x7F; };
    if (!text.empty() && printable(text.front()) && printable(text.back()))
        return text;
    return utf8::trim_white_space(text);
}

// A value of none of the named types: the number it reads as, else the text
// as written.
CellValue number_or_text(std::string_view trimmed, const std::string& text) {
    if (trimmed.empty())
        return {};
    if (double whole = 0; whole_number(trimmed, whole))
        return CellValue::number(whole);
    if (auto number = file_number(trimmed))
        return CellValue::number(*number);
    return CellValue::text(text);
}

CellValue value_of(const scan::ScannedCell& c, const std::optional<std::string>& text, const std::vector<SharedText>& shared) {
    std::string_view type = c.cell_type ? std::string_view(*c.cell_type) : std::string_view();
    if (type == "inlineStr")
        return c.inline_text ? CellValue::text(xmltext::decode(*c.inline_text)) : CellValue();
    if (!text)
        return {};
    std::string_view trimmed = trimmed_text(*text);
    // The usual types first, before the named ones are compared.
    if (type.empty() || type == "n")
        return number_or_text(trimmed, *text);
    if (type == "s") {
        auto index = scan::number(trimmed);
        if (!index || *index >= shared.size())
            return CellValue::error("#REF!");
        return CellValue::text(shared[*index]);
    }
    if (type == "b")
        return CellValue::boolean(trimmed == "1");
    if (type == "e")
        return CellValue::error(std::string(trimmed));
    if (type == "str" || type == "d")
        return CellValue::text(xmltext::decode(*text));
    return number_or_text(trimmed, *text);
}

// The entry's own spelling of a part name; the name itself when no entry has it.
Result<std::string> stored(const package::Package& pkg, std::string name) {
    auto found = TRY(pkg.stored_name(name));
    return found ? std::move(*found) : std::move(name);
}

void mark_unreadable(Sheet& sheet, CellRef at) {
    sheet.array_cells.insert(at);
    sheet.array_ranges.push_back(CellRange{at, at});
}

// The model of one worksheet, built row by row as the scan hands the rows
// over, so the scan records of the whole sheet are never held at once.
class SheetBuilder {
public:
    SheetBuilder(std::string name, Origin origin, const std::vector<SharedText>& shared, const style::Styles& styles)
        : m_sheet(Sheet::empty(std::move(name), std::move(origin))), m_shared(&shared), m_styles(&styles),
          m_default_format(styles.default_format.number_format) {}

    void add_row(const scan::ScannedRow& row);
    // add_row would store the cell.
    bool holds(const scan::ScannedCell& c) const {
        if (c.style || c.formula)
            return true;
        return !value_of(c, c.value, *m_shared).is_empty();
    }
    // A builder of a piece of the same part, for a thread of its own. It
    // makes its own texts of the number formats: one text that the cells of
    // every piece counted their references to would have its count's cache
    // line pass from thread to thread at each cell.
    SheetBuilder for_piece() const;
    // The rows of `later`, a builder of the piece after this one's, added as
    // add_row would have added them; false, with this builder then of no
    // use, when some of its cells or rows do not come after all of this one's.
    bool absorb(SheetBuilder&& later);
    // The sheet-wide records of the scan, then the shared formulas expanded.
    Sheet finish(const scan::SheetXml& xml) &&;

private:
    struct Group {
        std::optional<CellRef> master;
        std::string text;
        std::vector<CellRef> members;
    };

    // The number format of a cell format, one text for every cell of that format.
    const SharedText& number_format(std::uint32_t style);

    Sheet m_sheet;
    const std::vector<SharedText>* m_shared;
    const style::Styles* m_styles;
    SharedText m_default_format;
    std::vector<SharedText> m_formats;
    std::map<std::uint32_t, Group> m_groups;
    std::optional<CellRef> m_furthest;
    // The first cell in row order and the rows' numbers, for absorb().
    std::optional<CellRef> m_least;
    std::optional<std::uint32_t> m_low_row;
    std::optional<std::uint32_t> m_high_row;
};

const SharedText& SheetBuilder::number_format(std::uint32_t style) {
    if (m_formats.empty())
        m_formats.resize(m_styles->formats.size());
    SharedText& format = m_formats[style];
    if (!format && m_styles->formats[style].number_format)
        format = *m_styles->formats[style].number_format;
    return format;
}

SheetBuilder SheetBuilder::for_piece() const { return SheetBuilder(m_sheet.name, m_sheet.origin, *m_shared, *m_styles); }

bool SheetBuilder::absorb(SheetBuilder&& later) {
    if (m_furthest && later.m_least && later.m_least->row <= m_furthest->row)
        return false;
    if (m_high_row && later.m_low_row && *later.m_low_row <= *m_high_row)
        return false;
    Sheet& sheet = m_sheet;
    Sheet& more = later.m_sheet;
    sheet.cells.append(std::move(more.cells));
    sheet.formula_text.merge(more.formula_text);
    sheet.array_cells.merge(more.array_cells);
    sheet.array_ranges.insert(sheet.array_ranges.end(), more.array_ranges.begin(), more.array_ranges.end());
    sheet.row_heights.merge(more.row_heights);
    for (auto& [si, group] : later.m_groups) {
        Group& joined = m_groups[si];
        if (group.master) {
            joined.master = group.master;
            joined.text = std::move(group.text);
        }
        joined.members.insert(joined.members.end(), group.members.begin(), group.members.end());
    }
    if (later.m_furthest)
        m_furthest = later.m_furthest;
    if (!m_least)
        m_least = later.m_least;
    if (later.m_high_row)
        m_high_row = later.m_high_row;
    if (!m_low_row)
        m_low_row = later.m_low_row;
    return true;
}

void SheetBuilder::add_row(const scan::ScannedRow& row) {
    Sheet& sheet = m_sheet;
    if (row.height && row.index <= last_row)
        sheet.row_heights[row.index] = *row.height;
    m_low_row = m_low_row ? std::min(*m_low_row, row.index) : row.index;
    m_high_row = m_high_row ? std::max(*m_high_row, row.index) : row.index;
    bool reserved = false;
    for (const auto& c : row.cells) {
        // A formula's blank value is no value.
        const std::optional<std::string>& text =
            c.value && c.formula && trimmed_text(*c.value).empty() ? no_text : c.value;
        Cell cell;
        cell.value = value_of(c, text, *m_shared);
        // Past every cell before it, a cell has nothing of an earlier one to replace.
        const bool repeated = m_furthest && c.at <= *m_furthest;
        if (!m_furthest || *m_furthest < c.at)
            m_furthest = c.at;
        if (!m_least || c.at < *m_least)
            m_least = c.at;
        if (repeated && !sheet.formula_text.empty())
            sheet.formula_text.erase(c.at);
        if (repeated && !sheet.array_cells.empty())
            sheet.array_cells.erase(c.at);
        if (const auto& f = c.formula) {
            std::string_view type = f->formula_type ? std::string_view(*f->formula_type) : std::string_view();
            if (type == "shared") {
                if (f->shared_index) {
                    Group& group = m_groups[*f->shared_index];
                    if (!f->text.empty()) {
                        group.master = c.at;
                        group.text = f->text;
                    }
                    group.members.push_back(c.at);
                } else {
                    mark_unreadable(sheet, c.at);
                }
            } else if (type == "array" || type == "dataTable") {
                sheet.array_cells.insert(c.at);
                auto range = f->ref_range ? CellRange::parse(*f->ref_range) : std::nullopt;
                sheet.array_ranges.push_back(range ? *range : CellRange{c.at, c.at});
                if (!f->text.empty())
                    cell.formula = formula::display_text(f->text);
            } else {
                sheet.formula_text[c.at] = f->text;
                cell.formula = formula::display_text(f->text);
            }
        }
        cell.style = c.style;
        if (c.style && *c.style < m_styles->formats.size())
            cell.number_format = number_format(*c.style);
        else
            cell.number_format = m_default_format;
        // Cells mostly come in order: the end is then the place, found at once.
        if (c.style || !cell.value.is_empty() || cell.formula || c.formula) {
            sheet.cells.insert_or_assign(sheet.cells.end(), c.at, std::move(cell));
            // Room for the rest of the row at once, not grown cell by cell.
            if (!reserved && c.at.row == row.index) {
                sheet.cells.reserve_last_row(row.cells.size());
                reserved = true;
            }
        } else if (repeated)
            sheet.cells.erase(c.at);
    }
}

Sheet SheetBuilder::finish(const scan::SheetXml& xml) && {
    Sheet& sheet = m_sheet;
    if (xml.default_col_width)
        sheet.default_column_width = *xml.default_col_width;
    else if (xml.base_col_width)
        sheet.default_column_width = *xml.base_col_width + 0.71F;
    if (xml.default_row_height)
        sheet.default_row_height = *xml.default_row_height;
    sheet.column_widths = xml.columns;
    sheet.column_styles = xml.column_styles;
    for (const CellRange& range : xml.merges)
        if (range.area() > 1)
            sheet.merged.push_back(range);

    for (auto& [si, group] : m_groups) {
        std::vector<std::pair<CellRef, std::string>> shifted;
        bool readable = group.master.has_value();
        if (readable) {
            for (CellRef member : group.members) {
                auto text = formula::shift(group.text, std::int64_t(member.row) - group.master->row,
                                           std::int64_t(member.column) - group.master->column);
                if (!text) {
                    readable = false;
                    break;
                }
                shifted.emplace_back(member, std::move(*text));
            }
        }
        if (!readable) {
            for (CellRef member : group.members) {
                mark_unreadable(sheet, member);
                if (auto it = sheet.cells.find(member); it != sheet.cells.end())
                    it->second.formula.reset();
            }
            continue;
        }
        for (auto& [member, text] : shifted) {
            if (auto it = sheet.cells.find(member); it != sheet.cells.end())
                it->second.formula = formula::display_text(text);
            sheet.formula_text[member] = std::move(text);
            sheet.shared_member[member] = si;
        }
        sheet.shared_groups[si] = std::move(group.members);
    }
    sheet.cells.shrink_to_fit();
    return std::move(m_sheet);
}

// The rows of a worksheet part into `builder` and `layout`; a large part read
// in pieces at once when they join as the part read whole would give them.
Result<scan::SheetXml> read_rows(std::string_view text, SheetBuilder& builder, scan::LayoutRecorder& layout) {
    if (const std::size_t count = scan::piece_count(text.size()); count > 1) {
        // Each piece's records on cache lines of their own: written from
        // several threads, neighbours sharing a line would stall each other.
        struct alignas(64) Piece {
            SheetBuilder builder;
            scan::LayoutRecorder layout;
        };
        std::vector<Piece> pieces;
        pieces.reserve(count);
        for (std::size_t i = 0; i < count; ++i)
            pieces.push_back({builder.for_piece(), scan::LayoutRecorder(text)});
        auto xml = scan::sheet_in_pieces(text, count, [&](std::size_t i, scan::ScannedRow& row) {
            pieces[i].layout.add(row);
            pieces[i].builder.add_row(row);
        });
        Piece& first = pieces.front();
        bool joined = xml.has_value();
        for (std::size_t i = 1; joined && i < count; ++i)
            joined = first.builder.absorb(std::move(pieces[i].builder));
        if (joined) {
            for (std::size_t i = 1; i < count; ++i)
                first.layout.absorb(std::move(pieces[i].layout));
            builder = std::move(first.builder);
            layout = std::move(first.layout);
            return std::move(*xml);
        }
    }
    return scan::sheet(text, [&](const scan::ScannedRow& row) {
        layout.add(row);
        builder.add_row(row);
    });
}

// The names formulas can use: a name of a sheet that did not load as a
// worksheet goes, and so do the reserved _xlnm. names (print areas, filter
// ranges), which no formula names.
DefinedNames defined_names(const scan::WorkbookXml& xml, const std::vector<Sheet>& sheets) {
    DefinedNames out;
    for (const scan::DefinedNameEntry& entry : xml.defined_names) {
        if (entry.name.empty() || entry.name.starts_with("_xlnm.") || entry.formula.empty())
            continue;
        DefinedName name{entry.name, std::nullopt, entry.formula};
        if (entry.local_sheet) {
            const auto sheet = std::ranges::find_if(sheets, [&](const Sheet& s) {
                const auto* existing = std::get_if<ExistingSheet>(&s.origin.value);
                return existing && existing->index == *entry.local_sheet;
            });
            if (sheet == sheets.end())
                continue;
            name.sheet = std::size_t(sheet - sheets.begin());
        }
        out.push_back(std::move(name));
    }
    return out;
}

// The shared strings, theme and styles of the workbook.
Result<void> read_book_parts(Workbook& book, const scan::RelsXml& rels, const std::string& dir, std::vector<SharedText>& shared) {
    const package::Package& pkg = book.package;
    if (const auto* entry = first_of_type(rels, "/sharedStrings")) {
        std::string part = TRY(stored(pkg, package::resolve(dir, entry->target)));
        if (auto text = TRY(pkg.read_text(part))) {
            scan::SharedXml xml = TRY(scan::shared_strings(*text));
            shared.reserve(xml.strings.size());
            for (std::string& text : xml.strings)
                shared.emplace_back(std::move(text));
            book.shared_index = std::move(xml.index);
            book.shared_count = shared.size();
            book.shared_strings_part = part;
        }
    }

    // A theme that does not read leaves theme colours unresolved, nothing more.
    std::vector<style::Rgb> theme;
    if (const auto* entry = first_of_type(rels, "/theme"))
        if (auto text = pkg.read_text(TRY(stored(pkg, package::resolve(dir, entry->target)))); text && *text)
            if (auto colors = style::theme_colors(**text))
                theme = std::move(*colors);

    std::optional<std::string> styles_text;
    if (const auto* entry = first_of_type(rels, "/styles")) {
        std::string part = TRY(stored(pkg, package::resolve(dir, entry->target)));
        styles_text = TRY(pkg.read_text(part));
        if (styles_text)
            book.styles_part = part;
    }
    book.styles = TRY(style::Styles::parse(
        styles_text ? std::move(*styles_text) : std::string(template_parts::default_styles()), std::move(theme)));
    return {};
}

// A worksheet's text inflated on another thread while the load goes on.
struct Ahead {
    std::size_t index = 0;
    std::string part;
    Result<std::optional<std::string>> text;
};

// Sheet entries by index with their worksheet parts.
using SheetParts = std::vector<std::pair<std::size_t, std::string>>;

// The worksheets large enough to be read in pieces, in sheet order, up to
// the first entry the load itself fails on. Found once: looked for again at
// every sheet, a book of many sheets took seconds.
SheetParts large_worksheets(const package::Package& pkg, const scan::WorkbookXml& xml, const scan::RelsXml& rels,
                            const std::string& dir) {
    SheetParts large;
    auto listed = pkg.stated_sizes();
    if (!listed)
        return large;
    // The first entry of a name, as the archive's own lookup finds it.
    std::unordered_map<std::string_view, std::uint64_t> sizes;
    for (auto it = listed->rbegin(); it != listed->rend(); ++it)
        sizes[it->first] = it->second;
    for (std::size_t index = 0; index < xml.sheets.size(); ++index) {
        auto rel = std::ranges::find(rels.entries, xml.sheets[index].rel_id, &scan::RelEntry::id);
        if (rel == rels.entries.end() || !rel->rel_type.ends_with("/worksheet"))
            continue;
        std::string part = package::resolve(dir, rel->target);
        auto size = sizes.find(part);
        if (size == sizes.end()) {
            // Spelt in another letter case, or not there.
            auto spelt = stored(pkg, std::move(part));
            if (!spelt)
                break;
            part = std::move(*spelt);
            size = sizes.find(part);
        }
        if (size != sizes.end() && scan::piece_count(size->second) > 1)
            large.emplace_back(index, std::move(part));
    }
    return large;
}

// The first of `large` from sheet `from` on.
std::optional<std::pair<std::size_t, std::string>> large_worksheet(const SheetParts& large, std::size_t from) {
    auto next = std::ranges::find_if(large, [&](const auto& sheet) { return sheet.first >= from; });
    return next == large.end() ? std::nullopt : std::optional(*next);
}

// `work` while the text of `next`, when there is one, is inflated into
// `ahead`. The inflating takes this thread: a large text inflates there
// in about half the time it takes a pool thread.
template <typename Work>
void beside(const package::Package& pkg, std::optional<std::pair<std::size_t, std::string>> next, std::optional<Ahead>& ahead,
            Work&& work) {
    if (!next) {
        work();
        return;
    }
    runtime::spread(2, [&](std::size_t task) {
        if (task == 0)
            ahead.emplace(Ahead{next->first, next->second, pkg.read_text(next->second)});
        else
            work();
    });
}

// What a sheet entry's relationship type says its part holds; the
// transitional and the strict namespaces end alike.
SheetKind kind_of(std::string_view rel_type) {
    if (rel_type.ends_with("/chartsheet"))
        return SheetKind::Chart;
    if (rel_type.ends_with("/dialogsheet"))
        return SheetKind::Dialog;
    if (rel_type.ends_with("/xlMacrosheet") || rel_type.ends_with("/xlIntlMacrosheet"))
        return SheetKind::Macro;
    return SheetKind::Other;
}

// `read_sheets` false leaves each worksheet an empty sheet of its name.
Result<Workbook> load(std::vector<std::byte> bytes, bool read_sheets) {
    Workbook book;
    book.package = TRY(package::Package::open(std::move(bytes)));
    const package::Package& pkg = book.package;

    auto root_rels_text = TRY(pkg.read_text(TRY(stored(pkg, "_rels/.rels"))));
    if (!root_rels_text)
        return std::unexpected(missing("_rels/.rels"));
    scan::RelsXml root_rels = TRY(scan::relationships(*root_rels_text));
    const scan::RelEntry* office = first_of_type(root_rels, "/officeDocument");
    if (!office)
        return std::unexpected(missing("/officeDocument"));
    book.workbook_part = TRY(stored(pkg, package::resolve("", office->target)));
    auto workbook_text = TRY(pkg.read_text(book.workbook_part));
    if (!workbook_text)
        return std::unexpected(missing(book.workbook_part));
    scan::WorkbookXml workbook_xml = TRY(scan::workbook(*workbook_text));
    book.date1904 = workbook_xml.date1904;
    const std::size_t active_tab = workbook_xml.active_tab.value_or(0);

    const std::string dir = package::directory(book.workbook_part);
    book.workbook_rels = TRY(stored(pkg, package::rels_path(book.workbook_part)));
    scan::RelsXml rels;
    if (auto text = TRY(pkg.read_text(book.workbook_rels)))
        rels = TRY(scan::relationships(*text));

    // Each shared string once, however many cells show it.
    std::vector<SharedText> shared;
    std::optional<Ahead> ahead;
    Result<void> parts = {};
    const SheetParts large = read_sheets ? large_worksheets(pkg, workbook_xml, rels, dir) : SheetParts{};
    beside(pkg, large_worksheet(large, 0), ahead,
           [&] { parts = read_book_parts(book, rels, dir, shared); });
    TRY(std::move(parts));

    if (const auto* entry = first_of_type(rels, "/calcChain"))
        book.calc_chain.emplace(TRY(stored(pkg, package::resolve(dir, entry->target))), entry->id);

    for (std::size_t index = 0; index < workbook_xml.sheets.size(); ++index) {
        const scan::SheetEntry& entry = workbook_xml.sheets[index];
        book.max_sheet_id = std::max(book.max_sheet_id, entry.sheet_id);
        auto rel = std::find_if(rels.entries.begin(), rels.entries.end(),
                                [&](const scan::RelEntry& r) { return r.id == entry.rel_id; });
        if (rel == rels.entries.end() || !rel->rel_type.ends_with("/worksheet")) {
            if (index == active_tab)
                book.active_other = book.loaded_active_other = book.other_sheets.size();
            const bool related = rel != rels.entries.end();
            std::string part = related ? TRY(stored(pkg, package::resolve(dir, rel->target))) : std::string();
            if (related && !pkg.contains(part))
                part.clear();
            book.other_sheets.push_back(
                {entry.name, related ? kind_of(rel->rel_type) : SheetKind::Other, index, entry.hidden, std::move(part)});
            continue;
        }
        std::string part = TRY(stored(pkg, package::resolve(dir, rel->target)));
        if (index == active_tab)
            book.active_sheet = book.loaded_active_sheet = book.sheets.size();
        if (!read_sheets) {
            if (!pkg.contains(part))
                return std::unexpected(missing(part));
            Sheet sheet = Sheet::empty(entry.name, Origin{ExistingSheet{index, part, entry.name}});
            sheet.hidden = entry.hidden;
            sheet.date1904 = workbook_xml.date1904;
            book.sheets.push_back(std::move(sheet));
            continue;
        }
        std::optional<std::string> text;
        if (ahead && ahead->index == index && ahead->part == part) {
            text = TRY(std::move(ahead->text));
            ahead.reset();
        } else {
            text = TRY(pkg.read_text(part));
        }
        if (!text)
            return std::unexpected(missing(part));
        SheetBuilder builder(entry.name, Origin{ExistingSheet{index, part, entry.name}}, shared, book.styles);
        scan::LayoutRecorder layout(*text);
        // The next large worksheet inflates while this one is read.
        auto next = large_worksheet(large, index + 1);
        if (ahead && next && ahead->index == next->first)
            next.reset();
        std::optional<Result<scan::SheetXml>> read;
        beside(pkg, std::move(next), ahead, [&] { read = read_rows(*text, builder, layout); });
        scan::SheetXml xml = TRY(std::move(*read));
        if (xml.beyond_edge)
            return fail(past_edge(entry.name));
        Sheet sheet = std::move(builder).finish(xml);
        sheet.layout = std::move(layout).finish(std::move(xml));
        text.reset();
        sheet.hidden = entry.hidden;
        sheet.date1904 = workbook_xml.date1904;
        book.sheets.push_back(std::move(sheet));
    }
    for (const auto& entry : rels.entries)
        book.relationship_ids.push_back(entry.id);
    // An Id that a sheet entry names without a relationship is taken too: a
    // relationship added under it would bind that entry to the new part.
    for (const auto& entry : workbook_xml.sheets)
        if (!entry.rel_id.empty() &&
            std::find(book.relationship_ids.begin(), book.relationship_ids.end(), entry.rel_id) == book.relationship_ids.end())
            book.relationship_ids.push_back(entry.rel_id);

    share_defined_names(book.sheets, defined_names(workbook_xml, book.sheets));
    Workbook::fill_missing_values(book.sheets);
    return book;
}

// The strings of the shared-strings part, each once.
Result<std::vector<SharedText>> shared_texts(const Workbook& book, const package::Package& pkg) {
    std::vector<SharedText> shared;
    if (!book.shared_strings_part)
        return shared;
    if (auto text = TRY(pkg.read_text(*book.shared_strings_part))) {
        scan::SharedXml xml = TRY(scan::shared_strings(*text));
        shared.reserve(xml.strings.size());
        for (std::string& text : xml.strings)
            shared.emplace_back(std::move(text));
    }
    return shared;
}

// A formula element anywhere in the part, or text that might be one.
bool may_hold_formula(std::string_view part) {
    for (std::string_view opener : {"<f", ":f"}) {
        for (std::size_t at = part.find(opener); at != std::string_view::npos; at = part.find(opener, at + 1)) {
            const std::size_t next = at + opener.size();
            if (next >= part.size())
                return true;
            const char c = part[next];
            if (c == '>' || c == '/' || c == ' ' || c == '\t' || c == '\n' || c == '\r')
                return true;
        }
    }
    return false;
}

// read_cells for a part in the plain form: the part around the rows read as
// a part of its own, the rows skimmed for where they stand and what they
// hold, and only the rows of the area read by the XML reader. None for a
// part in another form, which the XML reader then reads whole.
Result<std::optional<std::pair<std::shared_ptr<const scan::SheetLayout>, scan::SheetXml>>>
skim_sheet(std::string_view text, const CellRange& area, const SheetBuilder& builder, const std::function<void(CellRef)>& left_out,
           const std::function<void(scan::ScannedRow&)>& keep) {
    using Skimmed = std::optional<std::pair<std::shared_ptr<const scan::SheetLayout>, scan::SheetXml>>;
    const std::size_t open = text.find("<sheetData");
    const std::size_t open_end = open == std::string_view::npos ? open : text.find('>', open);
    const std::size_t close = text.rfind("</sheetData");
    if (open_end == std::string_view::npos || close == std::string_view::npos || close <= open_end || text[open_end - 1] == '/')
        return Skimmed();
    const std::size_t body = open_end + 1;
    std::string around(text.substr(0, body));
    around += text.substr(close);
    bool rows_around = false;
    auto outline = scan::sheet(around, [&](scan::ScannedRow&) { rows_around = true; });
    if (!outline || rows_around || outline->beyond_edge || !outline->sheet_data || outline->sheet_data->start != open ||
        outline->sheet_data->open_end != body || outline->sheet_data->end != body || outline->sheet_data->empty)
        return Skimmed();
    scan::SheetXml xml = std::move(*outline);
    const std::size_t shift = close - body;
    const auto place = [&](std::size_t& offset) {
        if (offset >= body)
            offset += shift;
    };
    place(xml.sheet_data->end);
    if (xml.dimension) {
        place(xml.dimension->start);
        place(xml.dimension->end);
    }
    if (xml.cols) {
        place(xml.cols->start);
        place(xml.cols->open_end);
        place(xml.cols->end);
        for (auto& column : xml.cols->spans) {
            place(column.span.start);
            place(column.span.end);
        }
    }
    auto layout = std::make_shared<scan::SheetLayout>();
    std::vector<std::uint32_t> area_rows;
    const bool plain = scan::skim_rows(text, body, close, [&](const scan::SheetLayout::Row& row, std::span<const scan::SkimmedCell> cells) {
        if (!layout->rows.empty() && row.index <= layout->rows.back().index)
            return false;
        layout->rows.push_back(row);
        if (row.index >= area.start.row && row.index <= area.end.row) {
            area_rows.push_back(row.index);
            return true;
        }
        for (std::size_t i = 0; i < cells.size(); ++i) {
            const scan::SkimmedCell& c = cells[i];
            if (c.at.row != row.index || (i > 0 && cells[i - 1].at.column >= c.at.column))
                return false;
            scan::ScannedCell scanned;
            scanned.at = c.at;
            scanned.style = c.style;
            if (c.type)
                scanned.cell_type.emplace(*c.type);
            if (c.value)
                scanned.value.emplace(*c.value);
            if (builder.holds(scanned))
                left_out(c.at);
        }
        return true;
    });
    if (!plain)
        return Skimmed();
    layout->outline = xml;
    layout->part_size = text.size();
    auto rows = TRY(scan::layout_rows(text, *layout, area_rows));
    if (!rows)
        return Skimmed();
    for (auto& row : *rows)
        keep(row);
    return Skimmed(std::pair(std::shared_ptr<const scan::SheetLayout>(std::move(layout)), std::move(xml)));
}

} // namespace

Result<bool> Workbook::read_cells(std::size_t index, const CellRange& area) {
    if (index >= sheets.size())
        return fail(CoreError::convert(fmt::format("sheet {} does not exist", index)));
    const auto* existing = std::get_if<ExistingSheet>(&sheets[index].origin.value);
    if (!existing)
        return false;
    // Any formula could depend on the cells edited: then the whole workbook is needed.
    std::optional<std::string> text;
    for (std::size_t i = 0; i < sheets.size(); ++i) {
        if (sheets[i].origin.is_added())
            continue;
        auto part = TRY(package.read_text(sheets[i].path()));
        if (!part)
            return std::unexpected(missing(sheets[i].path()));
        if (may_hold_formula(*part))
            return false;
        if (i == index)
            text = std::move(part);
    }
    const std::vector<SharedText> shared = TRY(shared_texts(*this, package));
    Sheet& target = sheets[index];
    SheetBuilder builder(target.name, target.origin, shared, styles);
    std::optional<CellRange> rest;
    const auto left_out = [&](CellRef at) {
        rest = rest ? CellRange::of(CellRef{std::min(rest->start.row, at.row), std::min(rest->start.column, at.column)},
                                    CellRef{std::max(rest->end.row, at.row), std::max(rest->end.column, at.column)})
                    : CellRange{at, at};
    };
    bool ordered = true;
    // A row as the XML reader gives it: only the cells of the area kept.
    const auto keep = [&](scan::ScannedRow& row) {
        for (std::size_t i = 1; i < row.cells.size(); ++i)
            if (row.cells[i - 1].at.column >= row.cells[i].at.column)
                ordered = false;
        std::erase_if(row.cells, [&](const scan::ScannedCell& c) {
            if (area.contains(c.at))
                return false;
            if (builder.holds(c))
                left_out(c.at);
            return true;
        });
        builder.add_row(row);
    };
    std::shared_ptr<const scan::SheetLayout> layout;
    scan::SheetXml xml;
    if (auto skimmed = TRY(skim_sheet(*text, area, builder, left_out, keep))) {
        layout = std::move(skimmed->first);
        xml = std::move(skimmed->second);
    } else {
        // What the skim saw before it gave up comes again.
        rest.reset();
        scan::LayoutRecorder recorder(*text);
        xml = TRY(scan::sheet(*text, [&](scan::ScannedRow& row) {
            recorder.add(row);
            keep(row);
        }));
        if (xml.beyond_edge)
            return fail(past_edge(target.name));
        layout = std::move(recorder).finish(xml);
    }
    // A cell written twice counts once, as the last: the span of the rest
    // holds only when each cell stands once, in order.
    if (!layout || !ordered)
        return false;
    Sheet sheet = std::move(builder).finish(xml);
    sheet.layout = std::move(layout);
    sheet.hidden = target.hidden;
    sheet.date1904 = target.date1904;
    sheet.partial = Sheet::Partial{area, rest};
    target = std::move(sheet);
    return true;
}

Result<void> check_rows_written(const Workbook& book, const package::Package& written,
                                const std::unordered_map<std::string, std::shared_ptr<const scan::SheetLayout>>& layouts) {
    const std::vector<SharedText> shared = TRY(shared_texts(book, written));
    for (const Sheet& sheet : book.sheets) {
        if (sheet.edits.empty())
            continue;
        const auto cannot = [&] {
            return fail(CoreError::convert(
                fmt::format("the saved sheet \"{}\" does not read back as written; nothing was written", sheet.name)));
        };
        auto layout = layouts.find(sheet.path());
        if (layout == layouts.end())
            return cannot();
        auto text = TRY(written.read_text(sheet.path()));
        if (!text)
            return cannot();
        std::vector<std::uint32_t> indices;
        for (const auto& [at, edit] : sheet.edits)
            if (indices.empty() || indices.back() != at.row)
                indices.push_back(at.row);
        auto rows = TRY(scan::layout_rows(*text, *layout->second, indices));
        if (!rows)
            return cannot();
        SheetBuilder builder(sheet.name, sheet.origin, shared, book.styles);
        for (const auto& row : *rows)
            builder.add_row(row);
        const Sheet read = std::move(builder).finish(layout->second->outline);
        for (const auto& [at, edit] : sheet.edits) {
            if (edit != Edit::Content)
                continue;
            const Cell* typed = sheet.cell(at);
            const Cell* back = read.cell(at);
            const bool blank = !typed || typed->is_blank();
            bool kept = blank == (!back || back->is_blank());
            if (kept && !blank)
                kept = typed->formula == back->formula && (typed->formula || typed->value == back->value);
            if (!kept)
                return fail(CoreError::convert(fmt::format(
                    "the saved workbook would lose cell {} of sheet \"{}\"; nothing was written", at.a1(), sheet.name)));
        }
    }
    return {};
}

Result<Workbook> Workbook::from_bytes(std::vector<std::byte> bytes) { return load(std::move(bytes), true); }

Result<Workbook> Workbook::with_sheets_unread(std::vector<std::byte> bytes) { return load(std::move(bytes), false); }

} // namespace core::workbook
