#include "core/xlsx/xlsx.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>

#include <fmt/format.h>

#include "core/package/conformance.hpp"
#include "core/workbook/formula/formula.hpp"
#include "core/workbook/names.hpp"

namespace core::workbook {

namespace {

constexpr std::string_view worksheet_type = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet";
constexpr std::string_view styles_type = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles";
constexpr std::string_view worksheet_content = "application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml";
constexpr std::string_view styles_content = "application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml";
constexpr std::string_view content_types_part = "[Content_Types].xml";

namespace opc = core::document::opc;

// A part this save adds, its root's declarations in the package's terms; what
// the root holds (cell text among it) is left as written.
std::string root_in_terms(std::string text, opc::Conformance conformance) {
    std::size_t start = text.find('<');
    while (start != std::string::npos && start + 1 < text.size() && (text[start + 1] == '?' || text[start + 1] == '!'))
        start = text.find('<', start + 1);
    const std::size_t end = start == std::string::npos ? std::string::npos : text.find('>', start);
    if (end == std::string::npos)
        return text;
    return text.substr(0, start) + opc::markup_in_terms(std::string_view(text).substr(start, end - start), conformance) + text.substr(end);
}

CoreError missing(std::string_view part) { return CoreError::convert(fmt::format("workbook part {} is missing", part)); }

// New shared strings of one save.
struct SharedAlloc {
    bool enabled = false;
    const std::unordered_map<std::string, std::size_t>* existing = nullptr;
    std::vector<std::string> new_texts;
    std::unordered_map<std::string, std::size_t> new_index;
    std::uint64_t next = 0;
    std::uint64_t references = 0;

    std::uint64_t index_of(const std::string& text) {
        ++references;
        if (auto found = existing->find(text); found != existing->end())
            return found->second;
        if (auto found = new_index.find(text); found != new_index.end())
            return found->second;
        new_index.emplace(text, next);
        new_texts.push_back(text);
        return next++;
    }
};

// The parts as this save has made them so far, else as loaded.
class Parts {
public:
    explicit Parts(const package::Package& package) : m_package(package) {}

    Result<std::string> current(const std::string& part) const {
        if (auto found = replaced.find(part); found != replaced.end())
            return found->second;
        auto text = TRY(m_package.read_text(part));
        if (!text)
            return std::unexpected(missing(part));
        return std::move(*text);
    }

    std::unordered_map<std::string, std::string> replaced;
    // Of the replaced parts, where they differ from the loaded ones, when known.
    std::unordered_map<std::string, package::Changed> changed;

private:
    const package::Package& m_package;
};

// The cached value of a formula cell: (value text, type).
std::pair<std::optional<std::string>, std::optional<std::string>> cached(const CellValue& value) {
    switch (value.kind()) {
    case CellValue::Kind::Number: return {patch::number_text(value.as_number()), std::nullopt};
    case CellValue::Kind::Text: return {value.as_text(), "str"};
    case CellValue::Kind::Bool: return {value.as_bool() ? "1" : "0", "b"};
    case CellValue::Kind::Error: return {value.as_text(), "e"};
    case CellValue::Kind::Empty: break;
    }
    return {std::nullopt, std::nullopt};
}

patch::Change change(const Sheet& sheet, CellRef at, bool value_only, SharedAlloc& shared) {
    const Cell* cell = sheet.cell(at);
    if (!cell)
        return {patch::Change::Remove{}};
    if (!cell->formula) {
        const CellValue& v = cell->value;
        patch::CellBody body;
        if (v.kind() == CellValue::Kind::Text && shared.enabled) {
            body.type = "s";
            body.value = std::to_string(shared.index_of(v.as_text()));
        } else {
            body = patch::value_body(v);
        }
        body.style = cell->style;
        return {std::move(body)};
    }
    std::optional<std::string> value;
    std::optional<std::string> type;
    if (!sheet.stale_cells.contains(at))
        std::tie(value, type) = cached(cell->value);
    // The formula element stays as it is: an array formula's type and range with it.
    if (value_only)
        return {patch::Change::Value{std::move(value), cell->style, std::move(type)}};
    patch::CellBody body;
    auto stored = sheet.formula_text.find(at);
    body.formula = stored != sheet.formula_text.end() ? stored->second : formula::storage_text(*cell->formula);
    body.value = std::move(value);
    body.type = std::move(type);
    body.style = cell->style;
    return {std::move(body)};
}

std::string dimension_of(const Sheet& sheet) {
    // A sheet read in part adds the span of the cells it left out.
    std::optional<CellRange> span = sheet.partial ? sheet.partial->rest : std::nullopt;
    for (const auto& [at, cell] : sheet.cells) {
        if (!span) {
            span = CellRange{at, at};
            continue;
        }
        span->start = {std::min(span->start.row, at.row), std::min(span->start.column, at.column)};
        span->end = {std::max(span->end.row, at.row), std::max(span->end.column, at.column)};
    }
    return span ? span->a1() : "A1";
}

// Every edit of the sheet lies in `area`.
bool reaches_only(const Sheet& sheet, const CellRange& area) {
    const auto inside = [&](CellRef at) { return area.contains(at); };
    return std::ranges::all_of(sheet.edits, [&](const auto& edit) { return inside(edit.first); }) &&
           std::ranges::all_of(sheet.restyled, inside) && std::ranges::all_of(sheet.computed, inside) &&
           sheet.column_width_edits.empty() && sheet.column_style_edits.empty() &&
           sheet.row_height_edits.empty() && !sheet.shifted;
}

// A chart, dialog or macro sheet's part with the tab of its first view
// marked selected or not; none when it is so already, has no view, or does
// not read, when it stays as it is.
std::optional<std::string> tab_marked(std::string_view part, bool selected) {
    const Result<scan::SheetXml> xml = scan::sheet(part);
    if (!xml || !xml->sheet_view || xml->sheet_view->selected == selected)
        return std::nullopt;
    const scan::Span span = xml->sheet_view->tag;
    const std::string_view tag = part.substr(span.start, span.end - span.start);
    const Result<std::string> rebuilt =
        patch::rebuild_tag(tag, {{"tabSelected", selected ? std::optional<std::string>("1") : std::nullopt}},
                           tag.ends_with("/>") ? patch::TagForm::Empty : patch::TagForm::Open);
    if (!rebuilt)
        return std::nullopt;
    return std::string(part.substr(0, span.start)) + *rebuilt + std::string(part.substr(span.end));
}

// The active sheet's place in the file's sheet list, when the save is to
// write it: another sheet than the one loaded, and not a hidden one, which
// no program shows first.
std::optional<std::size_t> active_tab(const Workbook& book) {
    if (book.active_other != book.loaded_active_other) {
        if (book.active_other) {
            if (*book.active_other >= book.other_sheets.size() || book.other_sheets[*book.active_other].hidden)
                return std::nullopt;
            return book.other_sheets[*book.active_other].index;
        }
    } else if (book.active_other || book.active_sheet == book.loaded_active_sheet) {
        return std::nullopt;
    }
    if (book.active_sheet >= book.sheets.size() || book.sheets[book.active_sheet].hidden)
        return std::nullopt;
    // Added sheets follow every entry loaded, in the order added.
    std::size_t entries = book.other_sheets.size();
    for (const Sheet& sheet : book.sheets)
        entries += sheet.origin.is_added() ? 0 : 1;
    for (std::size_t i = 0; i < book.sheets.size(); ++i) {
        const auto* existing = std::get_if<ExistingSheet>(&book.sheets[i].origin.value);
        const std::size_t at = existing ? existing->index : entries++;
        if (i == book.active_sheet)
            return at;
    }
    return std::nullopt;
}

bool is_rename_candidate(std::string_view name, std::string_view dir) {
    if (!dir.empty() && !(name.size() > dir.size() && name.starts_with(dir) && name[dir.size()] == '/'))
        return false;
    return name.ends_with(".xml") && name.find("externalLinks/") == std::string_view::npos;
}

} // namespace

std::string patch::number_text(double x) {
    char buffer[64];
    double magnitude = std::fabs(x);
    if (x == 0)
        return "0";
    if (magnitude >= 0.00001 && magnitude < 1e15) {
        auto result = std::to_chars(buffer, buffer + sizeof buffer, x, std::chars_format::fixed);
        return std::string(buffer, result.ptr);
    }
    auto result = std::to_chars(buffer, buffer + sizeof buffer, x, std::chars_format::scientific);
    std::string text(buffer, result.ptr);
    std::size_t e = text.find('e');
    if (e == std::string::npos)
        return text; // inf, nan
    std::string mantissa = text.substr(0, e);
    std::string_view exponent = std::string_view(text).substr(e + 1);
    bool negative = exponent.starts_with('-');
    if (exponent.starts_with('-') || exponent.starts_with('+'))
        exponent.remove_prefix(1);
    while (exponent.size() > 1 && exponent.front() == '0')
        exponent.remove_prefix(1);
    return fmt::format("{}e{}{}", mantissa, negative ? "-" : "", exponent);
}

patch::CellBody patch::value_body(const CellValue& v) {
    CellBody body;
    switch (v.kind()) {
    case CellValue::Kind::Empty: break;
    case CellValue::Kind::Number: body.value = number_text(v.as_number()); break;
    case CellValue::Kind::Text:
        body.type = "inlineStr";
        body.inline_text = v.as_text();
        break;
    case CellValue::Kind::Bool:
        body.type = "b";
        body.value = v.as_bool() ? "1" : "0";
        break;
    case CellValue::Kind::Error:
        body.type = "e";
        body.value = v.as_text();
        break;
    }
    return body;
}

Result<std::vector<std::byte>> Workbook::to_bytes() const { return TRY(written()).first; }

Result<std::pair<std::vector<std::byte>, bool>> Workbook::written(
    std::unordered_map<std::string, std::shared_ptr<const scan::SheetLayout>>* layouts) const {
    Parts parts(package);
    std::unordered_set<std::string> removed;
    std::vector<std::pair<std::string, std::string>> added;
    std::vector<patch::NewSheet> new_sheets;
    std::vector<patch::NewRelationship> new_relationships;
    std::vector<std::string> removed_ids;
    std::vector<std::pair<std::string, std::string>> new_overrides;
    std::vector<std::string> removed_overrides;
    const std::string dir = package::directory(workbook_part);
    // What this save adds speaks the package's vocabulary.
    std::optional<opc::Conformance> known_terms;
    const auto terms = [&]() -> Result<opc::Conformance> {
        if (!known_terms) {
            auto rels = TRY(package.read_text(workbook_rels));
            known_terms = rels ? opc::conformance_of(*rels) : opc::Conformance::Transitional;
        }
        return *known_terms;
    };

    // 1. Renamed sheets: every part that names them.
    names::RenameMap renames;
    for (const auto& sheet : sheets)
        if (const auto* existing = std::get_if<ExistingSheet>(&sheet.origin.value); existing && sheet.name != existing->loaded_name)
            renames[names::fold(existing->loaded_name)] = sheet.name;
    if (!renames.empty()) {
        for (const auto& name : TRY(package.names())) {
            if (!is_rename_candidate(name, dir))
                continue;
            std::string text = TRY(parts.current(name));
            if (auto renamed = TRY(patch::rename_part(text, renames)))
                parts.replaced[name] = std::move(*renamed);
        }
    }

    // 2. Row and column shifts, replayed on the loaded parts.
    if (!shifts.empty()) {
        std::vector<std::pair<std::string, std::optional<std::size_t>>> targets;
        for (std::size_t i = 0; i < sheets.size(); ++i)
            if (!sheets[i].origin.is_added())
                targets.emplace_back(sheets[i].path(), i);
        targets.emplace_back(workbook_part, std::nullopt);
        for (const auto& [part, owner] : targets) {
            std::string text = TRY(parts.current(part));
            for (const auto& [index, shift] : shifts) {
                structure::Target target{sheets.at(index).name, shift};
                auto result = structure::sheet_part(text, owner == index, target);
                if (const auto* blocker = std::get_if<structure::ShiftBlocker>(&result))
                    return std::unexpected(CoreError::convert(
                        fmt::format("rows or columns cannot be moved: {}", structure::blocker_name(*blocker))));
                text = std::move(std::get<std::string>(result));
            }
            parts.replaced[part] = std::move(text);
        }
    }

    // 3.-4. Cells of every sheet.
    SharedAlloc shared;
    shared.enabled = shared_strings_part.has_value();
    shared.existing = &shared_index;
    shared.next = shared_count;
    bool changed = !shifts.empty() || std::any_of(sheets.begin(), sheets.end(), [](const Sheet& s) { return !s.edits.empty(); });
    bool formulas_touched = false;
    const std::optional<std::size_t> active = active_tab(*this);
    for (std::size_t index = 0; index < sheets.size(); ++index) {
        const Sheet& sheet = sheets[index];
        if (sheet.partial && !reaches_only(sheet, sheet.partial->area))
            return std::unexpected(CoreError::convert(
                fmt::format("sheet \"{}\" was read in part and an edit reaches past the cells read", sheet.name)));
        std::map<CellRef, Edit> pending = sheet.edits;
        if (changed)
            for (CellRef at : sheet.computed)
                pending.try_emplace(at, Edit::Value);
        patch::SheetEdits edits;
        // A stale cell's value is written as none: the reader computes it.
        for (const auto& [at, edit] : pending)
            edits.changes.emplace(at, change(sheet, at, edit == Edit::Value, shared));
        for (CellRef at : sheet.restyled) {
            if (edits.changes.contains(at))
                continue;
            const Cell* cell = sheet.cell(at);
            edits.changes.emplace(at, patch::Change{patch::Change::Style{cell ? cell->style : std::nullopt}});
        }
        for (const auto& [at, edit] : pending) {
            const Cell* cell = sheet.cell(at);
            if (edit == Edit::Value || (cell && cell->formula))
                formulas_touched = true;
        }
        edits.dimension = dimension_of(sheet);
        edits.column_widths = sheet.column_width_edits;
        edits.column_styles = sheet.column_style_edits;
        edits.row_heights = sheet.row_height_edits;
        // The active sheet's tab alone selected: a program that shows every
        // selected tab as one group would take edits to all of them.
        if (active) {
            const auto* view = sheet.layout ? &sheet.layout->outline.sheet_view : nullptr;
            const bool selected = !active_other && index == active_sheet;
            if (!view || (*view && (*view)->selected != selected))
                edits.tab_selected = selected;
        }
        if (const auto* fresh = std::get_if<AddedSheet>(&sheet.origin.value)) {
            const std::string blank = opc::markup_in_terms(template_parts::empty_worksheet(), TRY(terms()));
            added.emplace_back(fresh->part, TRY(patch::patch_sheet(blank, edits)));
            new_sheets.push_back({sheet.name, fresh->relationship_id, fresh->sheet_id});
        } else if (!edits.changes.empty() || !edits.column_widths.empty() || !edits.column_styles.empty() ||
                   !edits.row_heights.empty() || edits.tab_selected) {
            // The layout holds for the part as loaded, not as an earlier step rewrote it.
            const bool as_loaded = !parts.replaced.contains(sheet.path());
            std::string text = TRY(parts.current(sheet.path()));
            std::shared_ptr<const scan::SheetLayout> layout;
            std::optional<package::Changed> change;
            // A part a shift rewrote is laid out anew, one row at a time, so
            // that its edits (after a shift, every computed cell's value) are
            // patched a slice of rows at a time, not over every row's cells
            // scanned and held at once.
            std::shared_ptr<const scan::SheetLayout> rewritten;
            if (!as_loaded && edits.changes.size() > 4096) {
                scan::LayoutRecorder recorder(text);
                auto outline = TRY(scan::sheet(text, [&](scan::ScannedRow& row) { recorder.add(row); }));
                rewritten = std::move(recorder).finish(std::move(outline));
            }
            parts.replaced[sheet.path()] =
                TRY(patch::patch_sheet(text, edits, as_loaded ? sheet.layout.get() : rewritten.get(),
                                       layouts ? &layout : nullptr, as_loaded ? &change : nullptr));
            if (layouts && layout)
                (*layouts)[sheet.path()] = std::move(layout);
            if (change)
                parts.changed[sheet.path()] = *change;
        }
    }

    // The tabs of the other sheets follow: the one shown first alone selected.
    if (active)
        for (std::size_t i = 0; i < other_sheets.size(); ++i)
            if (!other_sheets[i].part.empty()) {
                const std::string& part = other_sheets[i].part;
                // A part that does not read stays as it is, as every such part.
                const Result<std::string> text = parts.current(part);
                if (auto marked = text ? tab_marked(*text, active_other == i) : std::nullopt)
                    parts.replaced[part] = std::move(*marked);
            }

    // A recalculation reached cells it could not compute: their values, and
    // what was computed from them, are the file's old ones; the reader must
    // compute them anew.
    if (changed && std::any_of(sheets.begin(), sheets.end(), [](const Sheet& s) { return !s.stale_cells.empty(); }))
        formulas_touched = true;

    // 5. Shared strings handed out by this save.
    if (shared_strings_part && !shared.new_texts.empty()) {
        std::string text = TRY(parts.current(*shared_strings_part));
        scan::SharedXml xml = TRY(scan::shared_strings(text));
        parts.replaced[*shared_strings_part] = TRY(patch::append_shared(text, xml, shared.new_texts, shared.references));
    }

    // 6. The workbook part.
    std::vector<std::pair<std::size_t, std::string>> renamed;
    for (const auto& sheet : sheets)
        if (const auto* existing = std::get_if<ExistingSheet>(&sheet.origin.value); existing && sheet.name != existing->loaded_name)
            renamed.emplace_back(existing->index, sheet.name);
    if (!renamed.empty() || !new_sheets.empty() || !shifts.empty() || formulas_touched || active) {
        std::string text = TRY(parts.current(workbook_part));
        parts.replaced[workbook_part] =
            TRY(patch::patch_workbook(text, renamed, new_sheets, !shifts.empty() || formulas_touched, active));
    }

    // 7. Values written here may contradict the calculation chain: drop it.
    if (changed && calc_chain && package.contains(calc_chain->first)) {
        removed.insert(calc_chain->first);
        removed_ids.push_back(calc_chain->second);
        removed_overrides.push_back("/" + calc_chain->first);
    }

    // 8. Relationships and content types of added sheets.
    for (std::size_t i = 0; i < new_sheets.size(); ++i) {
        new_relationships.push_back(
            {new_sheets[i].relationship_id, opc::in_terms(worksheet_type, TRY(terms())), package::relative(dir, added[i].first)});
        new_overrides.emplace_back("/" + added[i].first, std::string(worksheet_content));
    }

    // 9. Styles with entries added since load.
    if (styles.is_changed()) {
        std::string text = TRY(styles.to_bytes());
        if (styles_part) {
            parts.replaced[*styles_part] = std::move(text);
        } else {
            std::string name = dir.empty() ? "styles.xml" : dir + "/styles.xml";
            if (TRY(package.stored_name(name)))
                return std::unexpected(CoreError::convert(fmt::format("workbook part {} exists without a relationship", name)));
            std::uint64_t n = 1;
            auto taken = [&](const std::string& id) {
                return std::find(relationship_ids.begin(), relationship_ids.end(), id) != relationship_ids.end() ||
                       std::any_of(new_relationships.begin(), new_relationships.end(),
                                   [&](const patch::NewRelationship& r) { return r.id == id; });
            };
            while (taken(fmt::format("rId{}", n)))
                ++n;
            new_relationships.push_back({fmt::format("rId{}", n), opc::in_terms(styles_type, TRY(terms())), package::relative(dir, name)});
            new_overrides.emplace_back("/" + name, std::string(styles_content));
            added.emplace_back(name, root_in_terms(std::move(text), TRY(terms())));
        }
    }

    // 10.-11. The workbook's relationships and the content types.
    if (!new_relationships.empty() || !removed_ids.empty()) {
        std::string text = TRY(parts.current(workbook_rels));
        parts.replaced[workbook_rels] = TRY(patch::patch_relationships(text, removed_ids, new_relationships));
    }
    if (!new_overrides.empty() || !removed_overrides.empty()) {
        std::string name = TRY(package.stored_name(content_types_part)).value_or(std::string(content_types_part));
        std::string text = TRY(parts.current(name));
        parts.replaced[name] = TRY(patch::patch_content_types(text, removed_overrides, new_overrides));
    }

    const bool copied = parts.replaced.empty() && removed.empty() && added.empty();
    return std::pair(TRY(package.rewrite(parts.replaced, removed, added, parts.changed)), copied);
}

} // namespace core::workbook
