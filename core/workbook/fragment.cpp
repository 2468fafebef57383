#include "core/workbook/style.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "core/workbook/unicode.hpp"
#include "core/workbook/workbook.hpp"
#include "core/xlsx/attributes.hpp"
#include "core/xlsx/xlsx.hpp"

namespace core::workbook::style {
namespace {

void append_depth(std::string& key, std::size_t depth) {
    if (depth < 10) {
        key += static_cast<char>('0' + depth);
        return;
    }
    key += fmt::format_int(depth).str();
}

std::string without_closing(std::string text) {
    while (!text.empty() && text.back() == '>')
        text.pop_back();
    return text;
}

} // namespace

void FragmentBuilder::add(const scan::Event& event, std::size_t depth, std::string_view xml) {
    if (depth == 0 && !event.end && !m_root) {
        m_root = xml.substr(event.start, event.after - event.start);
    } else if (depth == 1 && !event.end && m_root) {
        if (event.empty) {
            m_fragment.children.emplace_back(scan::local_name(scan::tag_qname(event.tag)),
                                             std::string(xml.substr(event.start, event.after - event.start)));
        } else {
            m_child_name = scan::local_name(scan::tag_qname(event.tag));
            m_child_start = event.start;
        }
    } else if (depth == 1 && event.end && m_root) {
        m_fragment.children.emplace_back(std::move(m_child_name),
                                         std::string(xml.substr(m_child_start, event.after - m_child_start)));
        m_child_name.clear();
    }
}

Result<Fragment> FragmentBuilder::finish() && {
    if (!m_root)
        return fail(CoreError::convert("empty style record"));
    m_fragment.name = std::string(scan::tag_qname(*m_root));
    m_fragment.open = without_closing(TRY(patch::rebuild_tag(*m_root, {}, patch::TagForm::Open)));
    return std::move(m_fragment);
}

Result<Fragment> Fragment::parse(std::string_view xml) {
    // Text without any tag holds no element; the walk would call it malformed.
    if (xml.find('<') == std::string_view::npos)
        return fail(CoreError::convert("empty style record"));
    FragmentBuilder builder;
    TRY(scan::walk(xml, [&](const scan::Event& event) { builder.add(event, event.depth, xml); }));
    return std::move(builder).finish();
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

void CanonicalKey::add(const scan::Event& event, std::size_t depth) {
    if (event.end) {
        m_key += '>';
        append_depth(m_key, depth);
        return;
    }
    // "name=value" texts sorted as strings, without a string each.
    m_text.clear();
    m_ends.clear();
    const std::string_view tag = event.tag;
    attributes::for_each(attributes::of_tag(tag), [&](std::string_view name, std::string_view raw) {
        m_text += scan::local_name(name);
        m_text += '=';
        m_text += raw;
        m_ends.push_back(m_text.size());
    });
    m_attributes.clear();
    for (std::size_t i = 0, from = 0; i < m_ends.size(); from = m_ends[i++])
        m_attributes.push_back(std::string_view(m_text).substr(from, m_ends[i] - from));
    std::ranges::sort(m_attributes);
    // Most entries are one tag: its own length is about the key's.
    if (m_key.empty())
        m_key.reserve(tag.size() + 8);
    m_key += '<';
    append_depth(m_key, depth);
    m_key += ':';
    m_key += scan::local_name(scan::tag_qname(tag));
    m_key += '[';
    for (std::size_t i = 0; i < m_attributes.size(); ++i) {
        if (i > 0)
            m_key += ',';
        m_key += m_attributes[i];
    }
    m_key += ']';
}

std::string canonical(std::string_view xml) {
    CanonicalKey key;
    // A malformed text keeps the markers read before the fault.
    (void)scan::walk(xml, [&](const scan::Event& event) { key.add(event, event.depth); });
    return std::move(key).take();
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
