// Workbook commands: "xlsx dump FILE" prints every sheet's cells with value,
// formula, format code and display text; "xlsx resave IN OUT" loads and saves
// a workbook, which changes nothing: its worksheets are copied without being
// read; "xlsx eval FILE [SHEET!A1]" recalculates every formula and prints the
// value and type of each formula cell, or of one cell. The editing commands
// change FILE in place: each opens it, makes one edit and saves it, which only
// happens when the saved bytes read back.
#include "cli/command.hpp"
#include "cli/files.hpp"
#include "cli/options.hpp"

#include <algorithm>
#include <iostream>
#include <iterator>

#include <fmt/compile.h>
#include <fmt/format.h>

#include "core/disk/replace_file.hpp"
#include "core/runtime/spread.hpp"
#include "core/workbook/csv.hpp"
#include "core/workbook/formula/formula.hpp"
#include "core/workbook/names.hpp"
#include "core/workbook/workbook.hpp"

namespace cli {
namespace {

namespace wb = core::workbook;

std::string_view type_of(const wb::CellValue& value) {
    switch (value.kind()) {
    case wb::CellValue::Kind::Empty: return "empty";
    case wb::CellValue::Kind::Number: return "number";
    case wb::CellValue::Kind::Text: return "text";
    case wb::CellValue::Kind::Bool: return "bool";
    case wb::CellValue::Kind::Error: return "error";
    }
    return "empty";
}

// The value as the file would hold it: shortest digits, quoted text.
std::string value_text(const wb::CellValue& value) {
    switch (value.kind()) {
    case wb::CellValue::Kind::Empty: return "";
    case wb::CellValue::Kind::Number: return fmt::format("{}", value.as_number());
    case wb::CellValue::Kind::Text: return fmt::format("\"{}\"", value.as_text());
    case wb::CellValue::Kind::Bool: return value.as_bool() ? "TRUE" : "FALSE";
    case wb::CellValue::Kind::Error: return value.as_text();
    }
    return "";
}

// value_text written into `out`.
void put_value_text(fmt::memory_buffer& out, const wb::CellValue& value) {
    switch (value.kind()) {
    case wb::CellValue::Kind::Number: fmt::format_to(std::back_inserter(out), FMT_COMPILE("{}"), value.as_number()); return;
    case wb::CellValue::Kind::Text: fmt::format_to(std::back_inserter(out), "\"{}\"", value.as_text()); return;
    default: out.append(std::string_view(value_text(value)));
    }
}

std::string quoted_name(std::string_view name) { return fmt::format("\"{}\"", name); }

// Every formula cell; those of array formulas keep the file's values, marked.
std::vector<wb::Position> formula_cells(const std::vector<wb::Sheet>& sheets) {
    std::vector<wb::Position> seeds;
    for (std::size_t s = 0; s < sheets.size(); ++s)
        for (const auto& [at, cell] : sheets[s].cells)
            if (cell.formula)
                seeds.push_back({s, at});
    return seeds;
}

// True when the evaluation at load reached every formula cell, as it does
// in a file without cached values. `computed` holds only the formula cells
// it changed, so when it holds as many as there are, the load evaluated
// each of them in the order a recalculation of all would, over the same
// values, and they hold what that recalculation gives.
bool evaluated_whole_at_load(const wb::Workbook& book) {
    for (const wb::Sheet& sheet : book.sheets) {
        std::size_t formulas = 0;
        for (const auto& [at, cell] : sheet.cells)
            formulas += cell.formula ? 1 : 0;
        if (formulas != sheet.computed.size())
            return false;
    }
    return true;
}

// Every formula the engine evaluates computed anew, so that cached values
// from the file do not stand in for the engine's.
void recalculate_all(std::vector<wb::Sheet>& sheets) { wb::eval::recalc(sheets, formula_cells(sheets)); }

// The model's memory goes back to the system when the process ends, just
// after the command: freeing it cell by cell first would only cost time.
template <typename T>
T& kept_until_exit(T value) {
    static auto* kept = new std::vector<std::shared_ptr<void>>();
    auto held = std::make_shared<T>(std::move(value));
    kept->push_back(held);
    return *held;
}

// " (cached)" for a formula value the file holds, " (not computed)" without
// one, with the reason when the formula is past the engine's bounds.
std::string stale_mark(const wb::Sheet& sheet, wb::CellRef at) {
    std::string mark = sheet.computed.contains(at) ? "not computed" : "cached";
    if (auto text = sheet.formula_text.find(at); text != sheet.formula_text.end())
        if (std::string reason = wb::formula::refusal(text->second); !reason.empty())
            mark += ": the formula " + reason;
    return " (" + mark + ")";
}

// One cell's line of the dump. `computed` is the sheet as a recalculation
// left it, whose stale cells are marked.
void put_cell_line(fmt::memory_buffer& out, const wb::Sheet& sheet, const wb::Sheet& computed, wb::CellRef at,
                   const wb::Cell& cell) {
    const auto put = [&](std::string_view text) { out.append(text); };
    put("  ");
    put(at.a1());
    put(" ");
    put(type_of(cell.value));
    if (!cell.value.is_empty()) {
        put(" ");
        put_value_text(out, cell.value);
    }
    if (cell.formula && computed.stale_cells.contains(at))
        put(stale_mark(sheet, at));
    if (cell.formula) {
        put(" formula =");
        put(*cell.formula);
    }
    if (cell.number_format) {
        put(" format \"");
        put(*cell.number_format);
        put("\"");
    }
    put(" shows \"");
    put(cell.display(sheet.date1904));
    put("\"\n");
}

// A run of one sheet's cells, formatted apart from the others.
struct DumpPiece {
    DumpPiece(std::size_t s, wb::CellMap::const_iterator from, wb::CellMap::const_iterator to, std::size_t n)
        : sheet(s), first(from), last(to), cells(n) {}
    std::size_t sheet = 0;
    wb::CellMap::const_iterator first;
    wb::CellMap::const_iterator last;
    std::size_t cells = 0;
    fmt::memory_buffer text;
};

// Enough lines that a piece pays for being handed to another thread.
constexpr std::size_t cells_per_piece = 4096;
// Pieces are formatted a batch at a time and written before the next batch,
// so that the text held stays bounded however large the workbook: a batch
// ends at this many cells, or at this many pieces of sheets with few.
constexpr std::size_t cells_per_batch = 64 * cells_per_piece;
constexpr std::size_t pieces_per_batch = 1024;
// A batch of fewer cells is formatted on this thread: handing it to the
// pool would cost more than it saves.
constexpr std::size_t cells_worth_the_pool = 4 * cells_per_piece;

std::vector<DumpPiece> dump_pieces(const std::vector<wb::Sheet>& sheets) {
    std::vector<DumpPiece> pieces;
    for (std::size_t s = 0; s < sheets.size(); ++s) {
        const wb::CellMap& cells = sheets[s].cells;
        auto first = cells.begin();
        std::size_t taken = 0;
        for (auto it = cells.begin(); it != cells.end(); ++it)
            if (++taken % cells_per_piece == 0) {
                pieces.emplace_back(s, first, std::next(it), cells_per_piece);
                first = std::next(it);
            }
        if (first != cells.end())
            pieces.emplace_back(s, first, cells.end(), taken % cells_per_piece);
    }
    return pieces;
}

// A formula value the engine cannot compute (or computes from such a value)
// is the one the file cached, and is marked "(cached)"; without one in the
// file it is marked "(not computed)". The cells are formatted in pieces side
// by side on the shared runtime's pool and written in order.
int run_dump(Args args) {
    if (args.size() != 1)
        return usage("xlsx dump FILE");
    auto opened = wb::Workbook::open(args[0]);
    if (!opened)
        return report(opened.error());
    const wb::Workbook* book = &kept_until_exit(std::move(*opened));
    // The values shown are the file's; the marks are a recalculation's.
    const std::vector<wb::Sheet>* computed = &book->sheets;
    if (!evaluated_whole_at_load(*book)) {
        auto& copy = kept_until_exit(book->sheets);
        recalculate_all(copy);
        computed = &copy;
    }
    std::vector<DumpPiece> pieces = dump_pieces(book->sheets);
    const auto format = [&](std::size_t i) {
        DumpPiece& piece = pieces[i];
        // About the length of a line of numbers, so that the buffer seldom grows.
        piece.text.reserve(piece.cells * 96);
        for (auto it = piece.first; it != piece.last; ++it)
            put_cell_line(piece.text, book->sheets[piece.sheet], (*computed)[piece.sheet], it->first, it->second);
    };
    std::size_t formatted = 0;
    const auto format_through = [&](std::size_t i) {
        while (formatted <= i) {
            const std::size_t from = formatted;
            std::size_t cells = 0;
            while (formatted < pieces.size() && cells < cells_per_batch && formatted - from < pieces_per_batch)
                cells += pieces[formatted++].cells;
            if (cells < cells_worth_the_pool)
                for (std::size_t k = from; k < formatted; ++k)
                    format(k);
            else
                core::runtime::spread(formatted - from, [&](std::size_t k) { format(from + k); });
        }
    };
    bool written = true;
    const auto write = [&](std::string_view text) {
        written = written && std::fwrite(text.data(), 1, text.size(), stdout) == text.size();
    };
    std::size_t next = 0;
    for (std::size_t i = 0; i < book->sheets.size() && written; ++i) {
        const wb::Sheet& sheet = book->sheets[i];
        write(fmt::format("sheet {} {}{}\n", i + 1, quoted_name(sheet.name), sheet.hidden ? " (hidden)" : ""));
        for (; next < pieces.size() && pieces[next].sheet == i && written; ++next) {
            format_through(next);
            write({pieces[next].text.data(), pieces[next].text.size()});
            pieces[next].text = fmt::memory_buffer();
        }
    }
    for (const auto& other : book->other_sheets)
        write(fmt::format("other sheet {}\n", quoted_name(other.name)));
    if (!written || std::fflush(stdout) != 0)
        return report(core::CoreError::io_errno("standard output"));
    return 0;
}

int run_resave(Args args) {
    if (args.size() != 2)
        return usage("xlsx resave IN OUT");
    const auto lock = lock_output(args[1]);
    if (!lock)
        return 1;
    // Nothing is edited, so the save copies every entry: the cells are never needed.
    auto book = wb::Workbook::open_sheets_unread(args[0]);
    if (!book)
        return report(book.error());
    if (auto saved = book->save(args[1]); !saved)
        return report(saved.error());
    return 0;
}

core::CoreError bad(std::string text) { return core::CoreError::convert(std::move(text)); }

std::string_view kind_name(wb::SheetKind kind) {
    switch (kind) {
    case wb::SheetKind::Chart: return "a chart sheet";
    case wb::SheetKind::Dialog: return "a dialog sheet";
    case wb::SheetKind::Macro: return "a macro sheet";
    case wb::SheetKind::Other: break;
    }
    return "a sheet that is no worksheet";
}

// A sheet by its name, or by its number counted from 1 as "dump" shows it.
core::Result<std::size_t> sheet_of(const wb::Workbook& book, std::string_view text) {
    for (std::size_t i = 0; i < book.sheets.size(); ++i)
        if (wb::names::same_sheet(book.sheets[i].name, text))
            return i;
    if (const wb::OtherSheet* other = book.other_sheet(text))
        return std::unexpected(bad(fmt::format("{} is {}, which is not edited here", other->name, kind_name(other->kind))));
    if (const auto number = parse_whole<std::size_t>(text); number && *number >= 1 && *number <= book.sheets.size())
        return *number - 1;
    return std::unexpected(bad(fmt::format("no sheet {} in this workbook", text)));
}

struct Area {
    std::size_t sheet = 0;
    wb::CellRange range;
};

// "SHEET!A1:B2", "'My sheet'!A1" or, on the first sheet, "A1:B2".
core::Result<Area> area_of(const wb::Workbook& book, std::string_view text) {
    Area area;
    std::string_view cells = text;
    if (auto bang = text.rfind('!'); bang != std::string_view::npos) {
        std::string name(text.substr(0, bang));
        if (name.size() >= 2 && name.front() == '\'' && name.back() == '\'') {
            std::string unquoted;
            for (std::size_t i = 1; i + 1 < name.size(); ++i) {
                unquoted += name[i];
                if (name[i] == '\'' && i + 2 < name.size() && name[i + 1] == '\'')
                    ++i;
            }
            name = std::move(unquoted);
        }
        auto sheet = sheet_of(book, name);
        if (!sheet)
            return std::unexpected(sheet.error());
        area.sheet = *sheet;
        cells = text.substr(bang + 1);
    }
    auto range = wb::CellRange::parse(cells);
    if (!range)
        return std::unexpected(bad(fmt::format("not a cell or range: {}", text)));
    area.range = *range;
    return area;
}

int run_eval(Args args) {
    if (args.empty() || args.size() > 2)
        return usage("xlsx eval FILE [SHEET!A1]");
    auto opened = wb::Workbook::open(args[0]);
    if (!opened)
        return report(opened.error());
    wb::Workbook* book = &kept_until_exit(std::move(*opened));
    std::optional<wb::Position> only;
    if (args.size() == 2) {
        auto area = area_of(*book, args[1]);
        if (!area)
            return report(area.error());
        only = wb::Position{area->sheet, area->range.start};
    }
    if (!evaluated_whole_at_load(*book))
        recalculate_all(book->sheets);
    auto print = [&](const wb::Position& p) {
        const wb::Sheet& sheet = book->sheets[p.sheet];
        const wb::Cell* cell = sheet.cell(p.cell);
        wb::CellValue none;
        const wb::CellValue& value = cell ? cell->value : none;
        std::string line = fmt::format("{}!{} {}", quoted_name(sheet.name), p.cell.a1(), type_of(value));
        if (!value.is_empty())
            line += " " + value_text(value);
        if (sheet.stale_cells.contains(p.cell))
            line += stale_mark(book->sheets[p.sheet], p.cell);
        fmt::print("{}\n", line);
    };
    if (only) {
        print(*only);
        return 0;
    }
    for (std::size_t s = 0; s < book->sheets.size(); ++s)
        for (const auto& [at, cell] : book->sheets[s].cells)
            if (cell.formula)
                print({s, at});
    return 0;
}

int save_new(core::Result<wb::Workbook> book, const std::string& path) {
    if (!book)
        return report(book.error());
    if (auto done = book->save(path); !done)
        return report(done.error());
    return 0;
}

// Opens FILE, makes the edit and saves it in place.
template <typename Edit>
int edit_in_place(const std::string& path, Edit&& edit) {
    const auto lock = lock_output(path);
    if (!lock)
        return 1;
    auto book = wb::Workbook::open(path);
    if (!book)
        return report(book.error());
    if (core::Result<void> done = edit(*book); !done)
        return report(done.error());
    if (auto done = book->save(path); !done)
        return report(done.error());
    return 0;
}

// The same for an edit of the cells of WHERE alone: when no formula could
// depend on them, only they are read, and the save reads back only the rows
// it wrote. Whatever stands in the way takes the path of a whole workbook.
template <typename Edit>
int edit_area_in_place(const std::string& path, std::string_view where, Edit&& edit) {
    const auto lock = lock_output(path);
    if (!lock)
        return 1;
    auto book = wb::Workbook::open_sheets_unread(path);
    if (!book)
        return report(book.error());
    auto area = area_of(*book, where);
    if (!area || area->range.area() > wb::max_range_cells)
        return edit_in_place(path, edit);
    auto read = book->read_cells(area->sheet, area->range);
    if (!read)
        return report(read.error());
    if (!*read)
        return edit_in_place(path, edit);
    if (core::Result<void> done = edit(*book); !done)
        return report(done.error());
    if (auto done = book->save(path); !done)
        return report(done.error());
    return 0;
}

std::optional<wb::style::Rgb> colour_or_none(std::string_view text, std::string_view none, bool& valid) {
    valid = true;
    if (text == none)
        return std::nullopt;
    auto colour = wb::style::Rgb::parse(text);
    valid = colour.has_value();
    return colour;
}

// bold, no-bold, italic, no-italic, color=RRGGBB|auto, fill=RRGGBB|none,
// align=left|center|right|auto, number=general|number|percent|currency|date
// or the preset's own code, borders=all|outline|none.
std::optional<wb::style::FormatChange> change_of(std::string_view text) {
    using Change = wb::style::FormatChange;
    if (text == "bold" || text == "no-bold")
        return Change{Change::Bold{text == "bold"}};
    if (text == "italic" || text == "no-italic")
        return Change{Change::Italic{text == "italic"}};
    auto eq = text.find('=');
    if (eq == std::string_view::npos)
        return std::nullopt;
    auto key = text.substr(0, eq);
    auto value = text.substr(eq + 1);
    bool valid = true;
    if (key == "color") {
        auto colour = colour_or_none(value, "auto", valid);
        return valid ? std::optional(Change{Change::FontColor{colour}}) : std::nullopt;
    }
    if (key == "fill") {
        auto colour = colour_or_none(value, "none", valid);
        return valid ? std::optional(Change{Change::Fill{colour}}) : std::nullopt;
    }
    if (key == "align") {
        using A = wb::style::CellAlign;
        if (value == "auto")
            return Change{Change::Align{std::nullopt}};
        if (value == "left" || value == "center" || value == "right")
            return Change{Change::Align{value == "left" ? A::Left : value == "center" ? A::Center : A::Right}};
        return std::nullopt;
    }
    if (key == "number") {
        using N = wb::style::NumberFormat;
        static constexpr std::pair<std::string_view, N> names[] = {
            {"general", N::General}, {"number", N::Number}, {"percent", N::Percent}, {"currency", N::Currency}, {"date", N::Date}};
        for (auto [name, preset] : names)
            if (value == name)
                return Change{Change::Format{preset}};
        if (auto preset = wb::style::number_format::of(std::string(value)))
            return Change{Change::Format{*preset}};
        return std::nullopt;
    }
    if (key == "borders") {
        using B = wb::style::BorderChoice;
        if (value == "all" || value == "outline" || value == "none")
            return Change{Change::Borders{value == "all" ? B::All : value == "outline" ? B::Outline : B::None}};
    }
    return std::nullopt;
}

int run_new(Args args) {
    const bool force = !args.empty() && args.back() == "--force";
    if (args.size() != (force ? 2u : 1u))
        return usage("xlsx new OUT [--force]");
    if (int refused = refuse_existing(args[0], force))
        return refused;
    return save_new(wb::Workbook::blank(), args[0]);
}

int run_add_sheet(Args args) {
    if (args.size() != 1)
        return usage("xlsx add-sheet FILE");
    std::string name;
    int status = edit_in_place(args[0], [&](wb::Workbook& book) -> core::Result<void> {
        name = book.sheets[TRY(book.add_sheet())].name;
        return {};
    });
    if (status == 0)
        fmt::print("{}\n", name);
    return status;
}

int run_rename(Args args) {
    if (args.size() != 3)
        return usage("xlsx rename FILE SHEET NAME");
    return edit_in_place(args[0], [&](wb::Workbook& book) -> core::Result<void> {
        return book.rename_sheet(TRY(sheet_of(book, args[1])), args[2]);
    });
}

// One text for every cell of the range, or one per cell, row by row.
int run_set(Args args) {
    if (args.size() < 3)
        return usage("xlsx set FILE SHEET!RANGE TEXT [TEXT...]");
    const auto set = [&](wb::Workbook& book) -> core::Result<void> {
        auto area = TRY(area_of(book, args[1]));
        auto texts = args.subspan(2);
        if (area.range.area() > wb::max_range_cells)
            return core::fail(bad("the range is too large"));
        auto cells = area.range.cells();
        if (texts.size() != 1 && texts.size() != cells.size())
            return core::fail(bad(fmt::format("{} cells but {} texts", cells.size(), texts.size())));
        std::vector<std::pair<wb::CellRef, std::string>> items;
        for (std::size_t i = 0; i < cells.size(); ++i)
            items.emplace_back(cells[i], texts.size() == 1 ? texts[0] : texts[i]);
        return book.set_inputs(area.sheet, items);
    };
    // A typed formula reads other cells.
    if (std::ranges::any_of(args.subspan(2), [](std::string_view text) { return text.starts_with('='); }))
        return edit_in_place(args[0], set);
    return edit_area_in_place(args[0], args[1], set);
}

int run_format(Args args) {
    if (args.size() != 3)
        return usage("xlsx format FILE SHEET!RANGE (bold|no-bold|italic|no-italic|color=RRGGBB|color=auto|fill=RRGGBB|fill=none|"
                     "align=left|center|right|auto|number=general|number|percent|currency|date|borders=all|outline|none)");
    return edit_in_place(args[0], [&](wb::Workbook& book) -> core::Result<void> {
        auto area = TRY(area_of(book, args[1]));
        auto change = change_of(args[2]);
        if (!change)
            return core::fail(bad(fmt::format("not a format change: {}", args[2])));
        return book.apply_format(area.sheet, area.range, *change);
    });
}

// The source range's cells placed with their top left at the target, formulas
// moved as copying moves them.
int run_copy(Args args) {
    if (args.size() != 3)
        return usage("xlsx copy FILE SHEET!RANGE SHEET!CELL");
    return edit_in_place(args[0], [&](wb::Workbook& book) -> core::Result<void> {
        auto from = TRY(area_of(book, args[1]));
        auto to = TRY(area_of(book, args[2]));
        if (from.range.area() > wb::max_range_cells)
            return core::fail(bad("the range is too large"));
        const std::int64_t rows = std::int64_t(to.range.start.row) - from.range.start.row;
        const std::int64_t columns = std::int64_t(to.range.start.column) - from.range.start.column;
        if (std::int64_t(from.range.end.row) + rows > std::int64_t(wb::last_row) ||
            std::int64_t(from.range.end.column) + columns > std::int64_t(wb::last_column))
            return core::fail(bad("the copy would go past the sheet's edge"));
        std::vector<std::pair<wb::CellRef, wb::Content>> contents;
        for (auto cell : from.range.cells())
            contents.emplace_back(wb::CellRef{std::uint32_t(cell.row + rows), std::uint32_t(cell.column + columns)},
                                  book.content(from.sheet, cell, rows, columns));
        return book.place(to.sheet, std::move(contents));
    });
}

template <core::Result<void> (wb::Workbook::*Edit)(std::size_t, const wb::CellRange&)>
int run_range_edit(Args args, std::string_view usage_text) {
    if (args.size() != 2)
        return usage(usage_text);
    return edit_in_place(args[0], [&](wb::Workbook& book) -> core::Result<void> {
        auto area = TRY(area_of(book, args[1]));
        return (book.*Edit)(area.sheet, area.range);
    });
}

// The most a CSV or TSV input may hold: far more rows than a sheet takes.
constexpr std::uintmax_t max_table_input = std::uintmax_t{512} << 20;

// A table file, or standard input for "-", read in blocks up to the cap.
core::Result<std::string> read_input(const std::string& path) {
    if (path != "-") {
        auto bytes = TRY(core::disk::read_input_file(path, max_table_input));
        return std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    }
    std::string text;
    char block[1 << 16];
    while (std::cin.read(block, sizeof block) || std::cin.gcount() > 0) {
        text.append(block, static_cast<std::size_t>(std::cin.gcount()));
        if (text.size() > max_table_input)
            return core::fail(bad(fmt::format("standard input holds more than the {} MiB a table may", max_table_input >> 20)));
    }
    if (std::cin.bad())
        return core::fail(core::CoreError::io_errno("standard input"));
    return text;
}

std::span<const std::byte> bytes_of(std::string_view text) { return std::as_bytes(std::span(text.data(), text.size())); }

int run_paste(Args args) {
    if (args.size() != 3)
        return usage("xlsx paste FILE SHEET!CELL TSV-FILE|-");
    auto file = read_input(args[2]);
    if (!file)
        return report(file.error());
    // A file, unlike the clipboard, may come in any encoding.
    const std::string text = wb::csv::decode(bytes_of(*file));
    std::string pasted;
    int status = edit_in_place(args[0], [&](wb::Workbook& book) -> core::Result<void> {
        auto area = TRY(area_of(book, args[1]));
        pasted = TRY(book.paste_tsv(area.sheet, area.range.start, text)).a1();
        return {};
    });
    if (status == 0)
        fmt::print("{}\n", pasted);
    return status;
}

// AT is a row number (from 1) for rows, a column's letters for columns.
int run_shift(Args args, bool remove) {
    if (args.size() != 5 || (args[2] != "rows" && args[2] != "columns"))
        return usage(fmt::format("xlsx {} FILE SHEET rows|columns AT COUNT", remove ? "delete" : "insert"));
    const bool columns = args[2] == "columns";
    // Letters alone for a column, digits alone for a row: "B2" is neither.
    const bool letters = !args[3].empty() && std::ranges::all_of(args[3], [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    });
    auto at = columns ? (letters ? wb::CellRef::parse(args[3] + "1") : std::nullopt)
                      : (parse_whole<std::uint32_t>(args[3]) ? wb::CellRef::parse("A" + args[3]) : std::nullopt);
    const auto count = parse_whole<std::uint32_t>(args[4]);
    if (!at || !count || *count == 0)
        return report(bad(fmt::format("not a {} position and count: {} {}", args[2], args[3], args[4])));
    const wb::structure::Shift shift{columns ? at->column : at->row, *count, columns, remove};
    return edit_in_place(args[0], [&](wb::Workbook& book) -> core::Result<void> {
        return book.shift(TRY(sheet_of(book, args[1])), shift);
    });
}

int run_to_csv(Args args) {
    if (args.size() != 3)
        return usage("xlsx to-csv FILE SHEET OUT");
    if (int refused = refuse_overwrite(args[2], {args[0]}))
        return refused;
    auto book = wb::Workbook::open(args[0]);
    if (!book)
        return report(book.error());
    auto sheet = sheet_of(*book, args[1]);
    if (!sheet)
        return report(sheet.error());
    const std::string csv = book->to_csv(*sheet);
    if (auto written = core::disk::replace_file(args[2], bytes_of(csv)); !written)
        return report(written.error());
    return 0;
}

int run_from_csv(Args args) {
    if (args.size() != 2 && args.size() != 3)
        return usage("xlsx from-csv CSV OUT [SHEET-NAME]");
    if (int refused = args[0] == "-" ? 0 : refuse_overwrite(args[1], {args[0]}))
        return refused;
    std::string text;
    {
        auto file = read_input(args[0]);
        if (!file)
            return report(file.error());
        // The file's bytes go once they are text: the two are never held with the package.
        text = wb::csv::decode(bytes_of(*file));
    }
    auto package = wb::Workbook::csv_package(text, args.size() == 3 ? std::string_view(args[2]) : std::string_view("Sheet1"));
    text = std::string();
    if (!package)
        return report(naming(args[0] == "-" ? "standard input" : args[0], package.error()));
    // Opened as a workbook before it replaces anything.
    if (auto opened = wb::Workbook::with_sheets_unread(*package); !opened)
        return report(opened.error());
    if (auto written = core::disk::replace_file(args[1], *package); !written)
        return report(written.error());
    return 0;
}

constexpr std::string_view xlsx_usage =
    "xlsx (dump FILE | resave IN OUT | eval FILE [SHEET!A1] | new OUT [--force] | add-sheet FILE | rename FILE SHEET NAME |\n"
    "      set FILE SHEET!RANGE TEXT... | format FILE SHEET!RANGE CHANGE | copy FILE SHEET!RANGE SHEET!CELL |\n"
    "      fill FILE SHEET!RANGE | clear FILE SHEET!RANGE | paste FILE SHEET!CELL TSV-FILE|- |\n"
    "      insert FILE SHEET rows|columns AT COUNT | delete FILE SHEET rows|columns AT COUNT |\n"
    "      to-csv FILE SHEET OUT | from-csv CSV OUT [SHEET-NAME])";

int run_xlsx(Args args) {
    if (args.empty())
        return usage(xlsx_usage);
    const std::string& verb = args[0];
    Args rest = args.subspan(1);
    // Every other verb's first word is the workbook it reads.
    if (verb != "new" && verb != "from-csv" && !rest.empty())
        if (int refused = refuse_inputs({rest[0]}))
            return refused;
    if (verb == "dump") return run_dump(rest);
    if (verb == "resave") return run_resave(rest);
    if (verb == "eval") return run_eval(rest);
    if (verb == "new") return run_new(rest);
    if (verb == "add-sheet") return run_add_sheet(rest);
    if (verb == "rename") return run_rename(rest);
    if (verb == "set") return run_set(rest);
    if (verb == "format") return run_format(rest);
    if (verb == "copy") return run_copy(rest);
    if (verb == "fill") return run_range_edit<&wb::Workbook::fill_down>(rest, "xlsx fill FILE SHEET!RANGE");
    if (verb == "clear") return run_range_edit<&wb::Workbook::clear_range>(rest, "xlsx clear FILE SHEET!RANGE");
    if (verb == "paste") return run_paste(rest);
    if (verb == "insert") return run_shift(rest, false);
    if (verb == "delete") return run_shift(rest, true);
    if (verb == "to-csv") return run_to_csv(rest);
    if (verb == "from-csv") return run_from_csv(rest);
    return usage(xlsx_usage);
}

const CommandRegistrar registrar{
    {"xlsx", "workbooks: dump, resave, eval; new, add-sheet, rename, set, format, copy, fill, clear, paste, insert, delete, to-csv, from-csv",
     &run_xlsx}};

} // namespace
} // namespace cli
