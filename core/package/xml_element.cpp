/*
 * Builds, edits and searches the element tree in memory. Edits append to or overwrite an element's
 * own vectors, and the chained builders do so on a temporary that they move along. Searches below
 * the direct children and text gathering share one iterative walk, which differs between callers
 * only in the callback that decides what to keep and when to stop. Lookups hand out pointers and
 * views into the tree rather than copies, so they hold only until the vectors or strings they
 * refer to change.
 */
#include "core/package/xml_element.hpp"

#include "core/package/xml.hpp"

namespace core::document::xml {

// The result views the argument's characters, so it must not outlive them. With several colons the
// last one counts: "a:b:c" gives "c".
std::string_view local(std::string_view qualified_name) {
    auto colon = qualified_name.rfind(':');
    return colon == std::string_view::npos ? qualified_name : qualified_name.substr(colon + 1);
}

void Element::set_attr(std::string_view attr_name, std::string_view value) {
    for (auto& attribute : attrs) {
        if (attribute.name == attr_name) {
            attribute.value = value;
            return;
        }
    }
    attrs.push_back({std::string(attr_name), std::string(value)});
}

// Callable only on an rvalue, because the return moves the whole element out and leaves this one
// moved-from.
Element Element::with_attr(std::string_view attr_name, std::string_view value) && {
    set_attr(attr_name, value);
    return std::move(*this);
}

Element Element::with_text(std::string_view text) && {
    children.emplace_back(Text{std::string(text)});
    return std::move(*this);
}

Element Element::with_child(Element child) && {
    children.emplace_back(std::move(child));
    return std::move(*this);
}

void Element::push(Node node) { children.push_back(std::move(node)); }

void Element::extend_elements(std::vector<Element> elements) {
    for (auto& element : elements)
        children.emplace_back(std::move(element));
}

void Element::extend_elements(std::optional<Element> element) {
    if (element)
        children.emplace_back(std::move(*element));
}

// An attribute present with an empty value gives an empty view, while a missing one gives nullopt.
std::optional<std::string_view> Element::attr(std::string_view local_name) const {
    for (const auto& attribute : attrs) {
        if (xml::local(attribute.name) == local_name)
            return attribute.value;
    }
    return std::nullopt;
}

std::optional<std::string_view> Element::qattr(std::string_view qualified_name) const {
    for (const auto& attribute : attrs) {
        if (attribute.name == qualified_name)
            return attribute.value;
    }
    return std::nullopt;
}

const Element* Element::child(std::string_view local_name) const {
    for (const auto& element : elements()) {
        if (element.is(local_name))
            return &element;
    }
    return nullptr;
}

Element* Element::child(std::string_view local_name) {
    // Casting const away is sound here because this overload runs only on a non-const element.
    return const_cast<Element*>(std::as_const(*this).child(local_name));
}

namespace {

// Depth-first pre-order walk over the nodes below `root`, with an explicit
// stack so that deep markup costs heap, not thread stack. `visit` returns
// false to stop.
template <typename Visit>
void walk(const Element& root, Visit visit) {
    // Each entry pairs an element with the index of its next unvisited child. For a root holding
    // b, which holds c, and then d, the visits run b, c, d.
    std::vector<std::pair<const Element*, std::size_t>> stack{{&root, 0}};
    while (!stack.empty()) {
        auto& [element, next] = stack.back();
        if (next == element->children.size()) {
            stack.pop_back();
            continue;
        }
        // The index advances before the push below, which may reallocate the stack and leave
        // `element` and `next` dangling.
        const Node& node = element->children[next++];
        if (!visit(node))
            return;
        if (const auto* child = node.element())
            stack.emplace_back(child, 0);
    }
}

} // namespace

const Element* Element::find(std::string_view local_name) const {
    const Element* found = nullptr;
    walk(*this, [&](const Node& node) {
        const auto* element = node.element();
        if (element && element->is(local_name))
            found = element;
        return found == nullptr;
    });
    return found;
}

Element* Element::find(std::string_view local_name) {
    return const_cast<Element*>(std::as_const(*this).find(local_name));
}

// Appends without clearing `out`, so one vector can gather matches from several calls.
void Element::collect(std::string_view local_name, std::vector<const Element*>& out) const {
    walk(*this, [&](const Node& node) {
        const auto* element = node.element();
        if (element && element->is(local_name))
            out.push_back(element);
        return true;
    });
}

std::vector<const Element*> Element::descendants(std::string_view local_name) const {
    std::vector<const Element*> out;
    collect(local_name, out);
    return out;
}

std::string Element::text() const {
    std::string out;
    append_text(out);
    return out;
}

void Element::append_text(std::string& out) const {
    walk(*this, [&](const Node& node) {
        if (const auto* text = node.text())
            out += text->value;
        return true;
    });
}

Element Element::shallow() const {
    // Copying name and attributes separately avoids cloning the subtree just to drop it.
    Element copy(name);
    copy.attrs = attrs;
    return copy;
}

std::string Element::to_xml() const {
    std::string out;
    // The count of dropped characters is discarded here; call `write` directly when the loss
    // matters.
    write(out);
    return out;
}

bool operator==(const Element& a, const Element& b) {
    // Comparing children comes back here through Node's equality, so unlike `walk` it uses call
    // stack in proportion to depth.
    return a.name == b.name && a.attrs == b.attrs && a.children == b.children;
}

} // namespace core::document::xml
