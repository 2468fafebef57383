// Reading one XML part into an Element tree and writing it back in one
// canonical form. Refuses DTD entity declarations, external entities, names of
// entities other than the five predefined ones, and nesting past max_depth.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/error/core_error.hpp"
#include "core/package/xml_element.hpp"

namespace core::document::xml {

// Deeper markup is refused so that the recursive walks over a parsed tree stay
// well inside a 1 MiB thread stack.
inline constexpr std::size_t max_depth = 1000;

// The 55-character declaration `serialize` writes before the root.
inline constexpr std::string_view declaration = R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)";

// The root element of a document (UTF-8 unless its declaration names another
// encoding; a leading byte-order mark is skipped). Failures are Convert errors
// whose text begins "malformed xml: ". Comments and processing instructions
// inside the root become Raw nodes; CDATA becomes text.
Result<Element> parse(std::string_view bytes);

// The declaration, a line feed, then the element's markup.
std::string serialize(const Element& root);
// As serialize, appending to `out`; returns how many forbidden characters
// were left out.
std::size_t serialize_into(const Element& root, std::string& out);
// For writing an element piece by piece: the start tag it has when it has
// children, and one node of its content, each as Element::write gives them.
// Both return how many forbidden characters were left out.
std::size_t write_start(const Element& element, std::string& out);
std::size_t write_node(const Node& node, std::string& out);

// CharacterData is for text spliced into a part as written, where only
// markup characters may change.
enum class EscapeMode : std::uint8_t { Text, Attribute, CharacterData };

// Appends `text` escaped for the mode: & < > always; CR but in CharacterData;
// " TAB LF in attributes. Characters XML 1.0 does not allow (C0 controls other than TAB,
// LF, CR; U+FFFE, U+FFFF) are dropped and invalid UTF-8 becomes U+FFFD, so the
// output always parses. Returns how many characters were dropped or replaced.
std::size_t escape_into(std::string_view text, EscapeMode mode, std::string& out);

// Adds xmlns:<prefix>="<uri>" unless an attribute of that exact name exists.
void ensure_namespace(Element& element, std::string_view prefix, std::string_view uri);

// Tree building over a stack of open elements (innermost last), shared by the
// parser and by writers that assemble nested markup.
using Stack = std::vector<Element>;

// A new element from a start tag; fails when the name or an attribute name is
// not valid UTF-8 or an attribute name repeats.
Result<Element> open(std::string_view name, std::span<const Attribute> attrs);
// Appends text to the innermost element, merging with a trailing text node;
// dropped when the stack is empty.
void push_text(Stack& stack, std::string_view text);
// Appends to the innermost element; with an empty stack an element becomes
// the root (replacing an earlier one) and anything else is dropped.
void attach(Stack& stack, std::optional<Element>& root, Node node);
// Appends to the innermost element, or to `top` when the stack is empty.
void push_into(Stack& stack, std::vector<Node>& top, Node node);
// Pops the innermost element into its parent or `top`; no-op when empty.
void close(Stack& stack, std::vector<Node>& top);

} // namespace core::document::xml
