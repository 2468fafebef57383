// Workbook commands: "xlsx dump FILE" prints every sheet's cells with value,
// formula, format code and display text; "xlsx resave IN OUT" loads and saves
// a workbook, which changes nothing that was not edited; "xlsx eval FILE
// [SHEET!A1]" recalculates every formula and prints the value and type of
// each formula cell, or of one cell.
#include "cli/command.hpp"

#include <fmt/format.h>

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

std::string quoted_name(std::string_view name) { return fmt::format("\"{}\"", name); }

int run_dump(Args args) {
    if (args.size() != 1)
        return usage("xlsx dump FILE");
    auto book = wb::Workbook::open(args[0]);
    if (!book)
        return report(book.error());
    for (std::size_t i = 0; i < book->sheets.size(); ++i) {
        const wb::Sheet& sheet = book->sheets[i];
        fmt::print("sheet {} {}{}\n", i + 1, quoted_name(sheet.name), sheet.hidden ? " (hidden)" : "");
        for (const auto& [at, cell] : sheet.cells) {
            std::string line = fmt::format("  {} {}", at.a1(), type_of(cell.value));
            if (!cell.value.is_empty())
                line += " " + value_text(cell.value);
            if (cell.formula)
                line += fmt::format(" formula ={}", *cell.formula);
            if (cell.number_format)
                line += fmt::format(" format \"{}\"", *cell.number_format);
            line += fmt::format(" shows \"{}\"", cell.display());
            fmt::print("{}\n", line);
        }
    }
    for (const auto& name : book->other_sheets)
        fmt::print("other sheet {}\n", quoted_name(name));
    return 0;
}

int run_resave(Args args) {
    if (args.size() != 2)
        return usage("xlsx resave IN OUT");
    auto book = wb::Workbook::open(args[0]);
    if (!book)
        return report(book.error());
    if (auto saved = book->save(args[1]); !saved)
        return report(saved.error());
    return 0;
}

// "Sheet!A1" or "'My sheet'!A1" into (sheet index, cell).
std::optional<wb::Position> position_of(const wb::Workbook& book, std::string_view text) {
    std::size_t bang = text.rfind('!');
    if (bang == std::string_view::npos)
        return std::nullopt;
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
    auto cell = wb::CellRef::parse(text.substr(bang + 1));
    if (!cell)
        return std::nullopt;
    for (std::size_t i = 0; i < book.sheets.size(); ++i)
        if (wb::names::same_sheet(book.sheets[i].name, name))
            return wb::Position{i, *cell};
    return std::nullopt;
}

int run_eval(Args args) {
    if (args.empty() || args.size() > 2)
        return usage("xlsx eval FILE [SHEET!A1]");
    auto book = wb::Workbook::open(args[0]);
    if (!book)
        return report(book.error());
    std::optional<wb::Position> only;
    if (args.size() == 2) {
        only = position_of(*book, args[1]);
        if (!only)
            return report(core::CoreError::convert(fmt::format("no cell {} in this workbook", args[1])));
    }
    // Every formula the engine evaluates is computed anew, so cached values
    // from the file do not stand in for the engine's.
    std::vector<wb::Position> seeds;
    for (std::size_t s = 0; s < book->sheets.size(); ++s)
        for (const auto& [at, cell] : book->sheets[s].cells)
            if (cell.formula && !book->sheets[s].array_cells.contains(at))
                seeds.push_back({s, at});
    wb::eval::recalc(book->sheets, seeds);
    auto print = [&](const wb::Position& p) {
        const wb::Sheet& sheet = book->sheets[p.sheet];
        const wb::Cell* cell = sheet.cell(p.cell);
        wb::CellValue none;
        const wb::CellValue& value = cell ? cell->value : none;
        std::string line = fmt::format("{}!{} {}", quoted_name(sheet.name), p.cell.a1(), type_of(value));
        if (!value.is_empty())
            line += " " + value_text(value);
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

int run_xlsx(Args args) {
    if (!args.empty() && args[0] == "dump")
        return run_dump(args.subspan(1));
    if (!args.empty() && args[0] == "resave")
        return run_resave(args.subspan(1));
    if (!args.empty() && args[0] == "eval")
        return run_eval(args.subspan(1));
    return usage("xlsx (dump FILE | resave IN OUT | eval FILE [SHEET!A1])");
}

const CommandRegistrar registrar{{"xlsx", "workbooks: dump FILE, resave IN OUT, eval FILE [SHEET!A1]", &run_xlsx}};

} // namespace
} // namespace cli
