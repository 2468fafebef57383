// Runs: w:rPr into RunStyle (what the model holds is removed from the kept
// properties), and a run's content into text, page breaks and atoms.
#include "core/docx/reader.hpp"

#include <algorithm>
#include <charconv>

#include <fmt/format.h>

#include "core/docx/markup.hpp"
#include "core/document/local_pictures.hpp"
#include "core/package/native_helpers.hpp"
#include "core/package/package_helpers.hpp"
#include "core/text/utf8.hpp"

namespace core::document::docx {
namespace {

// An element that is present but switched off does not count, so the name alone never turns the
// flag on. With several names one that is on suffices: either strike or dstrike sets strike.
bool toggle(const xml::Element& properties, std::initializer_list<std::string_view> names) {
    return std::ranges::any_of(properties.elements(), [&](const xml::Element& child) {
        return std::ranges::find(names, child.local()) != names.end() && is_on(child);
    });
}

// Two upper-case digits per channel with leading zeros, the spelling run_style compares w:color
// against: red 5, green 99, blue 193 gives "0563C1".
std::string upper_hex(Rgb color) { return fmt::format("{:02X}{:02X}{:02X}", color.red, color.green, color.blue); }

// The character a w:sym shows: its hexadecimal code point (Word's symbol
// fonts use U+F020..U+F0FF, and so does a reader that takes the font along).
std::optional<std::string> symbol_character(const xml::Element& sym) {
    auto code = sym.attr("char");
    // Six digits hold the highest code point, 10FFFF; refusing longer codes here also means the
    // value cannot overflow 32 bits.
    if (!code || code->empty() || code->size() > 6)
        return std::nullopt;
    std::uint32_t value = 0;
    auto [end, error] = std::from_chars(code->data(), code->data() + code->size(), value, 16);
    // from_chars reports success when it stops early, so the end is checked too: "0x41" stops at
    // the x and is refused. Control characters, surrogates (which have no UTF-8 form) and the two
    // noncharacters are refused as well. "F0B7" passes and becomes the bytes EF 82 B7.
    if (error != std::errc{} || end != code->data() + code->size() || value < 0x20 || value > 0x10FFFF
        || (value >= 0xD800 && value <= 0xDFFF) || value == 0xFFFE || value == 0xFFFF)
        return std::nullopt;
    std::string out;
    core::text::utf8::append(out, static_cast<char32_t>(value));
    return out;
}

// An attribute of any kind makes an element not bare, so a w:b that spells out its value stays
// among the kept properties.
bool bare(const xml::Element& element) { return element.attrs.empty() && element.children.empty(); }

// Takes out the names that style.font now holds; rFonts attributes for other scripts, such as
// w:cs, are left alone. Call it only once style.font is set, or the names would be lost.
void claim_fonts(xml::Element& properties) {
    auto* fonts = properties.child("rFonts");
    if (!fonts || fonts->attr("hAnsiTheme"))
        return;
    auto ascii = fonts->attr("ascii");
    auto h_ansi = fonts->attr("hAnsi");
    // The model has room for one font name. With ascii "Arial" and hAnsi "Calibri" it holds only
    // "Arial", so both attributes stay in the markup.
    if (ascii && h_ansi && *ascii != *h_ansi)
        return;
    remove_attrs(fonts->attrs, {"ascii", "hAnsi"});
    prune(properties, "rFonts");
}

// Nothing means the attribute is absent, which lets the caller ask the next element; the view
// points into the element and must not outlive it.
std::optional<std::string_view> space_of(const xml::Element& element) {
    for (const auto& attribute : element.attrs) {
        if (attribute.name == "xml:space")
            return attribute.value;
    }
    return std::nullopt;
}

// Without xml:space="preserve" (on the text or its run) the whitespace around
// a text is not shown, by Word or LibreOffice; the model holds what they show.
void append_text_content(const xml::Element& element, const xml::Element& run, std::string& out) {
    std::string text = element.text();
    // The text's own xml:space wins whatever its value; the run is asked only when the text has
    // none.
    if (space_of(element).or_else([&] { return space_of(run); }) != "preserve") {
        constexpr std::string_view whitespace = " \t\r\n";
        auto first = text.find_first_not_of(whitespace);
        // Trims both ends and leaves inner whitespace: "  a b " becomes "a b". Text of whitespace
        // alone becomes empty, a case that has to be split off because substr would throw on npos.
        text = first == std::string::npos ? std::string() : text.substr(first, text.find_last_not_of(whitespace) - first + 1);
    }
    // Real line breaks reach the text as U+2028 from w:cr and w:br in Reader::run, so a raw
    // newline here is only a space. Each character is replaced by itself: a carriage return with a
    // newline gives two spaces.
    for (auto& c : text) {
        if (c == '\n' || c == '\r')
            c = ' ';
    }
    out += text;
}

// The child gets a w:r of its own so that the kept XML stands as a complete run. It holds no
// w:rPr; the run's formatting travels in the style and the wrapper that Reader::run adds to each
// piece.
Native run_markup(const xml::Element& child) {
    auto wrapped = wel("r").with_child(child);
    return Native{.xml = wrapped.to_xml(), .text = visible_text(wrapped), .format = DocFormat::Docx};
}

} // namespace

std::optional<Revision> Reader::revision_of(const std::vector<xml::Element>& chain) {
    // Walks the chain from its end, so the last w:ins or w:del decides and earlier ones are
    // ignored.
    for (auto head = chain.rbegin(); head != chain.rend(); ++head) {
        if (!head->is("ins") && !head->is("del"))
            continue;
        Revision revision;
        revision.kind = head->is("del") ? RevisionKind::Deletion : RevisionKind::Insertion;
        // An empty author counts as none, and a missing date is passed on as empty text; the
        // revision is returned even when both stay unset.
        if (auto author = head->attr("author"); author && !author->empty())
            revision.author = Symbol(*author);
        if (auto date = known_date(head->attr("date").value_or("")))
            revision.date = Symbol(*date);
        return revision;
    }
    return std::nullopt;
}

// Works in two passes: first it fills the style, then it removes from the properties what the
// style now says in full. The order matters, since the removal tests look at the filled style. The
// properties are changed in place, and Reader::run hands what is left to chain_native.
RunStyle Reader::run_style(std::optional<xml::Element>& properties, const std::optional<Symbol>& link) const {
    RunStyle style;
    style.link = link;
    if (!properties)
        return style;
    auto& p = *properties;
    style.bold = toggle(p, {"b"});
    style.italic = toggle(p, {"i"});
    style.underline = toggle(p, {"u"});
    style.strike = toggle(p, {"strike", "dstrike"});
    if (const auto* size = p.child("sz")) {
        // w:sz counts half-points: "56" gives 28 points. A value that does not parse leaves size
        // unset, and the element is then kept.
        if (auto value = size->attr("val").and_then(parse_float))
            style.size = *value * 0.5f;
    }
    if (const auto* color = p.child("color"))
        style.color = color->attr("val").and_then(parse_hex);
    // The ascii name goes first and hAnsi only stands in for it. A theme font has no name here, so
    // font stays unset and claim_fonts is not called.
    if (const auto* fonts = p.child("rFonts"); fonts && !fonts->attr("asciiTheme")) {
        if (auto name = fonts->attr("ascii").or_else([&] { return fonts->attr("hAnsi"); }))
            style.font = Symbol(*name);
    }
    style.highlight = read_highlight(p);
    if (const auto* vertical = p.child("vertAlign")) {
        auto val = vertical->attr("val");
        // Values other than the two named read as baseline, but the removal below claims only
        // those two, so an explicit "baseline" stays in the markup.
        style.vertical = val == "superscript" ? superscript : val == "subscript" ? subscript : baseline;
    }

    // Asked before the removal, which may take the highlight element itself away. A w:shd beside a
    // highlight is always kept.
    bool has_highlight_child = p.child("highlight") != nullptr;
    // A child goes only if the style can express all of it; whatever has no branch here stays. So
    // w:dstrike survives although it set style.strike, because the model does not tell a double
    // line from a single one.
    remove_children(p.children, [&](const xml::Element& child) {
        auto name = child.local();
        if (name == "b" || name == "i" || name == "strike")
            return bare(child);
        if (name == "u")
            return only_val(child, "single");
        if (name == "sz")
            return style.size.has_value();
        if (name == "color")
            return style.color && only_val(child, upper_hex(*style.color));
        if (name == "highlight") {
            auto named = style.highlight ? highlight_name(*style.highlight) : std::nullopt;
            return named && only_val(child, *named);
        }
        if (name == "shd")
            return !has_highlight_child && style.highlight && is_shading(child, *style.highlight);
        if (name == "vertAlign")
            return (style.vertical == superscript && only_val(child, "superscript"))
                || (style.vertical == subscript && only_val(child, "subscript"));
        return false;
    });
    if (style.font)
        claim_fonts(p);
    // The look is read from the leftovers, so it has to follow the removals and claim_fonts;
    // otherwise it would be built from properties the style already holds.
    if (m_looks && !p.children.empty())
        style.look = m_looks->run(p);
    return style;
}

namespace {

// A length of a VML style ("width:120pt;height:1.5in") in points.
std::optional<float> vml_length(std::string_view style, std::string_view name) {
    // For "height" in "width:120pt;height:1.5in" the first item is skipped by name and the second
    // gives 1.5 * 72 = 108 points. The last item has no semicolon after it: end becomes the size,
    // and at then steps past it and ends the loop.
    for (std::size_t at = 0; at < style.size();) {
        auto end = std::min(style.find(';', at), style.size());
        auto item = style.substr(at, end - at);
        at = end + 1;
        auto colon = item.find(':');
        if (colon == std::string_view::npos)
            continue;
        auto key = item.substr(0, colon);
        while (!key.empty() && key.front() == ' ')
            key.remove_prefix(1);
        // Compares the whole name, so "width" does not match "mso-width-percent".
        if (key != name)
            continue;
        auto value = item.substr(colon + 1);
        static constexpr std::pair<std::string_view, float> units[] = {
            {"pt", 1.0f}, {"in", 72.0f}, {"cm", 72.0f / 2.54f}, {"mm", 72.0f / 25.4f}, {"px", 0.75f}};
        // Pixels count as 96 to the inch, hence 0.75. A bare number or another unit, such as a
        // percentage, gives nothing, and a later item of the same name is not tried.
        for (auto [unit, scale] : units) {
            if (value.ends_with(unit)) {
                auto number = parse_float(value.substr(0, value.size() - unit.size()));
                return number ? std::optional(*number * scale) : std::nullopt;
            }
        }
        return std::nullopt;
    }
    return std::nullopt;
}

// Where a drawing's content is: mc:AlternateContent's Fallback (no Choice
// names what this reader needs), none without one; any other element itself.
const xml::Element* content_branch(const xml::Element& element) {
    return element.is("AlternateContent") ? element.child("Fallback") : &element;
}

// The shapes of a drawing beside the text boxes read from it (a cover page's
// rectangles round its text): other formats get the boxes' text alone. Each
// box's own content is read as a story of its own.
std::size_t shapes_beside(const xml::Element& content) {
    static constexpr std::string_view shapes[] = {"shape", "rect", "roundrect", "oval", "line", "polyline", "arc", "curve", "wsp", "pic"};
    std::size_t count = 0;
    // Returns whether the element holds a text box, counting shapes on the way. The lambda is
    // passed to itself because it has no name to call from inside.
    auto visit = [&](auto& self, const xml::Element& element) -> bool {
        // Does not go down into the box, so shapes inside its text are not counted here.
        if (element.is("txbxContent"))
            return true;
        if (element.is("AlternateContent")) {
            const auto* branch = element.child("Fallback");
            return branch && self(self, *branch);
        }
        bool holds_box = false;
        for (const auto& child : element.elements())
            holds_box = self(self, child) || holds_box;
        // A shape around a text box is not a loss, since its text is shown. For a group with one
        // plain rect and one shape holding a box the count is 1. The recursive call above stands
        // left of the "or" so that siblings after a box are still visited.
        if (!holds_box && std::ranges::find(shapes, element.local()) != std::end(shapes))
            ++count;
        return holds_box;
    };
    visit(visit, content);
    return count;
}

} // namespace

// Reader::run asks this only after read_image found no picture, to choose which loss to note. A
// picture that also has an embedded copy does not count as linked.
bool Reader::links_picture(const xml::Element& element) {
    const auto* content = content_branch(element);
    if (!content)
        return false;
    if (const auto* blip = find_content(*content, "blip"); blip && find_content(*content, "pic"))
        return !blip->attr("embed") && blip->attr("link");
    const auto* data = find_content(*content, "imagedata");
    auto id = data ? data->attr("id") : std::nullopt;
    return id && relationships().external(*id);
}

// False means there is no picture to show, and then neither m_images nor the pieces have been
// touched, so the caller can keep the element as markup. A failed package read is passed on as an
// error instead.
Result<bool> Reader::read_image(const xml::Element& element, const RunStyle& style, const std::optional<Revision>& revision,
                                const Box<Native>& wrapper, std::vector<Piece>& pieces) {
    const auto* content = content_branch(element);
    if (!content)
        return false;
    const auto& drawing = *content;
    const auto* blip = find_content(drawing, "blip");
    std::optional<std::string_view> embed;
    std::optional<std::string> address;  // of a picture the drawing only links to
    float width = 0, height = 0;
    if (find_content(drawing, "pic") && blip) {
        embed = blip->attr("embed");
        // An embedded picture wins; the link is looked up only when there is none.
        if (auto linked = blip->attr("link"); !embed && linked)
            address = relationships().external(*linked);
        // Extents are in EMU, 12700 to the point: cx="1270000" gives 100 points. A missing or
        // unreadable extent leaves 0.
        if (const auto* extent = find_content(drawing, "extent")) {
            width = extent->attr("cx").and_then(parse_float).value_or(0.0f) / 12700.0f;
            height = extent->attr("cy").and_then(parse_float).value_or(0.0f) / 12700.0f;
        }
    } else if (const auto* data = find_content(drawing, "imagedata")) {
        // A VML picture: its shape's style gives the size.
        embed = data->attr("id");
        // VML uses the same id for both kinds of picture. If the relationship is external the
        // address is used, otherwise the id is resolved to a part of the package below.
        if (embed)
            address = relationships().external(*embed);
        // The first of the two that has a style gives both lengths, w:shape's kind before rect; a
        // length that cannot be read becomes 0.
        for (const auto* shape : {find_content(drawing, "shape"), find_content(drawing, "rect")}) {
            if (!shape || !shape->attr("style"))
                continue;
            width = vml_length(*shape->attr("style"), "width").value_or(0.0f);
            height = vml_length(*shape->attr("style"), "height").value_or(0.0f);
            break;
        }
    }
    Image image;
    if (address && !address->empty()) {
        // Never fetched: the other formats link to the same address, or name it.
        image.link = std::move(*address);
        // Read from image.link, since address has just been moved from.
        image.media_type = package::extension_of(image.link);
    } else {
        if (!embed)
            return false;
        auto target = relationships().target(*embed);
        if (!target)
            return false;
        auto bytes = TRY(m_package.read(*target));
        if (!bytes)
            return false;
        image.data = SharedBytes::copy_of(*bytes);
        image.media_type = package::extension_of(*target);
    }
    // Built from the element itself, not from the Fallback branch the picture was read from, so
    // the other branch of an AlternateContent is not cut off.
    image.native = package::structural(DocFormat::Docx, element);
    image.width = width;
    image.height = height;
    m_images.push_back(std::move(image));
    // The atom refers to its picture by index, so the picture has to be in m_images first.
    Run atom = Run::image_atom(m_images.size() - 1);
    atom.style = style;
    // A link on the picture itself (a:hlinkClick) is the run's link where no hyperlink encloses it.
    if (!atom.style.link) {
        // The link on w:docPr's kind of element is preferred to one deeper in the drawing. Only an
        // external, non-empty target becomes the link.
        const auto* properties = find_content(drawing, "docPr");
        const auto* click = properties ? properties->child("hlinkClick") : nullptr;
        if (!click)
            click = find_content(drawing, "hlinkClick");
        auto id = click ? click->attr("id") : std::nullopt;
        if (auto target = id ? relationships().external(*id) : std::nullopt; target && !target->empty())
            atom.style.link = Symbol(*target);
    }
    atom.revision = revision;
    atom.wrapper = wrapper;
    pieces.push_back({std::move(atom), false});
    return true;
}

Result<void> Reader::read_box(const xml::Element& content) {
    // m_boxed is emptied while the box is read and put back before TRY can return, so a failed
    // read does not lose the paragraphs of earlier boxes.
    auto outer = std::exchange(m_boxed, {});
    auto blocks = this->blocks(content, true);
    auto inner = std::exchange(m_boxed, std::move(outer));
    for (auto& paragraph : paragraphs(TRY(std::move(blocks)))) {
        // The box's markup is kept by the atom that Reader::run pushes for the whole drawing; its
        // paragraphs therefore carry a source_copy and not markup of their own.
        paragraph.native = package::source_copy(DocFormat::Docx, paragraph.text());
        m_boxed.push_back(std::move(paragraph));
    }
    return {};
}

// Text gathers in pending, and whatever is not text flushes it first, so the pieces keep the order
// of the run's content. One run can give many pieces, and they share its style, revision and
// wrapper.
Result<void> Reader::run(const xml::Element& run_element, const Scope& scope, std::vector<Piece>& pieces) {
    std::optional<xml::Element> properties;
    // A copy, because run_style takes properties out of it while the run element is const.
    if (const auto* rpr = run_element.child("rPr"))
        properties = *rpr;
    const auto* reference = run_element.child("footnoteReference");
    bool note_reference = reference && reference->attr("id") && m_note_index.contains(std::string(*reference->attr("id")));
    // Has to see the properties before run_style thins them. The answer waits in a variable
    // because run_style returns a new style, and chain_native comes last to take what both left
    // over.
    const bool code = claim(m_parts, properties, {Preset::Kind::CodeCharacter, 0});
    auto style = run_style(properties, scope.link);
    style.code = code;
    auto revision = revision_of(scope.chain);
    auto wrapper = chain_native(m_parts, scope, std::move(properties), note_reference);

    // Replaces the run's style as a whole, so a change meant for one atom has to be made after
    // this, as the w:sym branch does.
    auto make = [&](Run run) {
        run.style = style;
        run.revision = revision;
        run.wrapper = wrapper;
        return run;
    };
    std::string pending;
    auto flush = [&] {
        if (!pending.empty())
            pieces.push_back({make(Run::plain(std::move(pending))), false});
        // A moved-from string has no defined content, so it is cleared before more text is added.
        pending.clear();
    };
    auto push_markup = [&](const xml::Element& child) {
        flush();
        Run atom;
        atom.text = atom_text;
        atom.native = run_markup(child);
        // A comment reference with an id in m_comment_index also points to its comment; with any
        // other id it is only kept markup.
        if (child.is("commentReference")) {
            if (auto id = child.attr("id"); id && m_comment_index.contains(std::string(*id)))
                atom.comment = m_comment_index.at(std::string(*id));
        }
        pieces.push_back({make(std::move(atom)), false});
    };

    for (const auto& child : run_element.elements()) {
        auto name = child.local();
        // Deleted text is read like any other; the revision on the piece tells that it was
        // deleted.
        if (name == "t" || name == "delText") {
            append_text_content(child, run_element, pending);
        } else if (name == "tab") {
            pending += '\t';
        } else if (name == "cr") {
            pending += "\xE2\x80\xA8";
        } else if (name == "br") {
            bool page = std::ranges::any_of(child.attrs, [](const xml::Attribute& a) {
                return xml::local(a.name) == "type" && a.value == "page";
            });
            auto type = child.attr("type");
            if (page) {
                flush();
                Run atom;
                atom.text = atom_text;
                atom.native = run_markup(child);
                // The true marks a page break; the other pieces made here and in read_image carry
                // false.
                pieces.push_back({make(std::move(atom)), true});
            } else if (!type || *type == "textWrapping") {
                // A break without a type is a line break, written as U+2028. Other types, such as
                // "column", have no place in the text and are kept as markup.
                pending += "\xE2\x80\xA8";
            } else {
                push_markup(child);
            }
        } else if (name == "softHyphen") {
            // U+00AD, and U+2011 for the hyphen below, go into the text itself, so the word is not
            // split into pieces.
            pending += "\xC2\xAD";
        } else if (name == "noBreakHyphen") {
            pending += "\xE2\x80\x91";
        } else if (name == "rPr" || name == "proofErr" || name == "lastRenderedPageBreak") {
            // w:rPr has been read above; the other two are traces of Word's proofing and last
            // layout, not content.
            continue;
        } else if (name == "drawing" || name == "pict" || name == "AlternateContent") {
            // read_image adds to pieces directly, so the text before the drawing has to be out
            // first.
            flush();
            // A text box keeps its markup here; its paragraphs follow the
            // paragraph, where other formats show them.
            const auto* content = content_branch(child);
            const auto boxes = content ? outer_contents(*content, "txbxContent") : std::vector<const xml::Element*>{};
            if (!boxes.empty()) {
                for (const auto* box : boxes)
                    TRY(read_box(*box));
                push_markup(child);
                // The box's paragraphs already show this text; left here it would appear twice in
                // other formats.
                pieces.back().run.native->text.clear();
                if (auto beside = shapes_beside(*content))
                    m_losses.note(drawing_shapes, beside, Kept::ByMarkup);
            } else if (!TRY(read_image(child, style, revision, wrapper, pieces))) {
                push_markup(child);
                // Markup that still has visible text is not noted as a loss. This relies on
                // push_markup having just added the last piece.
                if (pieces.back().run.native->text.empty())
                    m_losses.note(links_picture(child) ? linked_pictures : drawing_shapes, 1, Kept::ByMarkup);
            }
        } else if (name == "footnoteReference" && child.attr("id") && m_note_index.contains(std::string(*child.attr("id")))) {
            flush();
            pieces.push_back({make(Run::note_atom(m_note_index.at(std::string(*child.attr("id"))))), false});
        } else if (name == "sym") {
            push_markup(child);
            // The markup stays; other formats get its character in the font it names.
            auto& atom = pieces.back().run;
            if (auto shown = symbol_character(child)) {
                atom.native->text = std::move(*shown);
                if (auto font = child.attr("font"); font && !font->empty()) {
                    RunLook look = *atom.style.look;
                    look.font = Symbol(*font);
                    atom.style.look = std::move(look);
                }
            }
        } else if (name == "endnoteReference") {
            push_markup(child);
            // The markup stays as it was; views show the mark where it stood.
            if (auto mark = endnote_mark(child)) {
                pieces.back().run.native->text = std::move(*mark);
                // Takes the last entry of m_endnotes for this mark's note, so it has to be read
                // right after endnote_mark.
                pieces.back().run.native->endnote = m_endnotes.size() - 1;
            }
        } else {
            push_markup(child);
        }
    }
    // Text after the last atom, or the whole text of a plain run, is still pending here.
    flush();
    return {};
}

} // namespace core::document::docx
