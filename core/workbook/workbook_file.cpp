#include "core/workbook/workbook.hpp"

#include <algorithm>
#include <charconv>

#include <fmt/format.h>

#include "core/disk/files.hpp"
#include "core/disk/replace_file.hpp"
#include "core/text/ascii.hpp"
#include "core/workbook/names.hpp"
#include "core/xlsx/xlsx.hpp"

namespace core::workbook {
namespace {

Result<std::vector<std::byte>> read_file(const std::filesystem::path& path) { return disk::read_input_file(path); }

bool blank(const Cell* cell) { return !cell || cell->is_blank(); }

// Every typed cell must come back from the saved bytes as it was typed.
Result<void> check_edits_kept(const Workbook& edited, const Workbook& saved) {
    if (saved.sheets.size() != edited.sheets.size())
        return fail(CoreError::convert("the saved workbook would lose a sheet; nothing was written"));
    for (std::size_t i = 0; i < edited.sheets.size(); ++i) {
        const Sheet& sheet = edited.sheets[i];
        for (const auto& [at, edit] : sheet.edits) {
            if (edit != Edit::Content)
                continue;
            const Cell* typed = sheet.cell(at);
            const Cell* read = saved.sheets[i].cell(at);
            bool kept = blank(typed) == blank(read);
            if (kept && !blank(typed))
                kept = typed->formula == read->formula && (typed->formula || typed->value == read->value);
            if (!kept)
                return fail(CoreError::convert(
                    fmt::format("the saved workbook would lose cell {} of sheet \"{}\"; nothing was written", at.a1(), sheet.name)));
        }
    }
    return {};
}

// The cells a save left for the reader to compute show what they showed
// before it, still marked: read back, they hold no value, or one computed
// from such cells.
void keep_stale_marks(const Workbook& edited, Workbook& saved) {
    for (std::size_t i = 0; i < edited.sheets.size() && i < saved.sheets.size(); ++i) {
        const Sheet& before = edited.sheets[i];
        Sheet& after = saved.sheets[i];
        for (CellRef at : before.stale_cells) {
            const Cell* shown = before.cell(at);
            auto read = after.cells.find(at);
            if (!shown || read == after.cells.end() || read->second.formula != shown->formula)
                continue;
            read->second.value = shown->value;
            after.stale_cells.insert(at);
        }
    }
}

// Nothing the writer would patch in was recorded since load.
bool as_loaded(const Workbook& book) {
    return book.shifts.empty() && !book.styles.is_changed() &&
           std::ranges::all_of(book.sheets, [](const Sheet& sheet) {
               const auto* existing = std::get_if<ExistingSheet>(&sheet.origin.value);
               return existing && sheet.name == existing->loaded_name && sheet.edits.empty() && sheet.restyled.empty() &&
                      sheet.column_width_edits.empty() && sheet.column_style_edits.empty() &&
                      sheet.row_height_edits.empty() && !sheet.shifted;
           });
}

} // namespace

namespace {

// A file that reads but is no workbook is named in the refusal.
Result<Workbook> named(Result<Workbook> book, const std::filesystem::path& path) {
    if (!book && book.error().is(ErrorKind::Convert) && book.error().as_text())
        return fail(CoreError::convert(fmt::format("{}: {}", path.string(), *book.error().as_text())));
    return book;
}

} // namespace

Result<Workbook> Workbook::open(const std::filesystem::path& path) {
    return named(from_bytes(TRY(read_file(path))), path);
}

Result<Workbook> Workbook::open_sheets_unread(const std::filesystem::path& path) {
    return named(with_sheets_unread(TRY(read_file(path))), path);
}

Result<Workbook> Workbook::blank() {
    return from_bytes(TRY(package::build(template_parts::blank_entries())));
}

// The bytes are read back before anything touches the disk, so a package the
// writer got wrong, or one that lost an edit, never replaces the user's file.
Result<void> Workbook::save(const std::filesystem::path& target) {
    if (std::ranges::any_of(sheets, [](const Sheet& sheet) { return sheet.partial.has_value(); })) {
        // The rows the save did not write are the bytes loaded: only the others are read back.
        std::unordered_map<std::string, std::shared_ptr<const scan::SheetLayout>> layouts;
        package::Package reread = TRY(package::Package::open(TRY(written(&layouts)).first));
        TRY(check_rows_written(*this, reread, layouts));
        TRY(disk::replace_file(target, reread.bytes()));
        *this = TRY(with_sheets_unread({reread.bytes().begin(), reread.bytes().end()}));
        return {};
    }
    auto [bytes, copied] = TRY(written());
    if (copied && as_loaded(*this)) {
        // Every entry is the one loaded: reading them again would give this
        // very model, so only the package is taken over.
        package::Package reread = TRY(package::Package::open(std::move(bytes)));
        TRY(disk::replace_file(target, reread.bytes()));
        package = std::move(reread);
        modified = false;
        return {};
    }
    // The read-back holds the written bytes itself; a copy would add the file's size to the peak.
    Workbook saved = TRY(from_bytes(std::move(bytes)));
    TRY(check_edits_kept(*this, saved));
    TRY(disk::replace_file(target, saved.package.bytes()));
    keep_stale_marks(*this, saved);
    *this = std::move(saved);
    return {};
}

Result<std::size_t> Workbook::add_sheet() {
    const std::vector<std::string> taken = all_names();
    std::string name;
    for (std::size_t n = sheets.size() + 1;; ++n) {
        name = fmt::format("Sheet{}", n);
        if (std::ranges::find(taken, names::fold(name)) == taken.end())
            break;
    }
    const std::vector<std::string> parts = TRY(package.names());
    const auto slash = workbook_part.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : workbook_part.substr(0, slash + 1);
    std::string part;
    for (std::size_t i = 1;; ++i) {
        part = fmt::format("{}worksheets/sheet{}.xml", folder, i);
        // Part names differ only in more than letter case.
        const auto same = [&](std::string_view name) { return text::equals_ignoring_ascii_case(name, part); };
        const bool used = std::ranges::any_of(parts, same) ||
                          std::ranges::any_of(sheets, [&](const Sheet& s) { return same(s.path()); });
        if (!used)
            break;
    }
    std::uint64_t next = 1;
    for (const std::string& id : relationship_ids) {
        if (!id.starts_with("rId") || id.size() == 3)
            continue;
        std::uint32_t number = 0;
        const char* begin = id.data() + 3;
        const char* end = id.data() + id.size();
        auto [ptr, error] = std::from_chars(begin, end, number);
        if (error == std::errc() && ptr == end)
            next = std::max<std::uint64_t>(next, std::uint64_t(number) + 1);
    }
    std::string relationship = fmt::format("rId{}", next);
    while (std::ranges::find(relationship_ids, relationship) != relationship_ids.end())
        relationship = fmt::format("rId{}", ++next);
    relationship_ids.push_back(relationship);
    ++max_sheet_id;
    sheets.push_back(Sheet::empty(std::move(name), Origin{Origin::Added{max_sheet_id, std::move(part), std::move(relationship)}}));
    sheets.back().date1904 = date1904;
    sheets.back().defined_names = sheets.front().defined_names;
    modified = true;
    return sheets.size() - 1;
}

} // namespace core::workbook
