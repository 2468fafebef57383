/*
 * Builds a tree piece by piece on a caller's stack, whose back is the innermost open element. New
 * text and finished nodes join that element's children, and closing it moves it into its parent,
 * or into the top list when it was the outermost.
 */
#include "core/package/xml.hpp"

#include <fmt/format.h>

#include "core/text/utf8.hpp"

namespace core::document::xml {

Result<Element> open(std::string_view name, std::span<const Attribute> attrs) {
    if (!text::utf8::is_valid(name))
        return fail(CoreError::convert("malformed xml: element name is not valid UTF-8"));
    Element element{std::string(name)};
    for (const auto& attribute : attrs) {
        if (!text::utf8::is_valid(attribute.name))
            return fail(CoreError::convert("malformed xml: attribute name is not valid UTF-8"));
        // Only attributes already copied are searched, so the second of two equal names is
        // refused.
        if (element.qattr(attribute.name))
            return fail(CoreError::convert(fmt::format("malformed xml: duplicate attribute {}", attribute.name)));
        element.attrs.push_back(attribute);
    }
    return element;
}

void push_text(Stack& stack, std::string_view text) {
    if (stack.empty())
        return;
    auto& children = stack.back().children;
    if (!children.empty()) {
        // Adjacent text shares one node: "a" then "b" gives "ab".
        if (auto* last = children.back().text()) {
            last->value += text;
            return;
        }
    }
    children.emplace_back(Text{std::string(text)});
}

void attach(Stack& stack, std::optional<Element>& root, Node node) {
    if (!stack.empty()) {
        stack.back().children.push_back(std::move(node));
        return;
    }
    // With nothing open, text and raw nodes are dropped, and a later element replaces an earlier
    // root.
    if (auto* element = node.element())
        root = std::move(*element);
}

void push_into(Stack& stack, std::vector<Node>& top, Node node) {
    if (stack.empty())
        top.push_back(std::move(node));
    else
        stack.back().children.push_back(std::move(node));
}

void close(Stack& stack, std::vector<Node>& top) {
    if (stack.empty())
        return;
    // Moved out before the pop destroys its slot; afterwards the back of the stack is the parent.
    Element element = std::move(stack.back());
    stack.pop_back();
    push_into(stack, top, std::move(element));
}

} // namespace core::document::xml
