// Office Open XML names its namespaces and relationship types in two
// vocabularies, Transitional ("http://schemas.openxmlformats.org/<area>/2006/…")
// and Strict ("http://purl.oclc.org/ooxml/<area>/…"). Readers compare names
// in Transitional terms; a writer adding to a Strict package speaks Strict.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/package/xml_element.hpp"

namespace core::document::opc {

enum class Conformance : std::uint8_t { Transitional, Strict };

// The Transitional equal of a Strict namespace or relationship type; any
// other text (the package layer's own names among them) as given.
std::string transitional(std::string_view name);
// The Strict equal of a Transitional namespace or relationship type; any
// other text as given.
std::string strict(std::string_view name);
// A Transitional name in the terms of `conformance`.
std::string in_terms(std::string_view transitional_name, Conformance conformance);
// Whether a namespace or relationship type is one of Strict's.
bool is_strict(std::string_view name);
// The same name, in either vocabulary.
bool same_name(std::string_view a, std::string_view b);
// Strict when a relationship part's or other part's markup names anything in
// Strict's terms.
Conformance conformance_of(std::string_view markup);
// Markup the program itself wrote (a template part) with every Transitional
// name in it put in the terms of `conformance`.
std::string markup_in_terms(std::string_view markup, Conformance conformance);
// Puts the namespaces `element` itself declares in the terms of
// `conformance`; its children are left alone.
void declare_in_terms(xml::Element& element, Conformance conformance);

} // namespace core::document::opc
