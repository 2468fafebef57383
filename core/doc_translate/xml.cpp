#include "core/doc_translate/xml.hpp"

#include <expat.h>

#include <limits>

#include "core/package/expat_parser.hpp"

namespace core::doc_translate::xml {
namespace {

// Expat joins a namespace URI and a local name with this byte.
constexpr char separator = '\x01';

struct KnownUri {
    std::string_view uri;
    Ns ns;
};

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

constexpr std::string_view ns_names[] = {
    "None", "Other", "Word", "Drawing", "Sheet", "Presentation", "Relationships", "PackageRelationships", "Markup",
    "Text", "Office", "Style", "Table", "Draw", "OdfPresentation",
};

// An expat name: "uri\x01local", or "local" when it has no namespace.
Name split_name(std::string_view name) {
    const auto at = name.find(separator);
    if (at == std::string_view::npos)
        return {Ns::None, name};
    return {ns_of(name.substr(0, at)), name.substr(at + 1)};
}

struct RowsState {
    Name element;
    const std::vector<Name>* attributes;
    std::vector<Row> rows;
};

void on_start(void* data, const XML_Char* name, const XML_Char** attributes) {
    auto& state = *static_cast<RowsState*>(data);
    if (split_name(name) != state.element)
        return;
    Row row(state.attributes->size());
    for (std::size_t i = 0; i < state.attributes->size(); ++i)
        for (const XML_Char** a = attributes; *a && !row[i]; a += 2)
            if (split_name(a[0]) == (*state.attributes)[i])
                row[i] = std::string(a[1]);
    state.rows.push_back(std::move(row));
}

} // namespace

Ns ns_of(std::string_view uri) {
    for (const auto& known : known_uris)
        if (known.uri == uri)
            return known.ns;
    return Ns::Other;
}

std::string_view ns_name(Ns ns) { return ns_names[static_cast<std::size_t>(ns)]; }

Result<std::vector<Row>> attribute_rows(std::string_view bytes, Name element, const std::vector<Name>& attributes) {
    if (bytes.size() > static_cast<std::size_t>(std::numeric_limits<int>::max()))
        return fail(CoreError::convert("document xml: part too large"));
    const document::xml::ExpatParser parser(XML_ParserCreateNS("UTF-8", separator));
    if (!parser)
        return fail(CoreError::convert("document xml: out of memory"));
    RowsState state{element, &attributes, {}};
    XML_SetUserData(parser.get(), &state);
    XML_SetStartElementHandler(parser.get(), on_start);
    if (XML_Parse(parser.get(), bytes.data(), static_cast<int>(bytes.size()), XML_TRUE) != XML_STATUS_OK)
        return fail(CoreError::convert(std::string("document xml: ") + XML_ErrorString(XML_GetErrorCode(parser.get()))));
    return std::move(state.rows);
}

} // namespace core::doc_translate::xml
