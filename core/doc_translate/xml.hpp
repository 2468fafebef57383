// Namespace classification of office XML names, and a one-pass reader that
// lists chosen attributes of every element of one name.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/error/core_error.hpp"

namespace core::doc_translate::xml {

// Stored as one byte; the order sorts canonical attributes.
enum class Ns : std::uint8_t {
    None, Other, Word, Drawing, Sheet, Presentation, Relationships, PackageRelationships, Markup,
    Text, Office, Style, Table, Draw, OdfPresentation,
};

// A bound namespace URI; `Other` for any URI not recognised.
Ns ns_of(std::string_view uri);
// The variant name ("Word", "None", …) as canonical forms write it.
std::string_view ns_name(Ns ns);

using Name = std::pair<Ns, std::string_view>;
using Row = std::vector<std::optional<std::string>>;

// One row per occurrence of `element` at any depth: the normalised values of
// `attributes` in the order asked. Malformed XML is Convert "document xml: …".
Result<std::vector<Row>> attribute_rows(std::string_view bytes, Name element, const std::vector<Name>& attributes);

} // namespace core::doc_translate::xml
