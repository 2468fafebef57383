// New presentations from the built-in template parts, and new slides from a
// layout's content placeholders.
#include <algorithm>
#include <array>

#include <fmt/format.h>

#include "core/package/xml.hpp"
#include "core/presentation/edit.hpp"
#include "core/presentation/presentation.hpp"
#include "core/presentation/template_parts.hpp"

namespace core::document::presentation {

namespace {

// Both constants are in the transitional vocabulary; new_relationships gives the relationship set
// the package's conformance before the layout link is added to it.
constexpr std::string_view layout_type =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/slideLayout";
constexpr std::string_view slide_content_type =
    "application/vnd.openxmlformats-officedocument.presentationml.slide+xml";

// The empty paragraph of a new placeholder, with the layout's own
// paragraph and character properties of its first paragraph, so the slide
// shows its text where and as the layout does (a centred title stays
// centred) in this program and in others that take them from the slide.
xml::Element first_paragraph(const xml::Element& layout_shape) {
    // Every early return below yields this bare paragraph, which is still valid content for a text
    // body.
    xml::Element paragraph("a:p");
    const xml::Element* body = layout_shape.child("txBody");
    const xml::Element* first = body == nullptr ? nullptr : body->child("p");
    // The new slide is built with literal "a:" names, so properties are taken over only from a
    // layout that uses the same prefix. Under another prefix the copied elements would be bound to
    // nothing in the slide, and the paragraph stays bare instead.
    if (first == nullptr || first->name != "a:p") return paragraph;
    if (const xml::Element* ppr = first->child("pPr"); ppr != nullptr && ppr->name == "a:pPr") paragraph.push(xml::Node{*ppr});
    // The end-of-paragraph properties win; only without them does the first run's rPr stand in,
    // since a layout with prompt text often keeps its formatting there.
    const xml::Element* run_props = first->child("endParaRPr");
    if (run_props == nullptr)
        if (const xml::Element* run = first->child("r")) run_props = run->child("rPr");
    // A language alone says nothing of how the text looks.
    const bool looks = run_props != nullptr && (!run_props->elements().empty() ||
                                                std::ranges::any_of(run_props->attrs, [](const xml::Attribute& a) {
                                                    // An rPr with just lang="en-US" and no child
                                                    // elements is dropped, while one that also has
                                                    // sz="4400", or holds a fill element, is kept.
                                                    return a.name != "lang" && a.name != "altLang";
                                                }));
    if (looks && run_props->name.starts_with("a:")) {
        // Copied because the layout is read only, then renamed: an rPr belongs inside a run, and
        // this paragraph has none. Pushed after pPr, as the schema wants endParaRPr last.
        xml::Element end = *run_props;
        end.name = "a:endParaRPr";
        paragraph.push(xml::Node{std::move(end)});
    }
    return paragraph;
}

// The spPr is left empty on purpose: with no xfrm of its own the shape takes position and size
// from the layout placeholder that its type and idx point to. Only the four listed attributes are
// carried over, so a hasCustomPrompt flag stays behind in the layout.
xml::Element placeholder_shape(const xml::Element& layout_shape, const xml::Element& ph, std::uint32_t id,
                               std::string_view name) {
    xml::Element copied("p:ph");
    for (std::string_view attribute : {"type", "orient", "sz", "idx"})
        if (auto value = ph.attr(attribute)) copied.set_attr(attribute, *value);
    return xml::Element("p:sp")
        .with_child(xml::Element("p:nvSpPr")
                        .with_child(xml::Element("p:cNvPr").with_attr("id", std::to_string(id)).with_attr("name", name))
                        .with_child(xml::Element("p:cNvSpPr").with_child(xml::Element("a:spLocks").with_attr("noGrp", "1")))
                        .with_child(xml::Element("p:nvPr").with_child(std::move(copied))))
        .with_child(xml::Element("p:spPr"))
        .with_child(xml::Element("p:txBody")
                        .with_child(xml::Element("a:bodyPr"))
                        .with_child(xml::Element("a:lstStyle"))
                        .with_child(first_paragraph(layout_shape)));
}

// The layout's own content placeholders, as empty shapes of a new slide.
void copy_placeholders(const xml::Element& layout_root, xml::Element& tree) {
    const xml::Element* layout_tree = shape_tree(layout_root);
    if (layout_tree == nullptr) return;
    // The tree is scanned for a free id once, and id++ runs only for shapes that are pushed.
    // Starting at 2, three copied placeholders get 2, 3 and 4, however many shapes between them
    // are skipped.
    std::uint32_t id = next_shape_id(tree);
    // Looks at the direct children alone, so placeholders inside a group are not copied.
    for (const xml::Element& shape : layout_tree->elements()) {
        if (!shape.is("sp")) continue;
        const xml::Element* ph = placeholder_of(shape);
        if (ph == nullptr) continue;
        // A placeholder without a type attribute reads as "" here and is copied like other
        // content.
        const std::string_view type = ph->attr("type").value_or("");
        if (type == "sldNum" || type == "ftr" || type == "dt") continue;
        // Uses find, not child, because cNvPr sits one level down, inside nvSpPr.
        const xml::Element* c_nv_pr = shape.find("cNvPr");
        const std::string_view name = c_nv_pr == nullptr ? "" : c_nv_pr->attr("name").value_or("");
        tree.push(placeholder_shape(shape, *ph, id++, name));
    }
}

} // namespace

std::string Presentation::template_markup(std::string_view file) const {
    return opc::markup_in_terms(templates::file(file), conformance());
}

// The conformance is set while the set is still empty, so that it is in place before a caller adds
// its first part.
opc::Relationships Presentation::new_relationships(std::string_view part) const {
    auto rels = opc::Relationships::empty(part);
    rels.set_conformance(conformance());
    return rels;
}

Result<Presentation> Presentation::blank() {
    package::Package package;
    for (const templates::BlankPart& part : templates::blank_parts())
        package.put(part.part, std::string(templates::file(part.file)));
    // Loading comes before add_slide, which picks from the layout_entries of a loaded
    // presentation. Layout 0 is the first of them, and nullopt puts the slide at the front.
    auto presentation = TRY(load(std::move(package)));
    TRY(presentation.add_slide(std::nullopt, 0));
    return presentation;
}

Result<std::size_t> Presentation::add_slide(std::optional<std::size_t> after, std::size_t layout) {
    // Clamped to the slide count: with 3 slides, after 0 gives 1, after 2 gives 3 (append), and
    // after 9 also gives 3.
    const std::size_t index = after ? std::min(*after + 1, slides.size()) : 0;
    if (layout >= layout_entries.size()) return fail(error(fmt::format("no layout {}", layout)));
    // The id itself is dropped, as insert_entry is not handed one. The call is here so that
    // running out of ids fails before the package gains a part.
    TRY(next_slide_id());
    // A copy of the entry, so the steps below do not depend on layout_entries staying as it is.
    const LayoutEntry source = layout_entries[layout];
    auto slide_root = TRY(xml::parse(template_markup("slide.xml")));
    xml::Element* tree = shape_tree(slide_root);
    if (tree == nullptr) return fail(error("slide template has no shape tree"));
    copy_placeholders(source.root, *tree);

    // The name is only free until something is stored under it, so the part is put at once.
    // Serializing and building the relationships must both precede insert_entry, which takes part,
    // slide_root and rels by move.
    std::string part = package.unique_name("ppt/slides/slide", "xml");
    package.put(part, xml::serialize(slide_root));
    content_types.ensure_override(part, slide_content_type);
    auto rels = new_relationships(part);
    rels.add_part(layout_type, source.part);
    TRY(insert_entry(index, std::move(part), std::move(slide_root), std::move(rels), std::nullopt));
    return index;
}

} // namespace core::document::presentation
