/*
 * Keeps a part's relationships as an XML tree, with a lookup index beside it for adding entries.
 * Queries scan the tree and resolve internal targets against the source's directory; insert() and
 * link() go through index(), which builds the index when it is absent or out of step. Changes set
 * m_dirty, which decides whether save() writes. Code that alters the tree must either update the
 * index, as insert() does, or reset it, as remove() and retarget() do.
 */
#include "core/package/relationships.hpp"

#include <fmt/format.h>

#include "core/package/conformance.hpp"
#include "core/package/part_names.hpp"
#include "core/package/xml.hpp"

namespace core::document::opc {
namespace {

xml::Element new_root() {
    return xml::Element("Relationships").with_attr("xmlns", relationships_namespace);
}

bool is_external(const xml::Element& entry) { return entry.attr("TargetMode") == "External"; }

// Children of other names are passed over by the lookups but stay in the tree, so save() writes
// them back.
auto entries(const xml::Element& root) {
    return root.elements() | std::views::filter([](const xml::Element& e) { return e.is("Relationship"); });
}

} // namespace

bool is_internal(const xml::Element& entry) { return !is_external(entry); }

Relationships::Relationships(std::string_view source, xml::Element root, bool dirty)
    : m_path(relationships_path(source)), m_dir(directory(source)), m_root(std::move(root)), m_dirty(dirty) {}

Result<Relationships> Relationships::load(const package::Package& package, std::string_view source) {
    auto bytes = TRY(package.read(relationships_path(source)));
    // A missing part is no failure: the set starts clean, so save() adds no part for it until
    // something changes.
    if (!bytes)
        return Relationships(source, new_root(), false);
    return parse(source, *bytes);
}

Result<Relationships> Relationships::parse(std::string_view source, std::string_view bytes) {
    return Relationships(source, TRY(xml::parse(bytes)), false);
}

Relationships Relationships::empty(std::string_view source) { return Relationships(source, new_root(), true); }

void Relationships::save(package::Package& package) const {
    // m_dirty stays set after a save, so a later save() puts the part again.
    if (m_dirty)
        package.put(m_path, xml::serialize(m_root));
}

Relationships::Index& Relationships::index() {
    // The child count shows children added or dropped since the index was built. An edit that
    // leaves the count alone goes unnoticed here, so it must reset m_index itself.
    if (m_index && m_index->entries == m_root.children.size())
        return *m_index;
    Index built;
    for (const auto& entry : entries(m_root)) {
        auto id = entry.attr("Id");
        if (!id)
            continue;
        built.ids.emplace(*id);
        const std::string_view type = entry.attr("Type").value_or("");
        built.strict = built.strict || is_strict(type);
        auto target = entry.attr("Target");
        if (target && same_name(type, hyperlink_type) && is_external(entry))
            built.links.emplace(*target, *id); // the first entry for a target wins, as a scan finds it
    }
    built.entries = m_root.children.size();
    m_index = std::move(built);
    return *m_index;
}

std::string Relationships::insert(std::string_view type, std::string_view target, bool external) {
    auto& known = index();
    std::string id;
    // next_free stays on the number just given out, and the next call steps past it. With "rId1"
    // and "rId3" present, the first call gives "rId2" and the next "rId4". Numbers below next_free
    // are not tried again until the index is rebuilt.
    for (;; ++known.next_free) {
        id = fmt::format("rId{}", known.next_free);
        if (!known.ids.contains(id))
            break;
    }
    // A conformance given through set_conformance() goes before the one the entries show.
    auto entry = xml::Element("Relationship")
                     .with_attr("Id", id)
                     .with_attr("Type", in_terms(transitional(type), m_conformance.value_or(known.conformance())))
                     .with_attr("Target", target);
    if (external)
        entry.set_attr("TargetMode", "External");
    m_root.children.emplace_back(std::move(entry));
    m_dirty = true;
    // Bringing the index up to date here, its count included, spares the next call a rebuild.
    known.ids.insert(id);
    // emplace keeps an Id already stored for the same target, so link() goes on returning the
    // first one.
    if (external && same_name(type, hyperlink_type))
        known.links.emplace(target, id);
    known.entries = m_root.children.size();
    return id;
}

std::string Relationships::add_part(std::string_view type, std::string_view part) {
    return insert(type, relative_target(m_dir, part), false);
}

std::string Relationships::link(std::string_view url) {
    const auto& links = index().links;
    if (auto found = links.find(std::string(url)); found != links.end())
        return found->second;
    return insert(hyperlink_type, url, true);
}

bool Relationships::remove(std::string_view id) {
    // Matches an element of any name; text and other nodes without an element stay.
    auto removed = std::erase_if(m_root.children, [&](const xml::Node& node) {
        const auto* element = node.element();
        return element && element->attr("Id") == id;
    });
    if (removed > 0) {
        m_dirty = true;
        // The dropped entry may have held an Id, a link or the only Strict type, so the whole
        // index is rebuilt on next use.
        m_index.reset();
    }
    return removed > 0;
}

void Relationships::retarget(std::string_view id, std::string_view part) {
    for (auto& element : m_root.elements_mut()) {
        // Only the first element with the Id changes; its Type and TargetMode stay as they were.
        if (element.attr("Id") == id) {
            element.set_attr("Target", relative_target(m_dir, part));
            m_dirty = true;
            // The child count is the same after this edit, so without the reset index() would keep
            // serving the old link target.
            m_index.reset();
            return;
        }
    }
}

// The pointer leads into m_root and holds only until the tree changes. An entry without the
// attribute never matches, even when `value` is empty.
const xml::Element* Relationships::entry_where(std::string_view attribute, std::string_view value,
                                               bool internal_only) const {
    for (const auto& entry : entries(m_root)) {
        if (entry.attr(attribute) == value && (!internal_only || is_internal(entry)))
            return &entry;
    }
    return nullptr;
}

std::optional<std::string> Relationships::target(std::string_view id) const {
    const auto* entry = entry_where("Id", id, true);
    if (!entry || !entry->attr("Target"))
        return std::nullopt;
    return resolve_target(m_dir, *entry->attr("Target"));
}

std::optional<std::string> Relationships::by_type(std::string_view type) const {
    for (const auto& entry : entries(m_root)) {
        if (!is_internal(entry) || !same_name(entry.attr("Type").value_or(""), type))
            continue;
        // The first internal entry of the type decides: if it has no Target the search ends, and
        // later entries are not tried.
        if (!entry.attr("Target"))
            return std::nullopt;
        return resolve_target(m_dir, *entry.attr("Target"));
    }
    return std::nullopt;
}

Conformance Relationships::conformance() const {
    if (m_conformance)
        return *m_conformance;
    // Being const, this cannot build the index; it uses one that is in step and otherwise scans
    // the types.
    if (m_index && m_index->entries == m_root.children.size())
        return m_index->conformance();
    for (const auto& entry : entries(m_root))
        if (is_strict(entry.attr("Type").value_or("")))
            return Conformance::Strict;
    return Conformance::Transitional;
}

std::vector<InternalTarget> Relationships::internal_targets() const {
    std::vector<InternalTarget> out;
    for (const auto& entry : entries(m_root)) {
        auto id = entry.attr("Id");
        auto type = entry.attr("Type");
        auto target = entry.attr("Target");
        // Entries lacking an Id, Type or Target are left out, so by_kind() goes on to the next
        // complete one, unlike by_type().
        if (is_internal(entry) && id && type && target)
            out.push_back({std::string(*id), std::string(*type), resolve_target(m_dir, *target)});
    }
    return out;
}

std::optional<std::string> Relationships::by_kind(std::string_view kind) const {
    for (auto& triple : internal_targets()) {
        if (kind_of(triple.type) == kind)
            return std::move(triple.part);
    }
    return std::nullopt;
}

std::optional<std::string> Relationships::external(std::string_view id) const {
    for (const auto& entry : entries(m_root)) {
        // The target is returned unresolved, since an external one is not a part name.
        if (entry.attr("Id") == id && is_external(entry)) {
            if (auto target = entry.attr("Target"))
                return std::string(*target);
            return std::nullopt;
        }
    }
    return std::nullopt;
}

} // namespace core::document::opc
