/*
 * Turns the edited presentation into package bytes and checks them before anything reaches disk.
 * written() works on copies of the main part and the package: it rebuilds the slide list, brings
 * the sections into line, stores changed parts and drops those no longer reachable. It then loads
 * the finished bytes again and compares the result with this object. to_bytes() returns just the
 * bytes, while save() writes them to the path and then adopts the reloaded presentation as its own
 * state.
 */
#include <algorithm>
#include <map>

#include <fmt/format.h>

#include "core/disk/replace_file.hpp"
#include "core/package/part_names.hpp"
#include "core/package/xml.hpp"
#include "core/presentation/presentation.hpp"

namespace core::document::presentation {

namespace {

constexpr std::string_view transitional_r = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";

// Compares the full attribute name, because a slide list entry carries both a plain id and a
// prefixed relationship id.
std::optional<std::uint32_t> plain_id(const xml::Element& element) {
    for (const auto& attribute : element.attrs)
        if (attribute.name == "id") return parse_u32(attribute.value);
    return std::nullopt;
}

std::optional<std::uint32_t> local_id(const xml::Element& element) {
    auto id = element.attr("id");
    return id ? parse_u32(*id) : std::nullopt;
}

std::vector<std::uint32_t> list_ids(const xml::Element& list) {
    std::vector<std::uint32_t> ids;
    for (const xml::Element& child : list.elements())
        if (auto id = local_id(child)) ids.push_back(*id);
    return ids;
}

// Keeps every section's slide list in step with the slide order; true when a
// list was rewritten.
bool update_sections(xml::Element& root, const std::vector<std::pair<std::uint32_t, bool>>& order) {
    xml::Element* sections = root.find("sectionLst");
    if (sections == nullptr) return false;
    std::vector<xml::Element*> lists;
    for (xml::Element& section : sections->elements_mut())
        if (section.is("section"))
            if (xml::Element* list = section.child("sldIdLst")) lists.push_back(list);
    if (lists.empty()) return false;
    // Maps each slide id to the section list that holds it; if two lists name the same id, the
    // later one wins.
    std::map<std::uint32_t, std::size_t> position_of;
    for (std::size_t i = 0; i < lists.size(); ++i)
        for (std::uint32_t id : list_ids(*lists[i])) position_of[id] = i;
    std::vector<std::vector<std::uint32_t>> assigned(lists.size());
    std::size_t current = 0;
    for (const auto& [id, added] : order) {
        // The section index only moves forward, so the lists joined together always equal the
        // slide order. With sections {1, 2} and {3} and the order 1, 3, 2, slide 2 ends up in the
        // second section. Added slides, and ids found in no list, join the section of the slide
        // before them.
        if (!added)
            if (auto found = position_of.find(id); found != position_of.end()) current = std::max(current, found->second);
        assigned[current].push_back(id);
    }
    bool rewritten = false;
    for (std::size_t i = 0; i < lists.size(); ++i) {
        xml::Element& list = *lists[i];
        if (list_ids(list) == assigned[i]) continue;
        // New entries reuse the element name of the list's first child, read before the list is
        // cleared; an empty list falls back to its own prefix.
        std::string name = qualified(prefix_of(list.name), "sldId");
        for (const xml::Element& child : list.elements()) {
            name = child.name;
            break;
        }
        list.children.clear();
        for (std::uint32_t id : assigned[i]) list.push(xml::Element(name).with_attr("id", std::to_string(id)));
        rewritten = true;
    }
    return rewritten;
}

} // namespace

bool Presentation::has_changes() const {
    if (changed) return true;
    // Notes have their own flag, so an edit to the notes alone counts as well.
    return std::ranges::any_of(slides, [](const SlideEntry& s) { return s.changed || (s.notes && s.notes->changed); });
}

std::string Presentation::ensure_r_prefix() {
    // A prefix already bound on the root is reused whatever its name; "r" is bound only when there
    // is none.
    if (auto prefix = r_prefix(root.attrs)) return *prefix;
    xml::ensure_namespace(root, "r", opc::in_terms(transitional_r, conformance()));
    return "r";
}

// The slides are only read here: copying the whole presentation would hold
// every slide tree twice while the written package is read back.
Result<std::pair<std::string, Presentation>> Presentation::written() const {
    xml::Element main = root;
    const std::string p(prefix_of(main.name));
    const auto bound = r_prefix(main.attrs);
    if (!bound) xml::ensure_namespace(main, "r", opc::in_terms(transitional_r, conformance()));
    const std::string r = bound.value_or(std::string("r"));

    std::map<std::uint32_t, xml::Element> old;
    if (const xml::Element* list = main.child("sldIdLst"))
        for (const xml::Element& child : list->elements())
            if (auto id = plain_id(child)) old.insert_or_assign(*id, child);
    std::vector<xml::Element> listed;
    for (const SlideEntry& entry : slides) {
        auto found = old.find(entry.id);
        // An entry whose id and relationship both still match is kept whole, along with any
        // further attributes or children. Otherwise a bare entry is built.
        if (found != old.end() && r_id(found->second) == entry.relationship_id) {
            listed.push_back(found->second);
            continue;
        }
        listed.push_back(xml::Element(qualified(p, "sldId"))
                             .with_attr("id", std::to_string(entry.id))
                             .with_attr(qualified(r, "id"), entry.relationship_id));
    }
    if (!slides.empty()) {
        xml::Element& list = ensure_ordered_child(main, p, "sldIdLst");
        list.children.clear();
        for (auto& element : listed) list.push(std::move(element));
    } else {
        std::erase_if(main.children, [](const xml::Node& node) {
            return node.element() != nullptr && node.element()->is("sldIdLst");
        });
    }
    // Rebuilding the slide list does not set this flag, so code that adds, removes or reorders
    // slides must set `changed` for the main part to be written.
    bool part_changed = changed;
    std::vector<std::pair<std::uint32_t, bool>> order;
    for (const SlideEntry& entry : slides) order.emplace_back(entry.id, entry.added);
    if (update_sections(main, order)) part_changed = true;

    package::Package pkg = TRY(package.copy());
    opc::ContentTypes types = content_types;
    if (part_changed) pkg.put(main_part, xml::serialize(main));
    for (const SlideEntry& entry : slides) {
        if (entry.changed) pkg.put(entry.part, xml::serialize(entry.root));
        if (entry.relationships.dirty()) entry.relationships.save(pkg);
        if (entry.notes) {
            if (entry.notes->changed) pkg.put(entry.notes->part, xml::serialize(entry.notes->root));
            if (entry.notes->relationships.dirty()) entry.notes->relationships.save(pkg);
        }
    }
    if (relationships.dirty()) relationships.save(pkg);

    // Reachability is worked out on the updated package, so the relationships must be stored
    // before this point. Only parts that were reachable earlier and no longer are get removed;
    // parts that were never reachable stay.
    const auto now = TRY(presentation::reachable(pkg));
    for (const std::string& name : reachable) {
        if (now.contains(name)) continue;
        pkg.remove(name);
        pkg.remove(opc::relationships_path(name));
        types.remove_override(name);
        types.remove_override(opc::relationships_path(name));
    }
    // Saved after the removals above, since these may drop overrides.
    if (types.dirty()) types.save(pkg);

    auto bytes = TRY(std::move(pkg).finish());
    // A zip archive with entries begins with the letters PK.
    if (bytes.size() < 2 || !bytes.starts_with("PK")) return fail(error("not a zip package"));

    auto reopened = TRY(package::Package::open(bytes));
    auto reloaded = TRY(load(std::move(reopened)));
    std::vector<std::string> fresh;
    // Issues already known to this object do not block saving; only ones that the reloaded package
    // newly shows do.
    for (const std::string& issue : reloaded.issues)
        if (!issues.contains(issue)) fresh.push_back(issue);
    if (!fresh.empty())
        return fail(error(fmt::format("refusing to save an inconsistent package: {}", fmt::join(fresh, "; "))));
    // `views` must already reflect the edits, as the reloaded slides are compared with it by
    // count, order and signature.
    const bool same = views.size() == reloaded.views.size() &&
                      std::ranges::equal(views, reloaded.views, [](const Slide& a, const Slide& b) {
                          return slide_signature(a) == slide_signature(b);
                      });
    if (!same) return fail(error("saved slides do not match the edited slides"));
    return std::pair{std::move(bytes), std::move(reloaded)};
}

Result<std::string> Presentation::to_bytes() const { return TRY(written()).first; }

// The presentation read back from the written bytes is what opening the saved
// file gives, so it takes this one's place without a second read.
Result<void> Presentation::save(const std::filesystem::path& path) {
    // A failure here returns before the file is touched, and a failed write returns before this
    // object is replaced, so the edits stay in memory either way.
    auto [bytes, reloaded] = TRY(written());
    TRY(disk::replace_file(path, std::as_bytes(std::span(bytes.data(), bytes.size()))));
    *this = std::move(reloaded);
    return {};
}

} // namespace core::document::presentation
