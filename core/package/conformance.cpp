/*
 * Translates namespace and relationship-type names between the two vocabularies by taking a name
 * apart into root, area and tail and putting it together again with the other root. Text that does
 * not fit the expected shape comes back unchanged, so callers can pass in names without sorting
 * them first. Comparison, detection and the rewriting of whole markup or of one element's
 * declarations all rest on these two translations and on the one area table. Nothing here keeps
 * state between calls.
 */
#include "core/package/conformance.hpp"

#include <algorithm>
#include <array>
#include <utility>

namespace core::document::opc {
namespace {

constexpr std::string_view transitional_root = "http://schemas.openxmlformats.org/";
constexpr std::string_view strict_root = "http://purl.oclc.org/ooxml/";
// Stands only in Transitional names, so transitional() inserts it after the area and strict()
// demands it there and drops it.
constexpr std::string_view year = "2006/";

// The vocabularies both name; the package layer's own (content types,
// package relationships, core properties) and markup compatibility are the
// same in both and stay out.
constexpr std::array<std::string_view, 6> areas = {"wordprocessingml/", "spreadsheetml/", "presentationml/",
                                                   "drawingml/",        "officeDocument/", "schemaLibrary/"};

// Last segments spelt otherwise (Transitional, Strict).
constexpr std::array<std::pair<std::string_view, std::string_view>, 2> renamed = {{
    {"extended-properties", "extendedProperties"},
    {"custom-properties", "customProperties"},
}};

// The result views the table entry, trailing slash included, so its size is also the number of
// characters to cut from `rest`. Empty means no known area.
std::string_view area_of(std::string_view rest) {
    for (std::string_view area : areas)
        if (rest.starts_with(area))
            return area;
    return {};
}

// `tail` with its last segment spelt as the other vocabulary spells it.
std::string respelt(std::string_view tail, bool to_strict) {
    // The head keeps its slash, and a tail without a slash counts wholly as the last segment.
    // Going to Strict, "relationships/extended-properties" splits into "relationships/" and
    // "extended-properties" and becomes "relationships/extendedProperties".
    const auto slash = tail.rfind('/');
    const std::string_view head = slash == std::string_view::npos ? std::string_view{} : tail.substr(0, slash + 1);
    const std::string_view last = tail.substr(head.size());
    for (const auto& [in_transitional, in_strict] : renamed)
        if (last == (to_strict ? in_transitional : in_strict))
            return std::string(head) + std::string(to_strict ? in_strict : in_transitional);
    return std::string(tail);
}

} // namespace

std::string transitional(std::string_view name) {
    if (!name.starts_with(strict_root))
        return std::string(name);
    const std::string_view rest = name.substr(strict_root.size());
    const std::string_view area = area_of(rest);
    if (area.empty())
        return std::string(name);
    // After the root, "officeDocument/relationships/customProperties" becomes
    // "officeDocument/2006/relationships/custom-properties".
    return std::string(transitional_root) + std::string(area) + std::string(year)
           + respelt(rest.substr(area.size()), false);
}

std::string strict(std::string_view name) {
    if (!name.starts_with(transitional_root))
        return std::string(name);
    const std::string_view rest = name.substr(transitional_root.size());
    const std::string_view area = area_of(rest);
    // A known area followed by another year, such as "drawingml/2010/main", has no counterpart
    // here and must stay as it is; cutting year.size() characters without this test would mangle
    // it.
    if (area.empty() || !rest.substr(area.size()).starts_with(year))
        return std::string(name);
    return std::string(strict_root) + std::string(area) + respelt(rest.substr(area.size() + year.size()), true);
}

// Expects a Transitional name: with Conformance::Transitional the text is copied without
// translation, so a Strict name would stay Strict.
std::string in_terms(std::string_view transitional_name, Conformance conformance) {
    return conformance == Conformance::Strict ? strict(transitional_name) : std::string(transitional_name);
}

bool is_strict(std::string_view name) { return name.starts_with(strict_root) && !area_of(name.substr(strict_root.size())).empty(); }

bool same_name(std::string_view a, std::string_view b) {
    if (a == b)
        return true;
    // With no Strict name on either side transitional() would change neither, so the texts that
    // differed above stay different and no strings need building.
    if (!is_strict(a) && !is_strict(b))
        return false;
    return transitional(a) == transitional(b);
}

Conformance conformance_of(std::string_view markup) {
    // A root followed by an unknown area does not decide, so the search goes on one character
    // later. The slice runs to the end of the markup, which does no harm because is_strict looks
    // at its beginning only.
    for (std::size_t at = markup.find(strict_root); at != std::string_view::npos; at = markup.find(strict_root, at + 1))
        if (is_strict(markup.substr(at)))
            return Conformance::Strict;
    return Conformance::Transitional;
}

std::string markup_in_terms(std::string_view markup, Conformance conformance) {
    if (conformance == Conformance::Transitional)
        return std::string(markup);
    std::string out;
    out.reserve(markup.size());
    for (std::size_t at = 0;;) {
        const std::size_t found = markup.find(transitional_root, at);
        if (found == std::string_view::npos) {
            out += markup.substr(at);
            return out;
        }
        // The name has to be cut out exactly, since strict() compares its whole last segment with
        // the renamed ones. Without a delimiter the search gives npos, which min turns into the
        // end of the markup.
        const std::size_t end = std::min(markup.find_first_of("\"' <>", found), markup.size());
        out += markup.substr(at, found - at);
        out += strict(markup.substr(found, end - found));
        at = end;
    }
}

void declare_in_terms(xml::Element& element, Conformance conformance) {
    // Going through Transitional first lets one call work in both directions: a declaration
    // already in Strict is brought back when `conformance` is Transitional.
    for (auto& attribute : element.attrs)
        if (attribute.name == "xmlns" || attribute.name.starts_with("xmlns:"))
            attribute.value = in_terms(transitional(attribute.value), conformance);
}

} // namespace core::document::opc
