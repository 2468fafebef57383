// The relationships part (.rels) of one source part, held as an XML tree and
// written back only when changed, so an untouched part keeps its bytes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "core/error/core_error.hpp"
#include "core/package/conformance.hpp"
#include "core/package/xml_element.hpp"
#include "core/package/zip_package.hpp"

namespace core::document::opc {

// ECMA-376 Part 2, package relationships namespace.
inline constexpr std::string_view relationships_namespace =
    "http://schemas.openxmlformats.org/package/2006/relationships";
// ECMA-376 Part 1 (transitional) hyperlink relationship type.
inline constexpr std::string_view hyperlink_type =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/hyperlink";

struct InternalTarget {
    std::string id;
    std::string type;
    std::string part; // resolved against the source's directory
    friend bool operator==(const InternalTarget&, const InternalTarget&) = default;
};

// An entry is a child element named "Relationship"; it is external when its
// TargetMode is exactly "External".
bool is_internal(const xml::Element& entry);

class Relationships {
public:
    // Relationships of `source` ("" for the package root). A missing part gives
    // an empty set that is not written unless something is added.
    static Result<Relationships> load(const package::Package& package, std::string_view source);
    // Relationships of `source` read from the bytes of its relationships part.
    static Result<Relationships> parse(std::string_view source, std::string_view bytes);
    // A new empty set that is written even if nothing is added.
    static Relationships empty(std::string_view source);

    void save(package::Package& package) const;

    // Adds an entry with the first free "rId<n>" and returns that Id; its
    // type is written in the set's own terms (see conformance).
    std::string insert(std::string_view type, std::string_view target, bool external);
    std::string add(std::string_view type, std::string_view target) { return insert(type, target, false); }
    // Adds an internal entry whose target is `part` made relative to dir().
    std::string add_part(std::string_view type, std::string_view part);
    // The Id of the external hyperlink to `url` (exact match), added when missing.
    std::string link(std::string_view url);
    // Drops every child whose Id matches; true when anything was dropped.
    bool remove(std::string_view id);
    // Points the element with the Id at `part`; nothing when no element has it.
    void retarget(std::string_view id, std::string_view part);

    // Resolved part name of the internal entry with the Id.
    std::optional<std::string> target(std::string_view id) const;
    // First internal target of the type, named in either vocabulary.
    std::optional<std::string> by_type(std::string_view type) const;
    // First internal target whose type ends in "/<kind>".
    std::optional<std::string> by_kind(std::string_view kind) const;
    std::vector<InternalTarget> internal_targets() const;
    // Target text as written of the external entry with the Id.
    std::optional<std::string> external(std::string_view id) const;

    const std::string& path() const { return m_path; }
    const std::string& dir() const { return m_dir; }
    const xml::Element& root() const { return m_root; }
    xml::Element& root_mut() {
        m_dirty = true;
        m_index.reset();
        return m_root;
    }
    bool dirty() const { return m_dirty; }
    // Strict when set so, or when any entry's type is Strict's.
    Conformance conformance() const;
    // For a set made new in a package of known terms.
    void set_conformance(Conformance conformance) { m_conformance = conformance; }

private:
    Relationships(std::string_view source, xml::Element root, bool dirty);
    const xml::Element* entry_where(std::string_view attribute, std::string_view value, bool internal_only) const;

    // What insert() and link() look up, built on first use: a writer adds an
    // entry per link or picture, and a scan of every entry each time made a
    // document of many links quadratic to write.
    struct Index {
        std::unordered_set<std::string> ids;
        std::unordered_map<std::string, std::string> links; // external hyperlink target -> Id
        std::uint64_t next_free = 1;
        std::size_t entries = 0; // children of the root when the index was last in step
        bool strict = false;     // some entry's type is Strict's
        Conformance conformance() const { return strict ? Conformance::Strict : Conformance::Transitional; }
    };
    Index& index();

    std::string m_path;
    std::string m_dir;
    xml::Element m_root;
    bool m_dirty = false;
    std::optional<Index> m_index;
    std::optional<Conformance> m_conformance;
};

} // namespace core::document::opc
