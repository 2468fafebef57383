/*
 * Classifies namespace URIs through a fixed table, gives each class its written name, and collects
 * attribute values from the event reader. The two lookups are plain table reads without state. The
 * row reader compares names already resolved to a namespace class, so the prefix a document picked
 * plays no part.
 */
#include "core/doc_translate/xml.hpp"

#include "core/doc_translate/events.hpp"

namespace core::doc_translate::xml {
namespace {

struct KnownUri {
    std::string_view uri;
    Ns ns;
};

// Most office namespaces appear under two URIs, the transitional and the strict form of the
// standard, and both map to one value so that later code needs no distinction. Matching is exact,
// character by character.
constexpr KnownUri known_uris[] = {
    {"http://schemas.openxmlformats.org/wordprocessingml/2006/main", Ns::Word},
    {"http://purl.oclc.org/ooxml/wordprocessingml/main", Ns::Word},
    {"http://schemas.openxmlformats.org/drawingml/2006/main", Ns::Drawing},
    {"http://purl.oclc.org/ooxml/drawingml/main", Ns::Drawing},
    {"http://schemas.openxmlformats.org/spreadsheetml/2006/main", Ns::Sheet},
    {"http://purl.oclc.org/ooxml/spreadsheetml/main", Ns::Sheet},
    {"http://schemas.openxmlformats.org/presentationml/2006/main", Ns::Presentation},
    {"http://purl.oclc.org/ooxml/presentationml/main", Ns::Presentation},
    {"http://schemas.openxmlformats.org/officeDocument/2006/relationships", Ns::Relationships},
    {"http://purl.oclc.org/ooxml/officeDocument/relationships", Ns::Relationships},
    {"http://schemas.openxmlformats.org/package/2006/relationships", Ns::PackageRelationships},
    {"http://schemas.openxmlformats.org/markup-compatibility/2006", Ns::Markup},
    {"urn:oasis:names:tc:opendocument:xmlns:text:1.0", Ns::Text},
    {"urn:oasis:names:tc:opendocument:xmlns:office:1.0", Ns::Office},
    {"urn:oasis:names:tc:opendocument:xmlns:style:1.0", Ns::Style},
    {"urn:oasis:names:tc:opendocument:xmlns:table:1.0", Ns::Table},
    {"urn:oasis:names:tc:opendocument:xmlns:drawing:1.0", Ns::Draw},
    {"urn:oasis:names:tc:opendocument:xmlns:presentation:1.0", Ns::OdfPresentation},
};

// Indexed by the enum's numeric value, so it must list the names in the order of `Ns`: Word is 2
// and finds "Word" at index 2. A value added to the enum needs its name at the same position here.
constexpr std::string_view ns_names[] = {
    "None", "Other", "Word", "Drawing", "Sheet", "Presentation", "Relationships", "PackageRelationships", "Markup",
    "Text", "Office", "Style", "Table", "Draw", "OdfPresentation",
};

} // namespace

// Does not return `None`, as no table entry carries it.
Ns ns_of(std::string_view uri) {
    for (const auto& known : known_uris)
        if (known.uri == uri)
            return known.ns;
    return Ns::Other;
}

// There is no range check; `ns` must be one of the declared values.
std::string_view ns_name(Ns ns) { return ns_names[static_cast<std::size_t>(ns)]; }

// Each row has as many entries as `attributes`, so callers can read it by position. A reading
// error returns through TRY, and the rows collected until then are dropped.
Result<std::vector<Row>> attribute_rows(std::string_view bytes, Name element, const std::vector<Name>& attributes) {
    std::vector<Row> rows;
    TRY(read_events(bytes, [&](const Event& event) {
        // Counts an element once, where it opens or when it is empty; its end event adds no second
        // row.
        if ((event.kind != Event::Kind::Start && event.kind != Event::Kind::Empty) || event.element.name() != element)
            return;
        Row row;
        row.reserve(attributes.size());
        for (const auto& wanted : attributes)
            row.push_back(event.element.attr(wanted));
        rows.push_back(std::move(row));
    }));
    return rows;
}

} // namespace core::doc_translate::xml
