// Speaker notes: the text of a slide's notes slide, created with its notes
// master when missing.
#include <fmt/format.h>

#include "core/package/xml.hpp"
#include "core/presentation/edit.hpp"
#include "core/presentation/presentation.hpp"
#include "core/presentation/template_parts.hpp"

namespace core::document::presentation {

namespace {

constexpr std::string_view rel_base = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
constexpr std::string_view type_base = "application/vnd.openxmlformats-officedocument.";

// The kind is simply appended to the base: "notesSlide" gives ".../relationships/notesSlide", and
// content_type("theme+xml") gives "application/vnd.openxmlformats-officedocument.theme+xml".
std::string rel_type(std::string_view kind) { return fmt::format("{}{}", rel_base, kind); }
std::string content_type(std::string_view kind) { return fmt::format("{}{}", type_base, kind); }

// The result points into the tree's own children, so it must be looked up again after a push. The
// type has to be spelled out as "body"; a placeholder without a type does not match.
xml::Element* first_body_placeholder(xml::Element& tree) {
    for (xml::Element& shape : tree.elements_mut()) {
        if (!shape.is("sp")) continue;
        const xml::Element* ph = placeholder_of(shape);
        if (ph != nullptr && ph->attr("type") == "body") return &shape;
    }
    return nullptr;
}

} // namespace

Result<void> Presentation::set_notes(std::size_t slide, std::string_view text) {
    if (slide >= slides.size()) return fail(error(fmt::format("no slide {}", slide)));
    // Compares with the cached view, so setting the text already shown creates no notes slide and
    // marks nothing changed. This relies on the view being rebuilt at the end of each edit.
    if (views[slide].notes == text) return {};
    SlideEntry& entry = slides[slide];
    // Tested before any edit, because the code below dereferences shape_tree of the notes root
    // without a check.
    if (entry.notes && shape_tree(entry.notes->root) == nullptr) return fail(error("notes tree"));
    if (!entry.notes) {
        // An existing notes master is shared; a new one is made only when the presentation links
        // to none.
        std::optional<std::string> master = relationships.by_kind("notesMaster");
        if (!master) master = add_notes_master();
        std::string part = package.unique_name("ppt/notesSlides/notesSlide", "xml");
        xml::Element notes_root = TRY(xml::parse(template_markup("notesSlide.xml")));
        package.put(part, xml::serialize(notes_root));
        content_types.ensure_override(part, content_type("presentationml.notesSlide+xml"));
        auto notes_rels = new_relationships(part);
        // The slide and its notes refer to each other, so a link is added on both sides, besides
        // the one to the master. All three need part and must come before it is moved into Notes.
        notes_rels.add_part(rel_type("notesMaster"), *master);
        notes_rels.add_part(rel_type("slide"), entry.part);
        entry.relationships.add_part(rel_type("notesSlide"), part);
        entry.notes = Notes{std::move(part), std::move(notes_root), std::move(notes_rels), true};
    }
    Notes& notes = *entry.notes;
    xml::Element* shape = first_body_placeholder(*shape_tree(notes.root));
    if (shape == nullptr || shape->child("txBody") == nullptr) {
        // The template's shapes and a new text body are named "p:" and "a:".
        xml::ensure_namespace(notes.root, "p", opc::in_terms("http://schemas.openxmlformats.org/presentationml/2006/main", conformance()));
        xml::ensure_namespace(notes.root, "a", opc::in_terms("http://schemas.openxmlformats.org/drawingml/2006/main", conformance()));
    }
    // Tree and shape are fetched afresh, as the root may have been edited since the first lookup.
    xml::Element& tree = *shape_tree(notes.root);
    shape = first_body_placeholder(tree);
    if (shape == nullptr) {
        // Only a notes slide with no body placeholder at all gets the
        // template's; one whose placeholder lacks a text body gets a body.
        xml::Element notes_template = TRY(xml::parse(template_markup("notesSlide.xml")));
        // Relies on the built-in template having a shape tree with a body placeholder. A notes
        // slide made above comes from the same template, so this branch serves notes that were
        // there before.
        xml::Element copy = *first_body_placeholder(*shape_tree(notes_template));
        // The template's id could already be taken in this tree, so the copy gets a free one
        // before it joins.
        set_shape_id(copy, next_shape_id(tree));
        tree.push(std::move(copy));
        shape = first_body_placeholder(tree);
    }
    // The flag is only ever raised here: a notes slide created above keeps its true even if the
    // text edit reports no change.
    if (set_body_text(ensure_text_body(*shape), text)) notes.changed = true;
    views[slide] = view(slide);
    return {};
}

std::string Presentation::add_notes_master() {
    // The theme is stored first because the master's relationships have to name it.
    const std::string theme = package.unique_name("ppt/theme/theme", "xml");
    package.put(theme, template_markup("theme.xml"));
    content_types.ensure_override(theme, content_type("theme+xml"));
    const std::string master = package.unique_name("ppt/notesMasters/notesMaster", "xml");
    package.put(master, template_markup("notesMaster1.xml"));
    content_types.ensure_override(master, content_type("presentationml.notesMaster+xml"));
    auto master_rels = new_relationships(master);
    master_rels.add_part(rel_type("theme"), theme);
    // Saved into the package right away, since master_rels is local and nothing else keeps it.
    master_rels.save(package);

    const std::string id = relationships.add_part(rel_type("notesMaster"), master);
    // Uses the prefix the presentation's root already has ("p" for "p:presentation"), kept as a
    // string of its own while root is edited below.
    const std::string p(prefix_of(root.name));
    const std::string r = ensure_r_prefix();
    xml::Element& list = ensure_ordered_child(root, p, "notesMasterIdLst");
    // Reached only when no notesMaster relationship existed, so entries already listed had none
    // behind them. The list ends with exactly one, carrying the id just made.
    list.children.clear();
    list.push(xml::Element(qualified(p, "notesMasterId")).with_attr(qualified(r, "id"), id));
    changed = true;
    return master;
}

} // namespace core::document::presentation
