// Slide order, deletion and duplication, and the step every new slide takes.
#include <algorithm>
#include <array>

#include <fmt/format.h>

#include "core/package/package_helpers.hpp"
#include "core/package/part_names.hpp"
#include "core/package/xml.hpp"
#include "core/presentation/edit.hpp"
#include "core/presentation/presentation.hpp"

namespace core::document::presentation {

namespace {

// Keeps the list of slides, their views and the package's parts in step while slides are added,
// moved, deleted or copied. New slides enter through "insert_entry", which gives them an id and a
// relationship. Deleting removes the slide and its notes, then the links to them, first in the
// slides held in memory and then in the remaining parts of the package. Duplicating copies the
// parts a slide owns, shares the rest, and undoes its additions to the package if a copy fails.
// Entries and views are matched by index, so both lists change together.
constexpr std::string_view slide_type = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/slide";
constexpr std::string_view notes_type =
    "application/vnd.openxmlformats-officedocument.presentationml.notesSlide+xml";
// Slide ids below 256 are not valid in the format, and neither are those above the next constant.
constexpr std::uint32_t first_slide_id = 256;
constexpr std::uint32_t last_slide_id = 2147483647;

// Relationship kinds whose target the copy of a slide shares with its source. Targets of other
// kinds are duplicated with the slide.
constexpr std::array<std::string_view, 9> shared_kinds = {"slideLayout", "slideMaster", "notesMaster",
                                                          "image",       "video",       "audio",
                                                          "media",       "slide",       "hyperlink"};

// Compares the full attribute name, because a "sldId" also carries a prefixed "id" that holds a
// relationship id and not a number.
std::optional<std::uint32_t> plain_id(const xml::Element& element) {
    for (const auto& attribute : element.attrs)
        if (attribute.name == "id") return parse_u32(attribute.value);
    return std::nullopt;
}

// Ids of the relationships that lead to `part`.
std::vector<std::string> ids_to(const opc::Relationships& rels, std::string_view part) {
    std::vector<std::string> ids;
    for (const auto& target : rels.internal_targets())
        if (target.part == part) ids.push_back(target.id);
    return ids;
}

// Removes the links to `part` from one in-memory source; true when any was.
bool unlink(opc::Relationships& rels, xml::Element& root, std::string_view part) {
    bool changed = false;
    for (const std::string& id : ids_to(rels, part)) {
        rels.remove(id);
        remove_references(root, id);
        changed = true;
    }
    return changed;
}

// Drops the extension and trailing digits before asking for a free name, so "chart12.xml" leads to
// another "chart" name rather than one that starts with "chart12".
std::string copy_name(const package::Package& package, std::string_view target) {
    const std::string extension = package::extension_of(target);
    std::string_view stem = target;
    if (!extension.empty() && stem.ends_with("." + extension)) stem.remove_suffix(extension.size() + 1);
    while (!stem.empty() && stem.back() >= '0' && stem.back() <= '9') stem.remove_suffix(1);
    return package.unique_name(stem, extension);
}

} // namespace

Result<std::uint32_t> Presentation::next_slide_id() const {
    std::set<std::uint32_t> used;
    if (const xml::Element* list = root.child("sldIdLst"))
        for (const xml::Element& child : list->elements())
            if (auto id = plain_id(child)) used.insert(*id);
    // Ids come from both the stored list and the entries in memory, since a slide inserted in this
    // session may be in the entries alone.
    for (const SlideEntry& entry : slides) used.insert(entry.id);
    if (used.empty()) return first_slide_id;
    const std::uint32_t largest = *used.rbegin();
    // With 10 as the largest id the result is 256, and with 300 it is 301.
    if (largest < last_slide_id) return std::max(largest + 1, first_slide_id);
    // Past the largest id there is no valid one left: take the first gap.
    std::uint32_t candidate = first_slide_id;
    // Ids in use are sorted, so the walk stops at the first one that does not match the candidate.
    // With 256, 257 and 2147483647 in use it returns 258.
    for (auto it = used.lower_bound(first_slide_id); it != used.end() && *it == candidate; ++it) ++candidate;
    if (candidate > last_slide_id) return fail(error("no free slide id"));
    return candidate;
}

Result<void> Presentation::insert_entry(std::size_t index, std::string part, xml::Element slide_root,
                                        opc::Relationships slide_relationships, std::optional<Notes> notes) {
    // The id comes first because it is the step that can fail, and nothing has been added yet.
    const std::uint32_t id = TRY(next_slide_id());
    std::string relationship_id = relationships.add_part(slide_type, part);
    const auto at = static_cast<std::ptrdiff_t>(std::min(index, slides.size()));
    slides.insert(slides.begin() + at, SlideEntry{std::move(relationship_id), std::move(part), std::move(slide_root),
                                                  std::move(slide_relationships), std::move(notes), id, true, true});
    // The view is built from the entry at this index, so the entry has to be in place first.
    views.insert(views.begin() + at, view(static_cast<std::size_t>(at)));
    changed = true;
    return {};
}

// "to" is the index the slide has afterwards. Moving 0 to 2 in A, B, C, D gives B, C, A, D,
// because the erase shifts the others before the insert.
Result<void> Presentation::move_slide(std::size_t from, std::size_t to) {
    if (from >= slides.size()) return fail(error(fmt::format("no slide {}", from)));
    if (to >= slides.size()) return fail(error(fmt::format("no slide {}", to)));
    if (from == to) return {};
    const auto move = [&](auto& list) {
        auto item = std::move(list[from]);
        list.erase(list.begin() + static_cast<std::ptrdiff_t>(from));
        list.insert(list.begin() + static_cast<std::ptrdiff_t>(to), std::move(item));
    };
    move(slides);
    move(views);
    changed = true;
    return {};
}

Result<void> Presentation::delete_slide(std::size_t index) {
    if (index >= slides.size()) return fail(error(fmt::format("no slide {}", index)));
    // Taken out whole, since its part names and relationship id are needed after the erase.
    SlideEntry gone = std::move(slides[index]);
    slides.erase(slides.begin() + static_cast<std::ptrdiff_t>(index));
    views.erase(views.begin() + static_cast<std::ptrdiff_t>(index));
    relationships.remove(gone.relationship_id);
    remove_references(root, gone.relationship_id);
    std::vector<std::string> removed{gone.part};
    if (gone.notes) removed.push_back(gone.notes->part);
    for (const std::string& part : removed) {
        package.remove(part);
        package.remove(opc::relationships_path(part));
        content_types.remove_override(part);
        // Some writers give relationships parts an override of their own.
        content_types.remove_override(opc::relationships_path(part));
    }
    // Other slides and their notes can hold links that jump to the deleted slide. The relationship
    // and the elements naming it have to go together.
    for (SlideEntry& entry : slides) {
        if (unlink(entry.relationships, entry.root, gone.part)) entry.changed = true;
        if (entry.notes && unlink(entry.notes->relationships, entry.notes->root, gone.part)) entry.notes->changed = true;
    }
    TRY(unlink_elsewhere(removed));
    changed = true;
    return {};
}

Result<void> Presentation::unlink_elsewhere(const std::vector<std::string>& removed) {
    // Parts the model holds in memory are cleaned above and written at save;
    // any other part linking to a deleted one (view properties, tags, custom
    // XML) would leave a dangling relationship that refuses the next save.
    std::set<std::string, std::less<>> held{opc::relationships_path(main_part)};
    for (const SlideEntry& entry : slides) {
        held.insert(entry.relationships.path());
        if (entry.notes) held.insert(entry.notes->relationships.path());
    }
    // Each relationships part is judged by its targets, whatever kind of part owns it.
    for (const std::string& name : package.names()) {
        if (!name.ends_with(".rels") || held.contains(name)) continue;
        auto source = opc::source_of_relationships(name);
        if (!source || !package.contains(name)) continue;
        auto loaded = opc::Relationships::load(package, *source);
        if (!loaded) continue; // an unreadable part was an issue before the delete
        std::vector<std::string> ids;
        for (const std::string& part : removed)
            for (std::string& id : ids_to(*loaded, part)) ids.push_back(std::move(id));
        if (ids.empty()) continue;
        for (const std::string& id : ids) loaded->remove(id);
        // Saved before the source is read, so the dangling relationships are gone even when the
        // source is not readable XML.
        loaded->save(package);
        auto source_root = read_xml(package, *source);
        if (!source_root || !*source_root) continue;
        bool edited = false;
        // The call stands before "edited" on purpose: the other way round, the first hit would
        // short-circuit and leave later ids in place.
        for (const std::string& id : ids) edited = remove_references(**source_root, id) || edited;
        if (edited) package.put(*source, xml::serialize(**source_root));
    }
    return {};
}

Result<opc::Relationships> Presentation::copy_relationships(const opc::Relationships& source, std::string_view new_part,
                                                            std::map<std::string, std::string, std::less<>>& renames) {
    opc::Relationships result = new_relationships(new_part);
    // The entries are taken over with their ids, so the copied markup can keep naming them without
    // being rewritten.
    result.root_mut() = source.root();
    std::vector<std::string> comments;
    for (const xml::Element& entry : result.root().elements())
        if (opc::kind_of(entry.attr("Type").value_or("")) == "comments")
            if (auto id = entry.attr("Id")) comments.emplace_back(*id);
    // Comment parts are neither copied nor shared, so the new slide starts without them.
    for (const std::string& id : comments) result.remove(id);

    for (const auto& target : result.internal_targets()) {
        // Must come before the test for shared kinds: a link from the notes back to their slide is
        // of kind "slide", yet has to lead to the copy.
        if (auto renamed = renames.find(target.part); renamed != renames.end()) {
            result.retarget(target.id, renamed->second);
            continue;
        }
        if (std::ranges::find(shared_kinds, opc::kind_of(target.type)) != shared_kinds.end()) continue;
        auto bytes = TRY(package.read(target.part));
        if (!bytes) continue;
        const std::string name = copy_name(package, target.part);
        package.put(name, std::move(*bytes));
        // A part typed by its extension alone needs no entry, as the copy keeps that extension.
        if (auto type = content_types.override_type(target.part)) content_types.ensure_override(name, *type);
        // Recorded before the recursion, so parts that refer to each other end the descent, and a
        // part reached twice is copied once.
        renames.insert_or_assign(target.part, name);
        if (package.contains(opc::relationships_path(target.part))) {
            auto inner = TRY(opc::Relationships::load(package, target.part));
            auto copied = TRY(copy_relationships(inner, name, renames));
            copied.save(package);
        }
        result.retarget(target.id, name);
    }
    return result;
}

Result<std::size_t> Presentation::duplicate_slide(std::size_t index) {
    if (index >= slides.size()) return fail(error(fmt::format("no slide {}", index)));
    // Asked only for its failure: without a free id nothing should be copied.
    TRY(next_slide_id());
    const SlideEntry source = slides[index];
    // A failed copy takes back what it put, so no orphan parts remain.
    const opc::ContentTypes types_before = content_types;
    // Parts are added at any depth of the recursion, so the undo compares names instead of
    // tracking each one.
    const std::vector<std::string> names_before = package.names();
    auto copied = duplicate_entry(source);
    if (!copied) {
        const std::set<std::string, std::less<>> before(names_before.begin(), names_before.end());
        for (const std::string& name : package.names())
            if (!before.contains(name)) package.remove(name);
        content_types = types_before;
        return fail(copied.error());
    }
    TRY(insert_entry(index + 1, std::move(copied->part), std::move(copied->root), std::move(copied->relationships),
                     std::move(copied->notes)));
    return index + 1;
}

// Leaves the slide id and relationship id unset; "insert_entry" assigns them. The caller cleans up
// after a failure.
Result<SlideEntry> Presentation::duplicate_entry(const SlideEntry& source) {
    SlideEntry copy;
    copy.part = package.unique_name("ppt/slides/slide", "xml");
    package.put(copy.part, xml::serialize(source.root));
    auto type = content_types.override_type(source.part);
    if (!type) type = content_types.default_type(package::extension_of(source.part));
    if (type) content_types.ensure_override(copy.part, *type);
    // Starting with the slide itself makes links to the source slide, from its notes or its own
    // shapes, lead to the copy.
    std::map<std::string, std::string, std::less<>> renames{{source.part, copy.part}};
    if (source.notes) {
        std::string part = package.unique_name("ppt/notesSlides/notesSlide", "xml");
        package.put(part, xml::serialize(source.notes->root));
        content_types.ensure_override(part, notes_type);
        // The notes go first so that the slide's own relationships find them here; otherwise the
        // notes part would be copied a second time.
        renames.insert_or_assign(source.notes->part, part);
        auto rels = TRY(copy_relationships(source.notes->relationships, part, renames));
        copy.notes = Notes{std::move(part), source.notes->root, std::move(rels), true};
    }
    copy.relationships = TRY(copy_relationships(source.relationships, copy.part, renames));
    copy.root = source.root;
    return copy;
}

} // namespace core::document::presentation
