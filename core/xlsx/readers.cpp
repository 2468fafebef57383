/*
 * Reads four workbook parts (content types, relationships, shared strings and the workbook part)
 * into plain structs of values and byte offsets. Each reader makes one walk over the XML, and its
 * handler keeps what it must remember between events in locals it captures. Elements are matched
 * by local name, so the prefix a writer chose does not matter; the root's prefix is stored beside
 * the values. Offsets count from the start of the given text and hold for that text alone.
 */
#include "core/xlsx/xlsx.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "core/text/utf8.hpp"
#include "core/xlsx/plain_xml.hpp"

namespace core::workbook::scan {

namespace {

// For start events only: an end event's tag is already the bare local name.
std::string_view open_name(const Event& event) { return local_name(tag_qname(event.tag)); }

// `from` is the offset after a start tag and `to` that of the end tag. In "<t></t>" both are 3,
// which gives an empty string.
std::string content_between(std::string_view xml, std::size_t from, std::size_t to) {
    return to > from ? xmltext::raw_text(xml.substr(from, to - from)) : std::string();
}

// The root's prefix and where its end tag starts; true for a root event and
// for any end tag, which these readers pass over.
bool at_root(const Event& e, std::string& prefix, std::optional<std::size_t>& root_end) {
    if (e.end) {
        // An end tag has the depth of its start tag, so depth 0 is the root's.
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
        // An Override without a PartName is left out, and so are other elements such as Default.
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
        // Missing attributes become empty strings and the entry is still kept, so callers must
        // expect an empty id or target.
        RelEntry entry;
        entry.id = attr(e.tag, "Id").value_or("");
        entry.rel_type = attr(e.tag, "Type").value_or("");
        entry.target = attr(e.tag, "Target").value_or("");
        // A missing TargetMode compares unequal, so the entry counts as internal.
        entry.external = attr(e.tag, "TargetMode") == "External";
        entry.span = {e.start, e.after};
        out.entries.push_back(std::move(entry));
    }));
    return out;
}

Result<SharedXml> shared_strings(std::string_view xml) {
    SharedXml out;
    // Engaged only between an item's start and end tags; it gathers the text of all its runs.
    std::optional<std::string> item;
    bool plain = true;
    std::size_t phonetic = 0;
    std::optional<std::size_t> text_from;
    // The events straight from the walk, with their local names: a part of
    // many strings is read on the way to the first sheet's cells.
    TRY(walk_scanned(xml, [&](const ScanEvent& e) {
        if (!e.end) {
            std::string_view name = e.local;
            if (e.depth == 0) {
                out.prefix = prefix_of(e.tag);
                out.root_span = {e.start, e.after};
                out.root_empty = e.empty;
                return;
            }
            if (name == "si") {
                if (e.empty) {
                    // A self-closed item brings no end event, so it takes its place here. Cells
                    // refer to strings by position, and skipping it would shift all later ones.
                    out.strings.emplace_back();
                } else {
                    item.emplace();
                    plain = true;
                }
            } else if (name == "r" && item) {
                // Items with runs keep their place in the list but stay out of the index: runs
                // "ab" and "c" are stored as "abc", which the index does not offer.
                plain = false;
            } else if (name == "rPh" && !e.empty) {
                // While this is above zero, `t` elements set no text start, which keeps phonetic
                // hints out of the string.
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
            // Without this, the end of a later phonetic `t` would append again from the old
            // offset.
            text_from.reset();
        } else if (e.tag == "si" && item) {
            // Without an underscore there is no escape to decode.
            std::string text = item->find('_') == std::string::npos ? std::move(*item) : xmltext::decode(*item);
            // Runs before the push, while the size is still this string's position. Duplicates
            // keep the first: for "a", "b", "a" the index holds 0 for "a", though position 2 is
            // stored too.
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
    std::string root;
    // The definedName element whose text is being read, and where it starts.
    std::optional<std::size_t> name_text;
    TRY(walk(xml, [&](const Event& e) {
        // Only the event right after the start tag can supply the formula. A child element inside
        // definedName clears the offset, and the formula stays unset.
        if (name_text) {
            if (e.end && e.depth == 2 && e.tag == "definedName")
                out.defined_names.back().formula = xmltext::decode(content_between(xml, *name_text, e.start));
            name_text.reset();
        }
        if (e.depth == 0) {
            if (!e.end) {
                root = open_name(e);
                out.prefix = prefix_of(e.tag);
                // The earliest fallback: the offset then moves past each anchor element at depth
                // 1, so the last one in the part decides.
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
            // The first sheet with a prefixed attribute settles the prefix for the whole part.
            if (id && !out.rel_prefix)
                out.rel_prefix = id->first;
            entry.name = attr(e.tag, "name").value_or("");
            entry.rel_id = id ? id->second : "";
            entry.span = {e.start, e.after};
            // A missing or unreadable id becomes 0.
            entry.sheet_id = number(attr(e.tag, "sheetId")).value_or(0);
            auto state = attr(e.tag, "state");
            // Any state other than "visible" hides the sheet, "veryHidden" included; no state
            // means visible.
            entry.hidden = state && *state != "visible";
            out.sheets.push_back(std::move(entry));
        } else if (e.depth == 2 && name == "definedName" && !e.empty) {
            DefinedNameEntry entry;
            entry.name = attr(e.tag, "name").value_or("");
            entry.local_sheet = number(attr(e.tag, "localSheetId"));
            out.defined_names.push_back(std::move(entry));
            name_text = e.after;
        } else if (e.depth == 1 && name == "bookViews" && !out.book_views) {
            out.book_views = Span{e.start, e.after};
        } else if (e.depth == 2 && name == "workbookView" && out.book_views && !out.workbook_view) {
            // Only the first view counts, and only once a bookViews element has been seen.
            out.workbook_view = Span{e.start, e.after};
            out.active_tab = number(attr(e.tag, "activeTab"));
        } else if (e.depth == 1 && name == "calcPr") {
            out.calc_pr = Span{e.start, e.after};
        } else if (e.depth == 1 && name == "workbookPr") {
            const auto flag = attr(e.tag, "date1904");
            const std::string_view value = flag ? core::text::utf8::trim_white_space(*flag) : std::string_view();
            // The match is exact after trimming: " true " sets the flag, "TRUE" or a missing
            // attribute does not.
            out.date1904 = value == "1" || value == "true";
        } else if (e.depth == 1 && anchor && e.empty) {
            // A self-closed anchor has no end event to move the offset, so its start tag does.
            out.calc_pr_at = e.after;
        }
    }));
    // A presentation or document package also names its main part this way.
    if (root != "workbook")
        return fail(CoreError::convert(fmt::format("not a workbook: its main part is <{}>", root)));
    return out;
}

} // namespace core::workbook::scan
