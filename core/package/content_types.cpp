/*
 * Looks up and edits the media types of a package's parts directly in the XML tree of the
 * content-types part. load() parses the part, the lookups and edits share one search over the
 * root's child elements, and save() serializes the tree back. Edits set a dirty flag, and save()
 * leaves the package untouched without it, so an edit reaches the package only once save() is
 * called.
 */
#include "core/package/content_types.hpp"

#include <algorithm>

#include "core/package/xml.hpp"

namespace core::document::opc {
namespace {

// Bytes outside A to Z must match exactly. The size test comes first because std::equal takes the
// length from `a` alone and would otherwise read past a shorter `b`.
bool equal_ignoring_ascii_case(std::string_view a, std::string_view b) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) { return lower(x) == lower(y); });
}

std::string absolute(std::string_view part) { return "/" + std::string(part); }

// A missing entry and an entry without ContentType both give an absent result, so callers cannot
// tell them apart.
std::optional<std::string> type_attribute(const xml::Element* entry) {
    if (!entry)
        return std::nullopt;
    if (auto type = entry->attr("ContentType"))
        return std::string(*type);
    return std::nullopt;
}

} // namespace

Result<std::optional<ContentTypes>> ContentTypes::load(const package::Package& package) {
    auto bytes = TRY(package.read(content_types_part));
    // A package without the part is a success holding an empty optional, distinct from the error
    // of a part that does not parse.
    if (!bytes)
        return std::optional<ContentTypes>{};
    return std::optional<ContentTypes>{ContentTypes(TRY(xml::parse(*bytes)))};
}

void ContentTypes::save(package::Package& package) const {
    if (m_dirty)
        package.put(content_types_part, xml::serialize(m_root));
}

// Returns the first match in document order. The pointer leads into m_root, so it must not be kept
// across a change to the children.
const xml::Element* ContentTypes::entry(std::string_view local_name, std::string_view key_attr,
                                        std::string_view key) const {
    for (const auto& element : m_root.elements()) {
        if (!element.is(local_name))
            continue;
        if (auto value = element.attr(key_attr); value && equal_ignoring_ascii_case(*value, key))
            return &element;
    }
    return nullptr;
}

std::optional<std::string> ContentTypes::default_type(std::string_view extension) const {
    return type_attribute(entry("Default", "Extension", extension));
}

std::optional<std::string> ContentTypes::override_type(std::string_view part) const {
    return type_attribute(entry("Override", "PartName", absolute(part)));
}

std::optional<std::string> ContentTypes::type_of(std::string_view part) const {
    // The Override wins over the extension: "word/document.xml" is first sought as
    // "/word/document.xml" and only then by its extension "xml".
    if (auto type = override_type(part))
        return type;
    auto dot = part.rfind('.');
    if (dot == std::string_view::npos)
        return std::nullopt;
    return default_type(part.substr(dot + 1));
}

void ContentTypes::ensure_default(std::string_view extension, std::string_view media_type) {
    if (default_type(extension))
        return;
    m_root.children.emplace_back(
        xml::Element("Default").with_attr("Extension", extension).with_attr("ContentType", media_type));
    m_dirty = true;
}

void ContentTypes::ensure_override(std::string_view part, std::string_view media_type) {
    if (override_type(part))
        return;
    // The stored name needs the leading slash that absolute() adds, as lookup and removal compare
    // against that form.
    m_root.children.emplace_back(
        xml::Element("Override").with_attr("PartName", absolute(part)).with_attr("ContentType", media_type));
    m_dirty = true;
}

bool ContentTypes::remove_override(std::string_view part) {
    auto name = absolute(part);
    // Goes over all nodes rather than stopping at the first match, so duplicates go too; nodes
    // that are not elements, such as text, stay in place.
    auto removed = std::erase_if(m_root.children, [&](const xml::Node& node) {
        const auto* element = node.element();
        if (!element || !element->is("Override"))
            return false;
        auto value = element->attr("PartName");
        return value && equal_ignoring_ascii_case(*value, name);
    });
    if (removed > 0)
        m_dirty = true;
    return removed > 0;
}

} // namespace core::document::opc
