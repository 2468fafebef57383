// The content-types part "[Content_Types].xml" of an OPC package as an XML
// tree: Default entries map extensions, Override entries map parts. Extension
// and part-name comparisons ignore ASCII case, as OPC requires.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "core/error/core_error.hpp"
#include "core/package/xml_element.hpp"
#include "core/package/zip_package.hpp"

namespace core::document::opc {

inline constexpr std::string_view content_types_part = "[Content_Types].xml";

// Part names passed in are entry names without the leading '/'.
class ContentTypes {
public:
    explicit ContentTypes(xml::Element root, bool dirty = false) : m_root(std::move(root)), m_dirty(dirty) {}

    // Absent when the package has no content-types part.
    static Result<std::optional<ContentTypes>> load(const package::Package& package);
    // Writes the part when anything changed.
    void save(package::Package& package) const;

    std::optional<std::string> default_type(std::string_view extension) const;
    std::optional<std::string> override_type(std::string_view part) const;
    // The Override of the part, else the Default of the text after its last '.'.
    std::optional<std::string> type_of(std::string_view part) const;
    // Each adds an entry only when none exists for the key, whatever its type.
    void ensure_default(std::string_view extension, std::string_view media_type);
    void ensure_override(std::string_view part, std::string_view media_type);
    // Removes every Override of the part; true when anything was removed.
    bool remove_override(std::string_view part);

    const xml::Element& root() const { return m_root; }
    bool dirty() const { return m_dirty; }

private:
    const xml::Element* entry(std::string_view local_name, std::string_view key_attr, std::string_view key) const;

    xml::Element m_root;
    bool m_dirty = false;
};

} // namespace core::document::opc
