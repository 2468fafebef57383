// Inline objects on writing: picture frames (stored under Pictures/ or as
// Base64 in flat XML), footnotes, annotations, page fields and kept markup.
#include "core/odt/writer.hpp"

#include <cmath>

#include "core/package/native_helpers.hpp"
#include "core/text/base64.hpp"

namespace core::document::odt {

// An attribute that already parses to within 0.01 of the wanted value stays as written, so an
// unchanged length keeps its own unit and digits: a stored value that parses to 72.004 is left
// alone when 72 is asked for. A missing or unreadable attribute is set anew.
void set_length(xml::Element& element, std::string_view name, float value) {
    if (auto present = element.qattr(name)) {
        if (auto parsed = parse_length(*present); parsed && std::abs(*parsed - value) <= 0.01f)
            return;
    }
    element.set_attr(name, points(value));
}

// The child is looked up by local name, so its prefix may differ from the one in name. No text
// means the child is removed, equal text leaves it untouched, and a missing child is added
// directly after the anchor, or in front of the other children when there is no anchor to be
// found.
void set_text_child(xml::Element& element, std::string_view name, const std::optional<std::string>& text,
                    std::optional<std::string_view> anchor) {
    auto wanted = xml::local(name);
    auto found = std::ranges::find_if(element.children, [&](const xml::Node& node) {
        return node.element() && node.element()->is(wanted);
    });
    if (found != element.children.end()) {
        if (!text) {
            element.children.erase(found);
        } else if (found->element()->text() != *text) {
            // Only the content is replaced, so attributes on the found child survive the edit.
            found->element()->children.clear();
            found->element()->push(xml::Text{*text});
        }
        return;
    }
    if (!text)
        return;
    auto at = element.children.begin();
    if (anchor) {
        auto anchor_local = xml::local(*anchor);
        auto hit = std::ranges::find_if(element.children, [&](const xml::Node& node) {
            return node.element() && node.element()->is(anchor_local);
        });
        if (hit != element.children.end())
            at = hit + 1;
    }
    element.children.insert(at, xml::Node(xml::Element(std::string(name)).with_text(*text)));
}

xml::Element text_paragraph(std::string_view line) {
    xml::Element paragraph("text:p");
    // A paragraph's start counts as following a blank, so a leading space becomes text:s; written
    // as a literal space, it would be collapsed by a reader.
    bool space = true;
    for (auto& node : text_nodes(line, space))
        paragraph.push(std::move(node));
    return paragraph;
}

std::string Writer::picture_part(std::string_view extension) {
    // Counted on from the last name given, like unique, so that many
    // pictures do not make naming quadratic.
    auto& next = m_next["Pictures/ravilo_image." + std::string(extension)];
    // A counter new to the map is 0 and is lifted to 1. The first picture of an extension with no
    // clash is therefore ravilo_image1, and the counter is left at 2.
    for (next = std::max<std::uint64_t>(next, 1);; ++next) {
        auto part = "Pictures/ravilo_image" + std::to_string(next) + "." + std::string(extension);
        // The insertion both tests the name and reserves it; a name already taken, such as one
        // from the source package, just moves the loop on.
        if (names.insert(part).second) {
            ++next;
            return part;
        }
    }
}

// Gives nullopt for an index outside the document's images. Kept ODT markup is preferred over a
// new frame; otherwise the picture is linked, embedded as Base64 or stored as a package part, in
// that order of choice.
std::optional<xml::Element> Writer::image_object(std::size_t index) {
    if (index >= document.images.size())
        return std::nullopt;
    const auto& image = document.images[index];
    if (auto frame = own_native(image.native)) {
        // A picture without a positive width and height leaves the size in the kept frame as it
        // is.
        if (image.width > 0 && image.height > 0) {
            set_length(*frame, "svg:width", image.width);
            set_length(*frame, "svg:height", image.height);
        }
        return frame;
    }
    auto extension = package::image_extension(image);
    if (extension.empty())
        extension = "bin";
    auto media = std::string(package::media_type(extension));
    xml::Element picture("draw:image");
    // A relative link "img/a.png" is written as "../img/a.png"; one that holds a scheme or starts
    // with a slash is written unchanged.
    if (image.linked_only()) {
        // Nothing to store: the frame names the picture's address, as a linked
        // graphic. A relative one leads out of the package to the file's folder.
        const bool relative = image.link.find("://") == std::string::npos && !image.link.starts_with('/');
        picture.set_attr("xlink:href", relative ? "../" + image.link : image.link);
        picture.set_attr("xlink:type", "simple");
        picture.set_attr("xlink:show", "embed");
        picture.set_attr("xlink:actuate", "onLoad");
    } else if (flat) {
        picture.push(xml::Element("office:binary-data").with_text(core::text::base64::encode(image.data.span())));
    } else {
        std::string part;
        // A picture used a second time reuses the part recorded for its index, so its bytes are
        // added to the package once.
        if (auto found = image_parts.find(index); found != image_parts.end()) {
            part = found->second;
        } else {
            part = picture_part(extension);
            image_parts.emplace(index, part);
            auto bytes = image.data.span();
            pictures.push_back(Picture{part, std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size()), media});
        }
        picture.set_attr("xlink:href", part);
        picture.set_attr("xlink:type", "simple");
        picture.set_attr("xlink:show", "embed");
        picture.set_attr("xlink:actuate", "onLoad");
    }
    picture.set_attr("draw:mime-type", media);
    auto [width, height] = package::image_extent(image);
    return xml::Element("draw:frame")
        .with_attr("draw:name", unique("RvImage"))
        .with_attr("text:anchor-type", "as-char")
        .with_attr("svg:width", points(width))
        .with_attr("svg:height", points(height))
        .with_attr("draw:z-index", "0")
        .with_child(std::move(picture));
}

// The new id goes into note_ids at once, so a footnote written later whose source id is the same
// gets another one. The mark is written as it stands and does not touch note_count.
Result<xml::Element> Writer::endnote_object(const Endnote& endnote) {
    auto id = unique("edn");
    note_ids.insert(id);
    auto element = xml::Element("text:note").with_attr("text:id", id).with_attr("text:note-class", "endnote");
    xml::Element citation("text:note-citation");
    citation.push(xml::Text{endnote.mark});
    element.push(std::move(citation));
    xml::Element body("text:note-body");
    TRY(fill_note_body(body, endnote.paragraphs));
    element.push(std::move(body));
    return element;
}

// Paragraphs go through sequence rather than being written one by one, the way a run of block
// content is built. An error from it is passed up, and the note that was being filled is dropped
// with it.
Result<void> Writer::fill_note_body(xml::Element& body, const std::vector<Paragraph>& paragraphs) {
    std::vector<Item> items;
    for (const auto& paragraph : paragraphs)
        items.push_back(Item::of(paragraph));
    for (auto& child : TRY(sequence(items)))
        body.push(std::move(child));
    return {};
}

// An empty optional means there is no such note, while an error means its body could not be
// written. From a kept note only the heads of the note, citation and body are taken over, with
// their attributes; the contents come from the model.
Result<std::optional<xml::Element>> Writer::note_object(std::size_t index) {
    if (index >= document.notes.size())
        return std::optional<xml::Element>();
    const auto& note = document.notes[index];
    auto source = own_native(note.native);
    if (source && !source->is("note"))
        source.reset();
    xml::Element element = source ? source->shallow()
                                  : xml::Element("text:note").with_attr("text:id", "").with_attr("text:note-class", "footnote");
    auto id_attr = std::ranges::find_if(element.attrs, [](const xml::Attribute& attr) { return xml::local(attr.name) == "id"; });
    // An id that is missing, empty or already used by another note is replaced. The element made
    // just above has an empty id on purpose, so new notes get theirs here too.
    if (id_attr == element.attrs.end() || id_attr->value.empty() || note_ids.contains(id_attr->value)) {
        auto id = unique("ftn");
        element.set_attr("text:id", id);
        note_ids.insert(id);
    } else {
        note_ids.insert(id_attr->value);
    }
    // Labelled notes are counted as well: if the third note shows "*", the next unlabelled one
    // shows 4. The count is raised before the body is written, so it follows the order in which
    // the notes begin.
    ++note_count;
    const auto* source_citation = source ? source->child("note-citation") : nullptr;
    xml::Element citation = source_citation ? source_citation->shallow() : xml::Element("text:note-citation");
    auto label = citation.attr("label");
    citation.push(xml::Text{label ? std::string(*label) : std::to_string(note_count)});
    const auto* source_body = source ? source->child("note-body") : nullptr;
    xml::Element body = source_body ? source_body->shallow() : xml::Element("text:note-body");
    TRY(fill_note_body(body, note.paragraphs));
    element.push(std::move(citation));
    element.push(std::move(body));
    return std::optional<xml::Element>(std::move(element));
}

// Gives nullopt when the run has no comment or its index is out of range. Kept annotation markup
// is updated in place so that what the model does not hold survives; native markup of another kind
// is put aside for a new element.
std::optional<xml::Element> Writer::annotation(const Run& run) {
    if (!run.comment || *run.comment >= document.comments.size())
        return std::nullopt;
    const auto& comment = document.comments[*run.comment];
    auto element = own_native(run.native);
    bool fresh = !element || !element->is("annotation");
    if (fresh)
        element = xml::Element("office:annotation");
    if (!comment.id.empty()) {
        // An existing name is overwritten, but a kept annotation without one is not given a name
        // here. Callers that write a range and need a name to refer to add it themselves.
        auto name = std::ranges::find_if(element->attrs, [](const xml::Attribute& attr) { return xml::local(attr.name) == "name"; });
        if (name != element->attrs.end())
            name->value = comment.id;
        else if (fresh)
            element->set_attr("office:name", comment.id);
    }
    if (fresh && comment.author.empty())
        set_text_child(*element, "dc:creator", std::nullopt, std::nullopt);
    else
        set_text_child(*element, "dc:creator", comment.author, std::nullopt);
    // The creator is settled first because a new date is placed right after it, or at the front
    // when there is none.
    set_text_child(*element, "dc:date", comment.date, "dc:creator");
    // The paragraphs are rebuilt only when the text differs, since rebuilding loses the formatting
    // inside them. The comment's text gives one paragraph per line: "a\nb" gives two, and empty
    // text gives a single empty one.
    if (annotation_text(*element) != comment.text) {
        std::erase_if(element->children, [](const xml::Node& node) {
            const auto* child = node.element();
            return child && (child->is("p") || child->is("h") || child->is("list"));
        });
        std::string_view text = comment.text;
        while (true) {
            auto at = text.find('\n');
            element->push(text_paragraph(text.substr(0, at)));
            if (at == std::string_view::npos)
                break;
            text.remove_prefix(at + 1);
        }
    }
    // A picture comment's pictures stand in its last paragraph, framed as in the body.
    if (!comment.images.empty() && element->descendants("frame").empty()) {
        // Frames are added only if the annotation has none yet, so kept markup does not gain a
        // second copy of its pictures. If it has no paragraph at all, one is made to hold them.
        auto last = std::ranges::find_if(element->children.rbegin(), element->children.rend(), [](const xml::Node& node) {
            return node.element() && node.element()->is("p");
        });
        xml::Element* paragraph = nullptr;
        if (last == element->children.rend()) {
            element->push(xml::Element("text:p"));
            paragraph = element->children.back().element();
        } else {
            paragraph = last->element();
        }
        for (auto index : comment.images)
            if (auto frame = image_object(index))
                paragraph->push(std::move(*frame));
    }
    return element;
}

// Kept markup is used only while it still stands for the run's field kind; a field changed in the
// model is written new, as a page number for Page and as a page count for the other case.
std::optional<xml::Element> Writer::field_object(const Run& run) const {
    if (!run.field)
        return std::nullopt;
    if (auto element = own_native(run.native)) {
        if (field_of(*element).kind == run.field)
            return element;
    }
    if (*run.field == Field::Page)
        return xml::Element("text:page-number").with_attr("text:select-page", "current");
    return xml::Element("text:page-count");
}

// Ends come before starts, so a range that stops at this place is closed before another opens. A
// name that is not a range is written as a single text:bookmark at its start, and its end is
// skipped.
std::vector<xml::Element> Writer::bookmark_elements(const Box<Native>& native, MarkSide side) const {
    std::vector<xml::Element> out;
    auto marks = bookmark_marks(native, side);
    for (const auto& name : marks.ends) {
        if (bookmark_ranges.ranged(name))
            out.push_back(xml::Element("text:bookmark-end").with_attr("text:name", name));
    }
    for (const auto& name : marks.starts)
        out.push_back(xml::Element(bookmark_ranges.ranged(name) ? "text:bookmark-start" : "text:bookmark").with_attr("text:name", name));
    return out;
}

} // namespace core::document::odt
