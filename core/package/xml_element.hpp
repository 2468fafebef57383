// The in-memory XML tree every office format reads and edits: names stay as
// written (prefixes included), attribute order stays, there is no namespace
// resolution. Lookups by name compare the local part (after the last ':').
#pragma once

#include <cstddef>
#include <optional>
#include <ranges>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace core::document::xml {

struct Node;

// The text after the last ':' of a qualified name ("w:p" gives "p").
std::string_view local(std::string_view qualified_name);

struct Attribute {
    std::string name;  // qualified, as written; "xmlns:w" is an ordinary attribute
    std::string value; // unescaped
    friend bool operator==(const Attribute&, const Attribute&) = default;
};

// A plain value: copying clones the subtree. Equality compares names, attributes
// in order and children node by node.
struct Element {
    std::string name;
    std::vector<Attribute> attrs;
    std::vector<Node> children;

    // Defined below, where Node is complete: clang instantiates the vector's
    // constexpr destructor at an inline constructor.
    Element();
    explicit Element(std::string name);

    // Replaces the value of the attribute of exactly this qualified name in
    // place, or appends a new one.
    void set_attr(std::string_view name, std::string_view value);
    Element with_attr(std::string_view name, std::string_view value) &&;
    // Appends a text node, also when `text` is empty (the element then writes
    // as <a></a>).
    Element with_text(std::string_view text) &&;
    Element with_child(Element child) &&;
    void push(Node node);
    void extend_elements(std::vector<Element> elements);
    void extend_elements(std::optional<Element> element);

    std::string_view local() const { return xml::local(name); }
    bool is(std::string_view local_name) const { return local() == local_name; }
    // First attribute whose local name matches; `qattr` matches the full name.
    std::optional<std::string_view> attr(std::string_view local_name) const;
    std::optional<std::string_view> qattr(std::string_view qualified_name) const;

    // Child elements in order, skipping text and raw nodes; lazy, allocates nothing.
    auto elements() const;
    auto elements_mut();
    // First child element with the local name; null when none.
    const Element* child(std::string_view local_name) const;
    Element* child(std::string_view local_name);
    // First descendant in depth-first pre-order (never this element itself).
    const Element* find(std::string_view local_name) const;
    Element* find(std::string_view local_name);
    // Every matching descendant in document order, nested matches included.
    void collect(std::string_view local_name, std::vector<const Element*>& out) const;
    std::vector<const Element*> descendants(std::string_view local_name) const;

    // Concatenated text of the subtree; raw nodes (comments, PIs) add nothing.
    std::string text() const;
    void append_text(std::string& out) const;
    // Same name and attributes, no children.
    Element shallow() const;

    // Appends the markup (no declaration). Characters XML 1.0 forbids are left
    // out; returns how many were, so a caller can report the loss.
    std::size_t write(std::string& out) const;
    std::string to_xml() const;

    friend bool operator==(const Element& a, const Element& b);
};

// Character data, stored unescaped and escaped on output.
struct Text {
    std::string value;
    friend bool operator==(const Text&, const Text&) = default;
};

// Markup written verbatim: comments and processing instructions from the
// parser, or ready-made markup a writer inserts.
struct Raw {
    std::string value;
    friend bool operator==(const Raw&, const Raw&) = default;
};

struct Node {
    std::variant<Element, Text, Raw> value;

    // By reference, not by value: a node built from a temporary then moves
    // its element once, not twice.
    Node(Element&& element) : value(std::move(element)) {}
    Node(const Element& element) : value(element) {}
    Node(Text&& text) : value(std::move(text)) {}
    Node(const Text& text) : value(text) {}
    Node(Raw&& raw) : value(std::move(raw)) {}
    Node(const Raw& raw) : value(raw) {}

    const Element* element() const { return std::get_if<Element>(&value); }
    Element* element() { return std::get_if<Element>(&value); }
    const Text* text() const { return std::get_if<Text>(&value); }
    Text* text() { return std::get_if<Text>(&value); }
    const Raw* raw() const { return std::get_if<Raw>(&value); }

    friend bool operator==(const Node&, const Node&) = default;
};

inline Element::Element() = default;
inline Element::Element(std::string name) : name(std::move(name)) {}

inline auto Element::elements() const {
    return children | std::views::filter([](const Node& node) { return node.element() != nullptr; })
        | std::views::transform([](const Node& node) -> const Element& { return *node.element(); });
}

inline auto Element::elements_mut() {
    return children | std::views::filter([](const Node& node) { return node.element() != nullptr; })
        | std::views::transform([](Node& node) -> Element& { return *node.element(); });
}

} // namespace core::document::xml
