#include "core/workbook/style.hpp"

#include <algorithm>

#include "core/workbook/unicode.hpp"
#include "core/workbook/workbook.hpp"
#include "core/xlsx/attributes.hpp"
#include "core/xlsx/xlsx.hpp"

namespace core::workbook::style {
namespace {

std::string without_closing(std::string text) {
    while (!text.empty() && text.back() == '>')
        text.pop_back();
    return text;
}

} // namespace

Result<Fragment> Fragment::parse(std::string_view xml) {
    std::optional<std::string_view> root;
    Fragment fragment;
    std::string child_name;
    std::size_t child_start = 0;
    // Text without any tag holds no element; the walk would call it malformed.
    if (xml.find('<') == std::string_view::npos)
        return fail(CoreError::convert("empty style record"));
    TRY(scan::walk(xml, [&](const scan::Event& event) {
        if (event.depth == 0 && !event.end && !root) {
            root = xml.substr(event.start, event.after - event.start);
        } else if (event.depth == 1 && !event.end && root) {
            if (event.empty) {
                fragment.children.emplace_back(scan::local_name(scan::tag_qname(event.tag)),
                                               std::string(xml.substr(event.start, event.after - event.start)));
            } else {
                child_name = scan::local_name(scan::tag_qname(event.tag));
                child_start = event.start;
            }
        } else if (event.depth == 1 && event.end && root) {
            fragment.children.emplace_back(std::move(child_name),
                                           std::string(xml.substr(child_start, event.after - child_start)));
            child_name.clear();
        }
    }));
    if (!root)
        return fail(CoreError::convert("empty style record"));
    fragment.name = std::string(scan::tag_qname(*root));
    fragment.open = without_closing(TRY(patch::rebuild_tag(*root, {}, patch::TagForm::Open)));
    return fragment;
}

std::string Fragment::render() const {
    if (children.empty())
        return open + "/>";
    std::string out = open + ">";
    for (const auto& child : children)
        out += child.second;
    out += "</" + name + ">";
    return out;
}

std::optional<std::string> Fragment::attribute(std::string_view attribute_name) const {
    return scan::attr(open + ">", attribute_name);
}

Result<void> Fragment::set_attributes(const AttributeEdits& edits) {
    open = without_closing(TRY(patch::rebuild_tag(open + ">", edits, patch::TagForm::Open)));
    return {};
}

Result<std::string> Fragment::essence() const {
    Fragment copy = *this;
    TRY(copy.set_attributes({{"applyFont", std::nullopt},
                             {"applyFill", std::nullopt},
                             {"applyBorder", std::nullopt},
                             {"applyAlignment", std::nullopt},
                             {"applyNumberFormat", std::nullopt}}));
    return canonical(copy.render());
}

std::optional<std::string> Fragment::child(const std::vector<std::pair<std::string, std::string>>& children,
                                           std::string_view local_name) {
    for (const auto& [name, text] : children)
        if (name == local_name)
            return text;
    return std::nullopt;
}

void Fragment::without(std::string_view local_name) {
    std::erase_if(children, [&](const auto& child) { return child.first == local_name; });
}

bool Fragment::has_attributes(std::string_view open) {
    for (std::size_t i = 0; i < open.size();)
        if (unicode::is_white_space(unicode::next(open, i)))
            return true;
    return false;
}

std::string canonical(std::string_view xml) {
    std::string out;
    // A malformed text keeps the markers read before the fault.
    (void)scan::walk(xml, [&](const scan::Event& event) {
        if (event.end) {
            out += '>';
            out += std::to_string(event.depth);
            return;
        }
        std::vector<std::string> attributes;
        const std::string_view tag = event.tag;
        attributes::for_each(attributes::of_tag(tag), [&](std::string_view name, std::string_view raw) {
            attributes.push_back(std::string(scan::local_name(name)) + "=" + std::string(raw));
        });
        std::ranges::sort(attributes);
        out += '<';
        out += std::to_string(event.depth);
        out += ':';
        out += scan::local_name(scan::tag_qname(tag));
        out += '[';
        for (std::size_t i = 0; i < attributes.size(); ++i) {
            if (i > 0)
                out += ',';
            out += attributes[i];
        }
        out += ']';
    });
    return out;
}

bool flag(std::optional<std::string_view> value) {
    if (!value)
        return true;
    const std::string folded = unicode::lower(unicode::trim(*value));
    return folded.empty() || (folded != "false" && folded != "0");
}

std::string with_prefix(std::string_view pattern, std::string_view prefix) {
    std::string out;
    for (std::size_t i = 0; i < pattern.size();) {
        if (pattern.substr(i, 3) == "{p}") {
            out += prefix;
            i += 3;
        } else {
            out += pattern[i++];
        }
    }
    return out;
}

std::optional<std::uint32_t> number(std::optional<std::string_view> text) { return scan::number(text); }

} // namespace core::workbook::style
