/*
 * Patches the XML parts of a workbook package as text instead of re-rendering them from a model.
 * Each patch function scans its part for offsets, collects Replacements and hands them to splice
 * in one call at the end. The offsets refer to the part as it was passed in, so nothing may be
 * altered while they are being collected. A Replacement whose start equals its end inserts text
 * without covering any. A failed scan or tag rebuild returns early through TRY, so a caller gets
 * no half-patched part.
 */
#include "core/xlsx/xlsx.hpp"

#include <fmt/format.h>

#include "core/workbook/names.hpp"
#include "core/xlsx/attributes.hpp"

namespace core::workbook::patch {

namespace {

constexpr std::string_view relationships_ns = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";

// The view points into the part and lives no longer than the part's buffer.
std::string_view slice(std::string_view part, scan::Span span) { return part.substr(span.start, span.end - span.start); }

// The span of an element given by its start tag's span, with its end tag
// when it was written as a start tag.
Result<scan::Span> whole_element(std::string_view part, scan::Span tag) {
    std::string_view text = slice(part, tag);
    if (text.ends_with("/>"))
        return tag;
    // The first matching end tag after the start tag is taken, with no count of nesting, so this
    // suits elements that do not hold their own kind. For "<a></a>" the tag span 0 to 3 grows to 0
    // to 7.
    std::string close = fmt::format("</{}", TRY(tag_name(text)));
    std::size_t at = part.find(close, tag.end);
    if (at == std::string_view::npos)
        return tag;
    std::size_t end = part.find('>', at);
    return scan::Span{tag.start, end == std::string_view::npos ? part.size() : end + 1};
}

// A rebuilt tag has to keep its form: an empty element turned into an open one would lack an end
// tag.
TagForm form_of(std::string_view tag) { return tag.ends_with("/>") ? TagForm::Empty : TagForm::Open; }

} // namespace

namespace {

// The first workbookView shows the sheet `tab`: its activeTab set, made
// with its bookViews when the part has none.
Result<void> patch_active_tab(std::string_view part, const scan::WorkbookXml& xml, std::size_t tab,
                              std::vector<Replacement>& out) {
    const std::string value = std::to_string(tab);
    if (xml.workbook_view) {
        std::string_view tag = slice(part, *xml.workbook_view);
        out.push_back({xml.workbook_view->start, xml.workbook_view->end,
                       TRY(rebuild_tag(tag, {{"activeTab", value}}, form_of(tag)))});
        return {};
    }
    const std::string view = fmt::format("<{}workbookView activeTab=\"{}\"/>", xml.prefix, value);
    // The new view goes right after the bookViews start tag. An empty "<bookViews/>" is reopened
    // and closed again around it, giving "<bookViews><workbookView activeTab="2"/></bookViews>"
    // for tab 2.
    if (xml.book_views) {
        std::string_view tag = slice(part, *xml.book_views);
        std::string text = TRY(rebuild_tag(tag, {}, TagForm::Open)) + view;
        if (form_of(tag) == TagForm::Empty)
            text += fmt::format("</{}>", TRY(tag_name(tag)));
        out.push_back({xml.book_views->start, xml.book_views->end, std::move(text)});
        return {};
    }
    // In the schema's order bookViews comes right before sheets.
    if (!xml.sheets_span)
        return fail(CoreError::convert("workbook has no sheets list"));
    out.push_back({xml.sheets_span->start, xml.sheets_span->start, fmt::format("<{0}bookViews>{1}</{0}bookViews>", xml.prefix, view)});
    return {};
}

} // namespace

// Each kind of change is optional and touches its own elements, so all of them can be collected
// from one scan and applied together. With nothing asked for, splice gets an empty list.
Result<std::string> patch_workbook(std::string_view part, const std::vector<std::pair<std::size_t, std::string>>& renamed,
                                   const std::vector<NewSheet>& new_sheets, bool full_calculation,
                                   std::optional<std::size_t> active_tab) {
    scan::WorkbookXml xml = TRY(scan::workbook(part));
    std::vector<Replacement> out;
    if (active_tab)
        TRY(patch_active_tab(part, xml, *active_tab, out));
    for (const auto& [index, name] : renamed) {
        // Indexes count the entries already listed in the part. One past them is passed over
        // without an error, since new entries get their names from new_sheets.
        if (index >= xml.sheets.size())
            continue;
        std::string_view tag = slice(part, xml.sheets[index].span);
        out.push_back({xml.sheets[index].span.start, xml.sheets[index].span.end,
                       TRY(rebuild_tag(tag, {{"name", xmltext::attribute(name)}}, form_of(tag)))});
    }
    if (!new_sheets.empty()) {
        if (!xml.sheets_end)
            return std::unexpected(CoreError::convert("workbook has no sheets list"));
        std::string prefix = xml.rel_prefix.value_or("r");
        // A prefix the existing entries declare on themselves is not in scope
        // for new ones: they declare it too, or the part would not parse.
        std::string declared_as = "xmlns:" + prefix;
        // With no rel_prefix found, this stays false and each new entry declares "r" itself. With
        // one, a declaration on the root or on the sheets element covers the new entries, and none
        // is repeated.
        bool in_scope = xml.rel_prefix && (TRY(attribute_value(slice(part, xml.root_span), declared_as)) ||
                                           (xml.sheets_span && TRY(attribute_value(slice(part, *xml.sheets_span), declared_as))));
        std::string declaration = in_scope ? "" : fmt::format(" {}=\"{}\"", declared_as, relationships_ns);
        std::string text;
        for (const auto& sheet : new_sheets)
            text += fmt::format("<{}sheet{} name=\"{}\" sheetId=\"{}\" {}:id=\"{}\"/>", xml.prefix, declaration,
                                xmltext::attribute(sheet.name), sheet.sheet_id, prefix, sheet.relationship_id);
        out.push_back({*xml.sheets_end, *xml.sheets_end, std::move(text)});
    }
    if (full_calculation) {
        // fullCalcOnLoad asks the spreadsheet program to recompute the formulas when it opens the
        // file. An existing calcPr is rebuilt in place, because a second one would break the
        // schema.
        if (xml.calc_pr) {
            std::string_view tag = slice(part, *xml.calc_pr);
            out.push_back({xml.calc_pr->start, xml.calc_pr->end, TRY(rebuild_tag(tag, {{"fullCalcOnLoad", "1"}}, form_of(tag)))});
        } else {
            out.push_back({xml.calc_pr_at, xml.calc_pr_at, fmt::format("<{}calcPr fullCalcOnLoad=\"1\"/>", xml.prefix)});
        }
    }
    return splice(part, std::move(out));
}

// Cells refer to shared strings by index, so new items go after the existing ones and the old
// indexes keep their meaning. With 7 strings present, the first new text gets index 7.
Result<std::string> append_shared(std::string_view part, const scan::SharedXml& xml, const std::vector<std::string>& texts,
                                  std::uint64_t references) {
    std::string items;
    for (const auto& text : texts)
        items += fmt::format("<{0}si><{0}t{1}>{2}</{0}t></{0}si>", xml.prefix,
                             xmltext::needs_preserve(text) ? " xml:space=\"preserve\"" : "", xmltext::content(text));
    std::string_view root = slice(part, xml.root_span);
    AttributeEdits edits;
    // count is the number of uses and uniqueCount the number of items. With count 10, 7 strings, 2
    // new texts and 3 references, they become 13 and 9. Either attribute is updated only if the
    // root already has it, and a count that is no plain number is left as written.
    if (auto count = TRY(attribute_value(root, "count"))) {
        if (auto n = scan::number(*count); n && count->find_first_of(" \t\r\n") == std::string::npos)
            edits.emplace_back("count", std::to_string(std::uint64_t(*n) + references));
    }
    if (TRY(attribute_value(root, "uniqueCount")))
        edits.emplace_back("uniqueCount", std::to_string(xml.strings.size() + texts.size()));
    std::string tag = TRY(rebuild_tag(root, edits, TagForm::Open));
    std::vector<Replacement> out;
    // An empty root has no end tag to insert before, so the tag, the items and a new end tag go in
    // as one replacement.
    if (xml.root_empty) {
        out.push_back({xml.root_span.start, xml.root_span.end, fmt::format("{}{}</{}>", tag, items, TRY(tag_name(root)))});
    } else {
        out.push_back({xml.root_span.start, xml.root_span.end, std::move(tag)});
        if (xml.root_end)
            out.push_back({*xml.root_end, *xml.root_end, std::move(items)});
    }
    return splice(part, std::move(out));
}

// Gives back an empty optional when no reference changed, so the caller can tell that from a
// rewritten part. formula_from carries state between events: a formula's start tag sets it, and
// the next event clears it.
Result<std::optional<std::string>> rename_part(std::string_view part, const names::RenameMap& renames) {
    std::vector<Replacement> out;
    std::optional<std::size_t> formula_from;
    auto escape_markup = [](std::string_view text) { return xmltext::formula(text); };
    TRY(scan::walk(part, [&](const scan::Event& e) {
        if (e.end) {
            // Set only when this end tag directly follows a formula's start tag, so the span
            // between them holds text and no child elements. The text is renamed in its raw_text
            // form and escaped again before it is written.
            if (formula_from) {
                std::string text = xmltext::raw_text(part.substr(*formula_from, e.start - *formula_from));
                if (auto renamed = names::rename_references(text, renames))
                    out.push_back({*formula_from, e.start, escape_markup(*renamed)});
            }
            formula_from.reset();
            return;
        }
        formula_from.reset();
        std::string_view element = scan::local_name(scan::tag_qname(e.tag));
        bool link = element == "hyperlink";
        bool source = element == "worksheetSource";
        // A hyperlink's location holds a reference, which may name a sheet along with a cell, so
        // it goes through rename_references. A worksheetSource's sheet is a bare sheet name and is
        // looked up whole, by its folded form.
        if (link || source) {
            std::string_view wanted = link ? "location" : "sheet";
            attributes::for_each(attributes::of_tag(e.tag), [&](std::string_view name, std::string_view raw) {
                if (scan::local_name(name) != wanted)
                    return;
                std::string value = xmltext::raw_text(raw);
                std::optional<std::string> replacement;
                if (link) {
                    replacement = names::rename_references(value, renames);
                } else if (auto found = renames.find(names::fold(value)); found != renames.end()) {
                    replacement = found->second;
                }
                if (replacement) {
                    // raw is a view into e.tag, so the pointer difference is the value's offset
                    // within the tag; a copy of the value would break this. In a "<hyperlink
                    // location="..."/>" tag starting at 100, the value begins 21 characters in, at
                    // 121. Only the text between the quotes is replaced.
                    std::size_t at = e.start + std::size_t(raw.data() - e.tag.data());
                    out.push_back({at, at + raw.size(), xmltext::attribute(*replacement)});
                }
            });
        }
        // These are compared as local names, so a prefixed "x:f" counts as well. An empty element
        // has no text to rename and is left out.
        if (!e.empty && (element == "f" || element == "formula" || element == "formula1" || element == "formula2" ||
                         element == "definedName"))
            formula_from = e.after;
    }));
    if (out.empty())
        return std::optional<std::string>();
    return std::optional<std::string>(splice(part, std::move(out)));
}

Result<std::string> patch_content_types(std::string_view part, const std::vector<std::string>& removed,
                                        const std::vector<std::pair<std::string, std::string>>& added) {
    scan::TypesXml xml = TRY(scan::content_types(part));
    std::vector<Replacement> out;
    for (const auto& [name, span] : xml.overrides) {
        if (std::find(removed.begin(), removed.end(), name) != removed.end()) {
            // The end tag has to go along with the start tag, or an entry written as a pair would
            // leave a stray end tag behind.
            auto whole = TRY(whole_element(part, span));
            out.push_back({whole.start, whole.end, ""});
        }
    }
    if (!added.empty()) {
        if (!xml.root_end)
            return std::unexpected(CoreError::convert("content types part is empty"));
        std::string text;
        for (const auto& [name, type] : added)
            text += fmt::format("<{}Override PartName=\"{}\" ContentType=\"{}\"/>", xml.prefix, xmltext::attribute(name), type);
        out.push_back({*xml.root_end, *xml.root_end, std::move(text)});
    }
    return splice(part, std::move(out));
}

// An id in both lists is replaced: its old entry is cut out and the new one is added at the end of
// the root. Removed ids that the part does not hold are ignored.
Result<std::string> patch_relationships(std::string_view part, const std::vector<std::string>& removed,
                                        const std::vector<NewRelationship>& added) {
    scan::RelsXml xml = TRY(scan::relationships(part));
    std::vector<Replacement> out;
    for (const auto& entry : xml.entries) {
        if (std::find(removed.begin(), removed.end(), entry.id) != removed.end()) {
            auto whole = TRY(whole_element(part, entry.span));
            out.push_back({whole.start, whole.end, ""});
        }
    }
    if (!added.empty()) {
        // Checked only when there is something to add, since removals need no insertion point.
        if (!xml.root_end)
            return std::unexpected(CoreError::convert("relationships part is empty"));
        std::string text;
        for (const auto& r : added)
            text += fmt::format("<{}Relationship Id=\"{}\" Type=\"{}\" Target=\"{}\"/>", xml.prefix, xmltext::attribute(r.id),
                                xmltext::attribute(r.type), xmltext::attribute(r.target));
        out.push_back({*xml.root_end, *xml.root_end, std::move(text)});
    }
    return splice(part, std::move(out));
}

} // namespace core::workbook::patch
