// The stories outside the body: footnotes, header and footer parts and the
// final section properties.
#include <algorithm>

#include <fmt/format.h>

#include "core/docx/markup.hpp"
#include "core/docx/property_readers.hpp"
#include "core/docx/writer.hpp"
#include "core/package/native_helpers.hpp"
#include "core/package/part_names.hpp"
#include "core/package/xml.hpp"

namespace core::document::docx {
namespace {

// The relationship and namespace URIs here are the transitional spellings of the format, so
// wherever a package may be strict the conformance has to be passed on separately.
constexpr std::string_view header_type = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/header";
constexpr std::string_view footer_type = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/footer";
constexpr std::string_view header_content = "application/vnd.openxmlformats-officedocument.wordprocessingml.header+xml";
constexpr std::string_view footer_content = "application/vnd.openxmlformats-officedocument.wordprocessingml.footer+xml";
constexpr std::string_view relationships_uri = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
constexpr std::string_view drawing_uri = "http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing";
constexpr std::string_view settings_type = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/settings";
constexpr std::string_view settings_content = "application/vnd.openxmlformats-officedocument.wordprocessingml.settings+xml";
// The settings that follow evenAndOddHeaders in the schema's sequence, as far
// as writers put them: it goes before the first of these.
constexpr std::string_view after_even_setting[] = {
    "bookFoldRevPrinting", "bookFoldPrinting", "bookFoldPrintingSheets", "drawingGridHorizontalSpacing",
    "drawingGridVerticalSpacing", "displayHorizontalDrawingGridEvery", "displayVerticalDrawingGridEvery",
    "doNotUseMarginsForDrawingGridOrigin", "drawingGridHorizontalOrigin", "drawingGridVerticalOrigin", "doNotShadeFormData",
    "noPunctuationKerning", "characterSpacingControl", "printTwoOnOne", "strictFirstAndLastChars", "noLineBreaksAfter",
    "noLineBreaksBefore", "savePreviewPicture", "doNotValidateAgainstSchema", "saveInvalidXml", "ignoreMixedContent",
    "alwaysShowPlaceholderText", "doNotDemarcateInvalidXml", "saveXmlDataOnly", "useXSLTWhenSaving", "saveThroughXslt",
    "showXMLTags", "alwaysMergeEmptyNamespace", "updateFields", "hdrShapeDefaults", "footnotePr", "endnotePr", "compat",
    "docVars", "rsids", "mathPr", "attachedSchema", "themeFontLang", "clrSchemeMapping", "doNotIncludeSubdocsInStats",
    "doNotAutoCompressPictures", "forceUpgrade", "captions", "readModeInkLockDown", "smartTagType", "schemaLibrary",
    "shapeDefaults", "doNotEmbedSmartTags", "decimalSymbol", "listSeparator"};

// A comment's marks in a header or footer: office suites refuse a whole
// file with one there, so the band is written without them (the losses name
// the comments).
bool comment_mark(const Run& run) {
    // Two shapes of mark are caught: a run that has a comment and whose whole text is atom_text,
    // and a native mark recognised below by its markup. A run of ordinary commented text matches
    // neither and stays.
    if (run.comment && run.text == atom_text)
        return true;
    if (!run.is_mark())
        return false;
    // The stored markup is only searched for substrings, not parsed. The names cover both
    // WordprocessingML elements and RTF control words, since a run may have come from either
    // format. The pointer is followed only after is_mark has said yes.
    std::string_view xml = run.native->xml;
    for (std::string_view name : {"commentRangeStart", "commentRangeEnd", "annotation-end", "\\atrfstart", "\\atrfend"})
        if (xml.find(name) != std::string_view::npos)
            return true;
    return false;
}

// Works on its own copy, so the document's paragraphs keep their comments. Marks are erased before
// the comments are reset because comment_mark reads run.comment; the other way round, the
// atom_text marks would no longer be recognised.
std::vector<Paragraph> without_comments(std::vector<Paragraph> paragraphs) {
    for (auto& paragraph : paragraphs) {
        std::erase_if(paragraph.runs, comment_mark);
        for (auto& run : paragraph.runs)
            run.comment.reset();
    }
    return paragraphs;
}

} // namespace

// Each line of the comment's text becomes a paragraph. "a\n\nb" gives three, the middle one
// without a run, and an empty text still gives one empty paragraph, so the element is never
// without a block.
xml::Element comment_element(const Comment& comment, std::string_view id) {
    auto element = wel("comment").with_attr("w:id", id).with_attr("w:author", comment.author);
    if (comment.date)
        element.set_attr("w:date", *comment.date);
    std::string_view rest = comment.text;
    while (true) {
        auto end = rest.find('\n');
        auto line = rest.substr(0, end);
        auto p = wel("p");
        if (!line.empty())
            p.push(text_run(line, std::nullopt, "t"));
        element.push(std::move(p));
        if (end == std::string_view::npos)
            break;
        // Steps over the newline itself. After "a\n" the rest is empty, and one more pass adds an
        // empty paragraph before the loop ends.
        rest.remove_prefix(end + 1);
    }
    return element;
}

// Switches the writer from the body to another part and must be paired with leave(). Relationships
// load first, so a failure returns with the writer's state untouched. There is one set of outer
// members, not a stack: a second enter() before leave() would overwrite the body's saved media and
// revision ids.
Result<void> Writer::enter(std::string_view part) {
    auto rels = TRY(opc::Relationships::load(m_package, part));
    rels.set_conformance(m_parts.conformance);
    // From here until leave() resets it, m_part_rels holds the relationships of the part being
    // written, while media and revision ids start empty so that entries made for the body are not
    // reused in it.
    m_part_rels = std::move(rels);
    m_outer_media = std::move(m_media);
    m_media.clear();
    m_outer_revision_ids = std::move(m_revision_ids);
    m_revision_ids.clear();
    end_list();
    return {};
}

// Undoes enter(): the part's relationships are stored only if something changed them, and this
// must happen before the reset discards them. The body's media and revision ids then come back,
// and what the part collected is dropped.
void Writer::leave() {
    if (m_part_rels && m_part_rels->dirty())
        m_package.put(m_part_rels->path(), serialize(m_part_rels->root()));
    m_part_rels.reset();
    m_media = std::move(m_outer_media);
    m_outer_media.clear();
    m_revision_ids = std::move(m_outer_revision_ids);
    m_outer_revision_ids.clear();
    end_list();
}

// An index beyond m_note_ids yields an empty id rather than an out-of-range read.
Result<xml::Element> Writer::note(const Note& note, std::size_t index) {
    return note_element("footnote", note.paragraphs, index < m_note_ids.size() ? m_note_ids[index] : std::string(),
                        usable(note.native));
}

Result<xml::Element> Writer::endnote(const Endnote& endnote, std::string_view id) {
    return note_element("endnote", endnote.paragraphs, id, std::nullopt);
}

// Builds a footnote or endnote from the paragraphs given. Of the stored element only the name, the
// attributes and the first direct r child, used as the mark, are carried over; its other children
// are not, because the body is written anew.
Result<xml::Element> Writer::note_element(std::string_view kind, const std::vector<Paragraph>& body, std::string_view id,
                                          std::optional<xml::Element> stored) {
    auto element = wel(kind);
    std::optional<xml::Element> mark;
    if (stored) {
        element.name = stored->name;
        element.attrs = stored->attrs;
        if (auto* run = stored->child("r"))
            mark = *run;
    }
    // The stored id gives way to the one passed in, which is what the references in the body have
    // to match.
    remove_attrs(element.attrs, {"id"});
    element.set_attr("w:id", id);
    if (!mark) {
        auto rpr = wel("rPr").with_child(wel("rStyle").with_attr("w:val", m_parts.styles.ensure({Preset::Kind::FootnoteReference, 0})));
        // The kind names the mark's element: "footnote" gives footnoteRef and "endnote" gives
        // endnoteRef.
        mark = run_with(std::move(rpr), {wel(std::string(kind) + "Ref")});
    }
    auto paragraphs = TRY(paragraph_elements(body));
    // The mark opens the first paragraph, after its properties.
    if (auto first = std::ranges::find_if(paragraphs, [](const xml::Element& e) { return e.is("p"); }); first != paragraphs.end()) {
        // Finds the first child that is not pPr. A paragraph without properties takes the mark at
        // its very start, one with nothing but properties takes it at the end. Putting it before
        // pPr would break the schema, which wants the properties first.
        auto at = std::ranges::find_if(first->children, [](const xml::Node& node) {
            return !node.element() || !node.element()->is("pPr");
        });
        first->children.insert(at, xml::Node(std::move(*mark)));
    }
    element.extend_elements(std::move(paragraphs));
    return element;
}

void ensure_word_namespaces(xml::Element& root, opc::Conformance conformance) {
    xml::ensure_namespace(root, "w", word_namespace);
    xml::ensure_namespace(root, "r", relationships_uri);
    xml::ensure_namespace(root, "wp", drawing_uri);
    // Runs last so that the declarations made above are already on the root when the conformance
    // is applied.
    opc::declare_in_terms(root, conformance);
}

// Writes a header or footer part whole. The root's attributes survive, its old children are
// replaced by the new paragraphs.
Result<void> Writer::write_part(std::string_view part, xml::Element root, const std::vector<Paragraph>& paragraphs) {
    TRY(enter(part));
    // The result is kept unchecked until leave() has run. A TRY here would return early on failure
    // and leave the writer holding the part's relationships, media and revision ids instead of the
    // body's.
    auto written = paragraph_elements(without_comments(paragraphs));
    leave();
    if (!written)
        return fail(written.error());
    root.children.clear();
    // A band holds at least a paragraph.
    if (written->empty())
        written->push_back(wel("p"));
    root.extend_elements(std::move(*written));
    ensure_word_namespaces(root, m_parts.conformance);
    m_package.put(part, serialize(root));
    return {};
}

// Adds what serialize_into reports to m_dropped, so the total runs on across the parts. Markup
// serialized by another route would be missing from it.
std::string Writer::serialize(const xml::Element& root) {
    std::string out;
    m_dropped += xml::serialize_into(root, out);
    return out;
}

// Brings one header or footer of one type in line with the model: leave it alone, rewrite the part
// it refers to, or attach a new part. Sections must come in document order, as m_inherited_bands
// carries what the previous ones show. When before is given, before_images must be too, since it
// is dereferenced.
Result<void> Writer::band(xml::Element& properties, Band band, std::string_view type, const std::vector<Paragraph>& paragraphs,
                          const std::vector<Paragraph>* before, const std::vector<Image>* before_images) {
    bool header = band == Band::Header;
    std::string_view reference = header ? "headerReference" : "footerReference";
    auto is_reference = [&](const xml::Element& e) { return e.is(reference) && reference_kind(e) == type; };
    std::optional<std::string> target;
    for (const auto& child : properties.elements()) {
        if (!is_reference(child))
            continue;
        // Only the first matching reference counts. One without an id leaves target empty, and the
        // band is then treated as having no part.
        if (auto id = child.attr("id"))
            target = m_parts.rels.target(*id);
        break;
    }
    const std::string inherited_key = fmt::format("{}/{}", reference, type);
    // Read before the set is updated for this section. Say the first section has a default header
    // and the next two, both new, have none: the second finds the key, erases it and gets a blank
    // part of its own; the third no longer finds it, writes nothing and shows the second's blank
    // one.
    const bool inherits = m_inherited_bands.contains(inherited_key);
    // Updated ahead of the early returns below, so that an unchanged band still counts for the
    // sections after it.
    if (paragraphs.empty())
        m_inherited_bands.erase(inherited_key);
    else
        m_inherited_bands.insert(inherited_key);
    // Unchanged bands stay as they were, inherited ones too.
    if (before && same_paragraphs(paragraphs, m_document.images, *before, *before_images))
        return {};
    if (target) {
        // The existing part is rewritten under its own name, so the reference stays valid. If the
        // part cannot be had, a fresh root takes its place. An emptied band also comes this way
        // and ends up as a single empty paragraph.
        auto root = TRY(Parts::optional(m_package, target));
        return write_part(*target, root ? std::move(*root) : part_root(header ? "hdr" : "ftr"), paragraphs);
    }
    // A section without a reference shows the band of the one before it: an
    // empty band after a shown one needs a part of its own.
    if (paragraphs.empty() && !inherits)
        return {};
    // A reference that led to no target is still in the properties; removing it keeps the section
    // from having two of the same kind and type.
    remove_children(properties.children, is_reference);
    auto folder = opc::directory(m_parts.main);
    // The unique name is a path within the package, while attach takes it relative to the main
    // part's folder, hence the conversion on the next line.
    auto name = m_package.unique_name(opc::resolve_target(folder, header ? "header" : "footer"), "xml");
    auto attached = m_parts.attach(opc::relative_to(folder, name), header ? header_type : footer_type,
                                   header ? header_content : footer_content);
    properties.push(wel(reference).with_attr("w:type", type).with_attr("r:id", attached.id));
    return write_part(attached.part, part_root(header ? "hdr" : "ftr"), paragraphs);
}

void Writer::page_setup(xml::Element& properties, const PageSetup& page) const {
    auto& size = child_entry(properties, "pgSz");
    set_twips(size, "w", page.width);
    set_twips(size, "h", page.height);
    // Cleared first so that a page turned from landscape to portrait loses the old value. A page
    // 297 wide and 210 high gets landscape; a square one gets no orient at all.
    remove_attrs(size.attrs, {"orient"});
    if (page.width > page.height)
        size.set_attr("w:orient", "landscape");
    auto& margins = child_entry(properties, "pgMar");
    set_twips(margins, "top", page.margin_top);
    set_twips(margins, "right", page.margin_right);
    set_twips(margins, "bottom", page.margin_bottom);
    set_twips(margins, "left", page.margin_left);
    set_twips(margins, "header", page.header_distance);
    set_twips(margins, "footer", page.footer_distance);
    // The schema requires a gutter, but the model's page has none to give: a value already there
    // is kept, and zero is filled in only where it is missing.
    if (!margins.attr("gutter"))
        margins.set_attr("w:gutter", "0");
}

// Takes the properties by value and returns them updated. A null before means there is nothing to
// compare with, so the page and the bands are written from the model; otherwise images must point
// to the images that go with before.
Result<xml::Element> Writer::section(xml::Element properties, const Section& section, const Section* before,
                                     const std::vector<Image>* images) {
    // A page as opened keeps the source's own markup, sizes it leaves out left out.
    if (!before || before->page != section.page)
        page_setup(properties, section.page);

    // An explicit titlePg that is off stays when there are no first-page bands.
    const auto* title = properties.child("titlePg");
    // Evaluated now because title points into the children that may be removed below. A missing
    // titlePg counts as off.
    bool title_on = title && is_on(*title);
    if (section.first.has_value() != title_on) {
        remove_children(properties.children, [](const xml::Element& e) { return e.is("titlePg"); });
        if (section.first)
            properties.push(wel("titlePg"));
    }

    // The header and footer of one type share the same earlier state; without one, band() skips
    // its comparison.
    auto both = [&](std::string_view type, const HeaderFooter& bands, const HeaderFooter* was) -> Result<void> {
        TRY(band(properties, Band::Header, type, bands.header, was ? &was->header : nullptr, images));
        return band(properties, Band::Footer, type, bands.footer, was ? &was->footer : nullptr, images);
    };
    TRY(both("default", section.bands, before ? &before->bands : nullptr));
    // A section without first-page bands makes no call for them, so the key an earlier section
    // left in m_inherited_bands remains for later ones. Even pages work the same way.
    if (section.first)
        TRY(both("first", *section.first, before && before->first ? &*before->first : nullptr));
    if (section.even)
        TRY(both("even", *section.even, before && before->even ? &*before->even : nullptr));
    // New references and titlePg were pushed at the end, so the order the schema demands is
    // restored once everything is in place.
    sort_by_schema(properties.children, section_property_order);
    return properties;
}

// Even-page bands are shown only when the document's settings say so, and that switch is one for
// all sections: a single section with even bands turns it on. With no settings part and no need
// for one, none is created.
Result<void> Writer::even_pages_setting() {
    const bool wanted = std::ranges::any_of(m_document.sections(), [](const Section* s) { return s->even.has_value(); });
    auto name = m_parts.rels.by_type(settings_type);
    auto root = TRY(Parts::optional(m_package, name));
    if (!root && !wanted)
        return {};
    const auto* given = root ? root->child("evenAndOddHeaders") : nullptr;
    // An absent element counts as off, so settings that already have the wanted effect are not
    // rewritten, even where the element is present but switched off.
    if (root && (given && is_on(*given)) == wanted)
        return {};
    if (!root) {
        name = m_parts.attach("settings.xml", settings_type, settings_content).part;
        root = part_root("settings");
    }
    // Removed in both directions: when turning on, this prevents a second element beside one that
    // was off.
    remove_children(root->children, [](const xml::Element& e) { return e.is("evenAndOddHeaders"); });
    if (wanted) {
        // With children zoom, compat and rsids the element lands before compat. If none of the
        // listed names is present it goes to the end. Names are compared without their prefix.
        auto at = std::ranges::find_if(root->children, [](const xml::Node& node) {
            return node.element() && std::ranges::find(after_even_setting, node.element()->local()) != std::end(after_even_setting);
        });
        root->children.insert(at, xml::Node(wel("evenAndOddHeaders")));
    }
    ensure_word_namespaces(*root, m_parts.conformance);
    m_package.put(*name, serialize(*root));
    return {};
}

} // namespace core::document::docx
