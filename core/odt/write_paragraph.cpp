// One Paragraph into text:p or text:h: its style (kept, none or generated),
// its runs as text, spans, links, kept wrappers, change marks and objects.
#include "core/odt/writer.hpp"

#include <fmt/format.h>

#include <cmath>
#include <functional>
#include <ranges>

#include "core/package/native_helpers.hpp"
#include "core/text/utf8.hpp"

namespace core::document::odt {
namespace {

std::string_view align_value(Align align) {
    switch (align) {
    case Align::Left: return "start";
    case Align::Center: return "center";
    case Align::Right: return "end";
    case Align::Justify: return "justify";
    }
    return "start";
}

// Writes a factor as a percentage with at most one decimal. A spacing of 1.125 becomes 1125 tenths
// of a percent, then 112 and a rest of 5, so "112.5%"; 1.15 gives "115%".
std::string line_height(float spacing) {
    double tenths = std::round(static_cast<double>(spacing) * 1000.0);
    auto whole = static_cast<long long>(tenths);
    auto text = std::to_string(whole / 10);
    // Integer division drops the sign of values between -1% and 0: -5 tenths would read "0.5"
    // without this, and gives "-0.5" with it.
    if (whole < 0 && whole / 10 == 0)
        text = "-0";
    if (auto rest = std::llabs(whole % 10); rest != 0)
        text += "." + std::to_string(rest);
    return text + "%";
}

// Alignment, indents and breaks missing from the reference are compared as their defaults. Line
// spacing and the spaces before and after are compared as optionals, so an unset value differs
// from an explicit zero.
bool same_format(const StyleProps& reference, const ParagraphFormat& format, bool before, bool after) {
    return reference.align.value_or(Align::Left) == format.align && reference.line_spacing == format.line_spacing
        && reference.space_before == format.space_before && reference.space_after == format.space_after
        && reference.indent_left.value_or(0) == format.indent_left
        && reference.indent_right.value_or(0) == format.indent_right
        && reference.first_line_indent.value_or(0) == format.first_line_indent
        && reference.break_before.value_or(false) == before && reference.break_after.value_or(false) == after;
}

// Heading levels are brought into 1 to 3, so a level of 5 counts as 3. Other roles pass through
// unchanged.
Role clamped(Role role) {
    if (role.kind == Role::Kind::Heading)
        role.level = static_cast<std::uint8_t>(std::clamp<int>(role.level, 1, 3));
    return role;
}

// Size, font, colour and highlight must match as optionals, unset only with unset; the flags treat
// unset as off. The link is not compared, since it is written as an element around the text and
// not as a style.
bool same_style(const RunStyle& style, const TextProps& props) {
    return style.bold == props.bold.value_or(false) && style.italic == props.italic.value_or(false)
        && style.underline == props.underline.value_or(false) && style.strike == props.strike.value_or(false)
        && style.size == props.size && style.font == props.font && style.color == props.color
        && style.highlight == props.highlight && style.vertical == props.vertical.value_or(baseline)
        && style.code == props.code.value_or(false);
}

// Children are left out of the comparison because an open element already holds content, while the
// one it is matched against is an empty head.
bool same_head(const xml::Element& a, const xml::Element& b) { return a.name == b.name && a.attrs == b.attrs; }

bool unicode_white_space(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A)
        || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

std::string_view vertical_value(std::uint8_t vertical) {
    return vertical == superscript ? "super 58%" : vertical == subscript ? "sub 58%" : "0% 100%";
}

// Moves the base's properties child of that local name to the front, or
// starts a new one; the base's other children follow it.
xml::Element styled(std::string_view family, const std::optional<std::string>& parent,
                    const std::optional<xml::Element>& base, std::string_view properties_name,
                    const std::function<void(xml::Element&)>& fill) {
    xml::Element style("style:style");
    style.set_attr("style:family", family);
    if (parent)
        style.set_attr("style:parent-style-name", *parent);
    xml::Element properties{"style:" + std::string(properties_name)};
    std::vector<xml::Element> others;
    bool found = false;
    if (base) {
        // These are appended after family and parent without a check for duplicates, so the base
        // has to come without those two attributes of its own.
        for (const auto& attr : base->attrs)
            style.attrs.push_back(attr);
        for (const auto& child : base->elements()) {
            if (!found && child.is(properties_name)) {
                properties = child;
                found = true;
            } else {
                others.push_back(child);
            }
        }
    }
    // The fill works on the base's own properties, so what it sets replaces them and the rest
    // stays. Properties still empty afterwards are left out of the style.
    fill(properties);
    if (!properties.attrs.empty() || !properties.children.empty())
        style.push(std::move(properties));
    for (auto& other : others)
        style.push(std::move(other));
    return style;
}

} // namespace

// Splits text into nodes that keep their blanks when a reader collapses white space. The flag says
// whether the output so far ends in a blank or is at a paragraph's start; it is both read and
// updated, so callers pass the same variable for successive runs of one paragraph.
std::vector<xml::Node> text_nodes(std::string_view text, bool& space) {
    std::vector<xml::Node> out;
    std::string buffer;
    auto flush = [&] {
        if (!buffer.empty())
            out.emplace_back(xml::Text{std::exchange(buffer, {})});
    };
    std::size_t i = 0;
    while (i < text.size()) {
        if (text[i] == ' ') {
            std::size_t n = 0;
            while (i < text.size() && text[i] == ' ') {
                ++n;
                ++i;
            }
            // Only the first blank after visible text can stand as a literal space. With space
            // false, "a   b" becomes "a ", a text:s with a count of 2, and "b"; with space true,
            // all three blanks would go into text:s.
            if (!space) {
                buffer += ' ';
                --n;
            }
            if (n > 0) {
                flush();
                xml::Element blanks("text:s");
                // A text:s without a count stands for one blank.
                if (n > 1)
                    blanks.set_attr("text:c", std::to_string(n));
                out.emplace_back(std::move(blanks));
            }
            space = true;
            continue;
        }
        auto start = i;
        // The call moves i past the whole character, so the bytes from start to i can be copied
        // unchanged.
        char32_t c = core::text::utf8::next(text, i);
        // The placeholder of an object has no text form. It is dropped before the flag is touched,
        // so blanks on both sides of it still count as adjoining.
        if (c == atom_char)
            continue;
        if (c == U'\t') {
            flush();
            out.emplace_back(xml::Element("text:tab"));
        } else if (c == U'\n' || c == U'\u2028' || c == U'\v' || c == U'\f') {
            // Vertical tab and form feed cannot stand in XML; both end a line.
            flush();
            out.emplace_back(xml::Element("text:line-break"));
        } else {
            buffer.append(text.substr(start, i - start));
        }
        space = false;
    }
    flush();
    return out;
}

xml::Element change_mark(std::string_view local_name, std::string_view id) {
    return xml::Element("text:" + std::string(local_name)).with_attr("text:change-id", id);
}

// Callers take nullopt to mean that there is no ODT markup to reuse, and then build the element
// from the model.
std::optional<xml::Element> Writer::own_native(const Box<Native>& native) const {
    return package::parse_native(native, DocFormat::Odt, round_trip);
}

// Returns the face name that stands for a family in the part being written, declaring it on first
// use. The symbol must have a name, as it is dereferenced unchecked.
std::string Writer::font_face(Symbol font) {
    auto family = *font.name();
    auto& part = part_in_effect();
    if (auto found = part.fonts.find(family); found != part.fonts.end())
        return found->second;
    // A face name may already belong to a different family. If a face called "Arial" declares some
    // other family, the real Arial is declared under a generated RvFont name instead of clashing
    // with it.
    bool taken = std::ranges::any_of(part.fonts, [&](const auto& entry) { return entry.second == family; });
    auto face = taken ? unique("RvFont") : family;
    // The sheet has to learn the face as well, so that styles naming it can be resolved to the
    // family later in the same run of the writer.
    sheet.fonts()[face] = family;
    // A family name with white space in it is put in single quotes, so Times New Roman is written
    // as 'Times New Roman', while Arial stays bare.
    bool quote = false;
    std::size_t i = 0;
    while (i < family.size()) {
        if (unicode_white_space(core::text::utf8::next(family, i)))
            quote = true;
    }
    part.fonts_added.push_back(xml::Element("style:font-face")
                                   .with_attr("style:name", face)
                                   .with_attr("svg:font-family", quote ? "'" + family + "'" : family));
    part.fonts[family] = face;
    return face;
}

// Picks the style of the span around a run: the source's own if it still gives the wanted look,
// none if the surroundings already give it, otherwise a generated one. Since the look is compared
// with what the open elements provide, the caller must have opened the run's wrappers first.
std::optional<std::string> Writer::span_style(const Run& run, const std::vector<xml::Element>& open,
                                              const TextProps& pstyle, const std::optional<std::string>& source_span) {
    TextProps inherited = pstyle;
    // Spans are applied from the outermost inwards, each resolved on top of the one before, as
    // nested spans inherit.
    for (const auto& element : open) {
        if (!element.is("span"))
            continue;
        if (auto name = element.attr("style-name"))
            inherited = sheet.span(*name, inherited);
    }
    std::optional<xml::Element> base;
    if (source_span) {
        // A source style the sheet does not know adds nothing, so the run is then compared with
        // the inherited look alone.
        const auto* entry = sheet.get("text", *source_span);
        auto source = entry ? sheet.span(*source_span, inherited) : inherited;
        if (same_style(run.style, source))
            return source_span;
        if (entry && entry->automatic) {
            // What is left after the modelled properties are stripped is carried into the new
            // style, so an edit such as bold does not lose formatting the model has no field for.
            auto rest = strip_modeled(entry->element);
            if (!rest.attrs.empty() || !rest.children.empty())
                base = std::move(rest);
        }
    }
    // With a base in hand a style is still needed, even if the modelled look equals the inherited
    // one, because the leftover properties would be lost without a span.
    if (!base && same_style(run.style, inherited))
        return std::nullopt;
    const auto& style = run.style;
    std::optional<std::string> parent;
    if (style.code && !inherited.code.value_or(false)) {
        // The code style becomes the parent and is registered on first use. Registration must come
        // before the look is resolved through it, and inherited is then updated so that only
        // differences from the code style are written.
        parent = std::string(code_text_style);
        if (!sheet.get("text", code_text_style)) {
            sheet.register_style(code_text_definition(), false);
            code_style = true;
        }
        inherited = sheet.span(code_text_style, inherited);
    }
    auto element = styled("text", parent, base, "text-properties", [&](xml::Element& properties) {
        if (style.bold != inherited.bold.value_or(false)) {
            auto value = style.bold ? "bold" : "normal";
            // The Asian and complex script variants are set alongside the Western one, as ODF
            // keeps a separate weight for each group of scripts.
            properties.set_attr("fo:font-weight", value);
            properties.set_attr("style:font-weight-asian", value);
            properties.set_attr("style:font-weight-complex", value);
        }
        if (style.italic != inherited.italic.value_or(false)) {
            auto value = style.italic ? "italic" : "normal";
            properties.set_attr("fo:font-style", value);
            properties.set_attr("style:font-style-asian", value);
            properties.set_attr("style:font-style-complex", value);
        }
        if (style.underline != inherited.underline.value_or(false)) {
            if (style.underline) {
                properties.set_attr("style:text-underline-style", "solid");
                properties.set_attr("style:text-underline-width", "auto");
                properties.set_attr("style:text-underline-color", "font-color");
            } else {
                properties.set_attr("style:text-underline-style", "none");
            }
        }
        if (style.strike != inherited.strike.value_or(false))
            properties.set_attr("style:text-line-through-style", style.strike ? "solid" : "none");
        // An unset size, colour or font writes nothing and so leaves the inherited value in force.
        // An unset highlight differs: an inherited one has to be cancelled with "transparent".
        if (style.size && style.size != inherited.size)
            properties.set_attr("fo:font-size", points(*style.size));
        if (style.color && style.color != inherited.color)
            properties.set_attr("fo:color", color_text(*style.color));
        if (style.font && style.font != inherited.font)
            properties.set_attr("style:font-name", font_face(*style.font));
        if (style.highlight && style.highlight != inherited.highlight)
            properties.set_attr("fo:background-color", color_text(*style.highlight));
        else if (!style.highlight && inherited.highlight)
            properties.set_attr("fo:background-color", "transparent");
        if (style.vertical != inherited.vertical.value_or(baseline))
            properties.set_attr("style:text-position", vertical_value(style.vertical));
    });
    return register_style(std::move(element), "RvT");
}

bool Writer::is_change_mark(const Run& run) const {
    auto native = own_native(run.native);
    return native && (native->is("change-start") || native->is("change-end") || native->is("change"));
}

// Returns one flag per run, 1 where the deleted text is already held by a region read from the
// source. The change mark in front of such runs stays 0: it is still written and points to the
// region, while paragraph skips the flagged runs.
std::vector<char> Writer::read_from_regions(const std::vector<Run>& runs) const {
    std::vector<char> out(runs.size(), 0);
    for (std::size_t i = 0; i < runs.size(); ++i) {
        auto native = own_native(runs[i].native);
        if (!native || !native->is("change"))
            continue;
        auto found = regions.find(std::string(native->attr("change-id").value_or("")));
        // Kind 1 marks a deletion, as in the regions paragraph creates; an insertion keeps its
        // text in the body, so there is nothing to compare.
        if (found == regions.end() || found->second.kind != 1)
            continue;
        const auto& region = found->second;
        const Revision revision{region.author, RevisionKind::Deletion, region.date};
        std::string text;
        auto end = i + 1;
        // Only runs directly after the mark that carry the region's exact author and date as a
        // deletion belong to it. The first run that differs ends the search.
        for (; end < runs.size() && runs[end].revision && *runs[end].revision == revision; ++end) {
            if (runs[end].text != atom_text)
                text += runs[end].text;
        }
        // Deleted text edited since is no longer what the region holds: it is written anew.
        if (end > i + 1 && text == deleted_text(region))
            std::fill(out.begin() + static_cast<std::ptrdiff_t>(i) + 1, out.begin() + static_cast<std::ptrdiff_t>(end), 1);
    }
    return out;
}

// Reads the region back through the reader and joins its text, so that it can be compared with the
// runs in the model. Object placeholders are left out on both sides, and a region that cannot be
// read gives an empty string.
std::string Writer::deleted_text(const Region& region) const {
    Reader reader(sheet, nullptr, {});
    Collector collector;
    std::string text;
    if (reader.read_deletion(region, collector)) {
        auto end = collector.deleted_ends.begin();
        // The index goes one beyond the last run, because a paragraph end may stand after all of
        // them. The walk relies on the ends being ordered by position: each is added before the
        // run at its index.
        for (std::size_t i = 0; i <= collector.runs.size(); ++i) {
            for (; end != collector.deleted_ends.end() && end->at == i; ++end)
                text += deleted_end_text;
            if (i < collector.runs.size() && collector.runs[i].text != atom_text)
                text += collector.runs[i].text;
        }
    }
    return text;
}

// Writes the paragraph in stages: its style, then the comment ranges and deleted stretches worked
// out over all runs, then the runs in order. The method calls itself for the content of deletions,
// and note bodies may lead back to it. Regions, styles and an insertion running into the next
// paragraph are kept in the writer, so paragraphs have to be written in document order.
Result<xml::Element> Writer::paragraph(const Paragraph& paragraph, bool break_before, bool break_after) {
    // A paragraph that stands for a block object is written as that object alone, with no style or
    // runs of its own.
    if (auto object = block_object(paragraph.runs))
        return std::move(*object);
    auto source = paragraph_native(paragraph);
    const auto& format = paragraph.format;
    Role role = clamped(format.role);
    bool heading = role.kind == Role::Kind::Heading;

    std::optional<std::string> style_name;
    bool role_matches = source.style && source.role == role;
    // The source's style name is kept only if the role is the same and the style still resolves to
    // exactly the wanted format and breaks. One changed indent is enough to have a style
    // generated.
    if (role_matches && same_format(sheet.resolve_with(*source.style, false), format, break_before, break_after)) {
        // A plain paragraph with nothing set and no source style needs no style; the branch is
        // empty so that style_name stays unset.
        style_name = source.style;
    } else if (role.kind == Role::Kind::Normal && !source.style && !break_before && !break_after
               && format.align == Align::Left && !format.line_spacing && !format.space_before && !format.space_after
               && format.indent_left == 0 && format.indent_right == 0 && format.first_line_indent == 0) {
    } else {
        std::optional<std::string> parent;
        std::optional<xml::Element> base;
        if (role_matches) {
            if (const auto* entry = sheet.get("paragraph", *source.style)) {
                // A named style can serve as parent directly. An automatic one cannot, so its own
                // parent is used instead and its unmodelled properties are copied into the new
                // style.
                if (!entry->automatic) {
                    parent = source.style;
                } else {
                    parent = entry->parent;
                    base = strip_modeled(entry->element);
                }
            }
        }
        if (!parent) {
            parent = sheet.role_style(role);
            // A missing role style is added now, because the parent is resolved just below and the
            // paragraph will refer to it by name. The normal role is not added here.
            if (role.kind != Role::Kind::Normal && !sheet.get("paragraph", *parent)) {
                sheet.register_style(role_definition(*parent, role), false);
                roles.emplace(*parent, role);
            }
        }
        // What the parent already gives is the yardstick, so the new style holds only differences
        // from it, besides the properties copied from the base.
        auto reference = sheet.resolve_with(*parent, false);
        auto element = styled("paragraph", parent, base, "paragraph-properties", [&](xml::Element& properties) {
            if (format.align != reference.align.value_or(Align::Left))
                properties.set_attr("fo:text-align", align_value(format.align));
            // An unset spacing writes nothing, and the parent's value applies. The same goes for
            // the spaces before and after.
            if (format.line_spacing && reference.line_spacing != format.line_spacing)
                properties.set_attr("fo:line-height", line_height(*format.line_spacing));
            if (format.space_before && reference.space_before != format.space_before)
                properties.set_attr("fo:margin-top", points(*format.space_before));
            if (format.space_after && reference.space_after != format.space_after)
                properties.set_attr("fo:margin-bottom", points(*format.space_after));
            if (format.indent_left != reference.indent_left.value_or(0))
                properties.set_attr("fo:margin-left", points(format.indent_left));
            if (format.indent_right != reference.indent_right.value_or(0))
                properties.set_attr("fo:margin-right", points(format.indent_right));
            if (format.first_line_indent != reference.first_line_indent.value_or(0))
                properties.set_attr("fo:text-indent", points(format.first_line_indent));
            // If the parent says nothing, a break is written only when wanted. If it does, any
            // difference is written: under a parent that breaks before, a paragraph without a
            // break gets "auto" to cancel it.
            if (reference.break_before ? *reference.break_before != break_before : break_before)
                properties.set_attr("fo:break-before", break_before ? "page" : "auto");
            if (reference.break_after ? *reference.break_after != break_after : break_after)
                properties.set_attr("fo:break-after", break_after ? "page" : "auto");
        });
        style_name = register_style(std::move(element), "RvP");
    }

    xml::Element element(heading ? "text:h" : "text:p");
    if (style_name)
        element.set_attr("text:style-name", *style_name);
    if (heading) {
        // A source heading deeper than the model's levels keeps its level
        // while the model still shows the deepest one.
        auto level = role.level;
        // A source heading of level 5 shown as level 3 is written as 5 again; once its role is
        // changed to level 2, it is written as 2.
        if (source.role == role && role.level == 3 && source.level > 3)
            level = source.level;
        element.set_attr("text:outline-level", std::to_string(level));
    }
    // The text properties of the final style are what each run is compared with, so they are
    // resolved only after the style has been settled and registered.
    TextProps pstyle = style_name ? sheet.resolve_with(*style_name, false).text : TextProps{};

    // Open is a stack of wrappers, outermost first, and root takes finished nodes. A wrapper joins
    // its parent only when it is closed, so content still in open at the end would be lost;
    // close_to(0) before the result is put together prevents that.
    std::vector<xml::Element> open;
    std::vector<xml::Node> root;
    auto push_node = [&](xml::Node node) {
        if (open.empty())
            root.push_back(std::move(node));
        else
            open.back().push(std::move(node));
    };
    auto close_to = [&](std::size_t keep) {
        // Popping comes before pushing, so that the closed element lands in the one that encloses
        // it and not in itself.
        while (open.size() > keep) {
            auto last = std::move(open.back());
            open.pop_back();
            push_node(std::move(last));
        }
    };
    bool space = true;
    // The insertion region open, its change: at first the one the end of the
    // paragraph before was left in.
    std::optional<std::pair<std::string, Revision>> open_change = std::exchange(m_carried_change, std::nullopt);
    // Both this flag and the carried change are taken and cleared at once. Calls made from within
    // this one, for deleted content or note bodies, must not find them and end an insertion that
    // belongs to this paragraph.
    const bool followed = std::exchange(m_followed, false);
    // The lookup goes by address, so it finds an entry only for the very paragraph object the map
    // was filled with, not for a copy.
    auto found_joined = m_joined.find(&paragraph);
    const Joined* joined = found_joined == m_joined.end() ? nullptr : &found_joined->second;

    // Bookmarks are rebuilt from the paragraph's native data only if that is not usable ODT
    // markup; the markers of a usable source are added at the end from source.markers.
    bool foreign = !own_native(paragraph.native);
    if (foreign) {
        for (auto& mark : bookmark_elements(paragraph.native, MarkSide::BeforeText))
            push_node(std::move(mark));
    }
    // A comment whose annotation the paragraph keeps as read keeps its end
    // too; another's range is written here, the annotation at its start.
    const auto& runs = paragraph.runs;
    std::vector<std::size_t> kept_ranges;
    for (const auto& run : runs) {
        auto kept = run.comment && run.text == atom_text ? own_native(run.native) : std::nullopt;
        if (kept && kept->is("annotation"))
            kept_ranges.push_back(*run.comment);
    }
    // Gives the comment whose range has to be written around this run's text. Placeholders,
    // indices out of range and comments whose kept annotation brings its own range end give
    // nullopt.
    auto tied = [&](const Run& run) -> std::optional<std::size_t> {
        if (run.text == atom_text || !run.comment || *run.comment >= document.comments.size()
            || std::ranges::find(kept_ranges, *run.comment) != kept_ranges.end())
            return std::nullopt;
        return run.comment;
    };
    // A comment read from DOCX on a stretch of text: the annotation where its
    // range starts, the annotation's end at its reference.
    std::vector<std::pair<std::size_t, std::size_t>> docx_ranges;  // the run starting each, the reference
    for (std::size_t index = 0; index < runs.size(); ++index) {
        if (auto start = range_start(paragraph, index, document.comments))
            docx_ranges.emplace_back(*start, index);
    }
    // Start and end of a range find each other by name, so both must come from here. A comment
    // without an id gets one from its index, as in __Annotation__4 for index 4.
    auto range_name = [&](std::size_t comment) {
        const auto& id = document.comments[comment].id;
        return id.empty() ? fmt::format("__Annotation__{}", comment) : id;
    };
    auto open_annotation = [&](std::size_t comment) {
        // The reference is a made-up run without native markup, so annotation builds a new
        // element. A name is then added if the comment had no id, since the matching
        // annotation-end needs one to refer to.
        Run reference = Run::plain(std::string(atom_text));
        reference.comment = comment;
        if (auto annotation = this->annotation(reference)) {
            if (!annotation->attr("name"))
                annotation->set_attr("office:name", range_name(comment));
            push_node(std::move(*annotation));
        }
    };
    // A range the paragraph's own markup starts opens before its text.
    for (const auto& [start, reference] : docx_ranges) {
        if (start == reference)
            open_annotation(*runs[reference].comment);
    }
    for (auto comment : comment_ranges.starts(paragraph.native, MarkSide::BeforeText))
        open_annotation(comment);

    // Text deleted in a revision is written into its change's region whole,
    // links and comments with it; the body holds the change's point only.
    const auto kept = read_from_regions(runs);
    // A deleted run that no region from the source holds any more, or yet, and that therefore has
    // to be written into a new one.
    auto fresh_deletion = [&](std::size_t i) {
        return !kept[i] && runs[i].revision && runs[i].revision->kind == RevisionKind::Deletion && !is_change_mark(runs[i]);
    };
    // A mark that shows nothing stands inside a deletion that goes on after it.
    auto blank_mark = [&](std::size_t i) { return runs[i].is_mark() && !runs[i].revision && !is_change_mark(runs[i]); };
    // Neighbouring runs deleted in one revision, first and last included, which end up in a single
    // region.
    struct Stretch {
        std::size_t first;
        std::size_t last;
        Revision revision;
    };
    std::vector<Stretch> stretches;
    // Maps each run to its stretch, with SIZE_MAX for runs outside all of them; the lambdas below
    // depend on that value.
    std::vector<std::size_t> stretch_at(runs.size(), SIZE_MAX);
    for (std::size_t i = 0; i < runs.size(); ++i) {
        if (!fresh_deletion(i))
            continue;
        Stretch stretch{i, i, *runs[i].revision};
        // Blank marks are stepped over, but last moves only on a deletion. For deletion, mark,
        // deletion, mark, the stretch covers runs 0 to 2 and the final mark stays in the body.
        for (std::size_t j = i + 1; j < runs.size() && (fresh_deletion(j) || blank_mark(j)); ++j) {
            // Text deleted by another author or at another date starts a stretch of its own, as a
            // region records one change.
            if (fresh_deletion(j) && *runs[j].revision != stretch.revision)
                break;
            if (fresh_deletion(j))
                stretch.last = j;
        }
        // A comment's range that starts just before the deletion and ends in it lies in it.
        for (const auto& [start, reference] : docx_ranges) {
            // Only blank marks may lie between the range's start and the deletion. The stretch
            // therefore cannot grow back into the one before it, which ends in a deleted run.
            if (start < stretch.first && reference >= i && reference <= stretch.last
                && std::ranges::all_of(std::views::iota(start, i), blank_mark))
                stretch.first = start;
        }
        for (std::size_t k = stretch.first; k <= stretch.last; ++k)
            stretch_at[k] = stretches.size();
        // Scanning resumes after the stretch, so no run is put into two of them.
        i = stretch.last;
        stretches.push_back(std::move(stretch));
    }
    auto outside = [&](std::size_t i) { return stretch_at[i] == SIZE_MAX; };
    // Runs inside a stretch count as tied to no comment here, because their ranges are written
    // with the region's content and not in the body.
    auto tied_at = [&](std::size_t i) { return outside(i) ? tied(runs[i]) : std::nullopt; };
    // Whether the body writes the comment: its range starts or ends outside the stretch.
    auto in_body = [&](std::size_t comment, const Stretch& stretch) {
        auto within = [&](std::size_t i) { return i >= stretch.first && i <= stretch.last; };
        for (const auto& [start, reference] : docx_ranges) {
            if (*runs[reference].comment == comment && (!within(reference) || !within(start) || start == reference))
                return true;
        }
        for (std::size_t i = 0; i < runs.size(); ++i) {
            if (!within(i) && tied(runs[i]) == comment)
                return true;
        }
        return false;
    };
    auto write_deletion = [&](const Stretch& stretch) -> Result<void> {
        // An insertion still open ends before the deletion's point, and close_to(0) then puts that
        // point at paragraph level, outside links and spans.
        if (open_change) {
            push_node(change_mark("change-end", open_change->first));
            open_change.reset();
        }
        close_to(0);
        // A range the body opened ends where the deletion starts.
        for (const auto& [start, reference] : docx_ranges) {
            if (reference >= stretch.first && reference <= stretch.last && (start < stretch.first || start == reference))
                push_node(xml::Element("office:annotation-end").with_attr("office:name", range_name(*runs[reference].comment)));
        }
        // A deleted paragraph end closes one paragraph of the region and
        // opens the next, formatted as the part of a joined paragraph it holds.
        std::size_t part = joined ? static_cast<std::size_t>(std::ranges::count_if(joined->ends, [&](std::size_t end) { return end < stretch.first; })) : 0;
        auto part_format = [&] { return joined ? joined->parts[part]->format : paragraph.format; };
        std::vector<Paragraph> removed(1);
        removed.back().format = part_format();
        for (std::size_t k = stretch.first; k <= stretch.last; ++k) {
            // The run at a joined end stands for the paragraph end itself, so it is not copied; it
            // starts the next removed paragraph instead.
            if (joined && std::ranges::find(joined->ends, k) != joined->ends.end()) {
                ++part;
                removed.emplace_back().format = part_format();
                continue;
            }
            Run copy = runs[k];
            // The copy must lose its revision: the nested call to paragraph would otherwise see a
            // new deletion again and go on without end.
            copy.revision = std::nullopt;
            // A comment the body also writes must not appear twice, so its placeholder is left out
            // here and the text is copied without its tie to the comment.
            if (copy.comment && in_body(*copy.comment, stretch)) {
                if (copy.text == atom_text)
                    continue;
                copy.comment.reset();
            }
            removed.back().runs.push_back(std::move(copy));
        }
        // Deleted list items keep their lists, as the region holds them.
        std::vector<xml::Element> content;
        std::vector<ListEntry> items;
        // List items are collected until a piece outside a list follows, then built together.
        // Flushing before such a piece keeps the order of the content, and the last flush covers a
        // deletion that ends in a list.
        auto flush_items = [&] {
            for (auto& list : lists(std::exchange(items, {})))
                content.push_back(std::move(list));
        };
        for (const auto& piece : removed) {
            auto element = TRY(this->paragraph(piece, false, false));
            if (piece.format.list) {
                const auto& item = *piece.format.list;
                // The entry points at the format inside removed, which is not changed again before
                // the items are flushed.
                items.push_back(ListEntry{std::move(element), std::nullopt, item.kind, item.level, false, {}, &item});
                continue;
            }
            flush_items();
            content.push_back(std::move(element));
        }
        flush_items();
        // The region must exist before its point can be written, as new_region hands out the id
        // that the mark refers to.
        push_node(change_mark("change", new_region(1, stretch.revision, std::move(content))));
        // A range that starts in the deletion and ends after it starts at its point.
        for (const auto& [start, reference] : docx_ranges) {
            if (start >= stretch.first && start <= stretch.last && start != reference && reference > stretch.last)
                open_annotation(*runs[reference].comment);
        }
        return {};
    };

    for (std::size_t index = 0; index < runs.size(); ++index) {
        const auto& run = runs[index];
        // The region read from the source already holds this text, and its mark was written just
        // before.
        if (kept[index])
            continue;
        if (!outside(index)) {
            const auto& stretch = stretches[stretch_at[index]];
            TRY(write_deletion(stretch));
            // The whole stretch is done in one go, so the loop continues after its last run.
            index = stretch.last;
            continue;
        }
        // A range from an earlier paragraph ends here, or one to a later one starts.
        auto span_ends = comment_ranges.ends(run);
        auto span_starts = comment_ranges.starts(run);
        for (auto comment : span_ends)
            push_node(xml::Element("office:annotation-end").with_attr("office:name", range_name(comment)));
        for (auto comment : span_starts)
            open_annotation(comment);
        // Such a run only says where a range begins or ends; with that written, or the range moved
        // elsewhere, it has no content left.
        if (comment_ranges.moved(run) || !span_ends.empty() || !span_starts.empty())
            continue;
        auto docx_range = std::ranges::find_if(docx_ranges, [&](const auto& r) { return r.second == index; });
        // The annotation was placed where the range starts, so at the reference only its end is
        // written.
        if (docx_range != docx_ranges.end()) {
            push_node(xml::Element("office:annotation-end").with_attr("office:name", range_name(*run.comment)));
            continue;
        }
        auto range = tied_at(index);
        // If the comment's range lies on text among these runs, the annotation is written where
        // that text starts. Its placeholder is then skipped, or the comment would appear twice.
        if (run.comment && run.text == atom_text && std::ranges::find(kept_ranges, *run.comment) == kept_ranges.end()
            && holds_range(runs, *run.comment))
            continue;
        // Neighbouring runs of one comment share one range: if runs 3 to 5 are tied to it, the
        // annotation opens before run 3 and ends after run 5.
        if (range && (index == 0 || tied_at(index - 1) != range))
            open_annotation(*range);
        auto native = own_native(run.native);
        bool mark = native && (native->is("change-start") || native->is("change-end") || native->is("change"));
        std::string mark_id = mark ? std::string(native->attr("change-id").value_or("")) : std::string();
        std::string mark_local = mark ? std::string(native->local()) : std::string();
        const Revision* revision = mark || !run.revision ? nullptr : &*run.revision;
        // Inside an insertion kept from the source, in_change is set and the run is already
        // covered by the source's marks, so no second region is started for it.
        bool wanted = revision && revision->kind == RevisionKind::Insertion && !in_change;
        // One region a change: its author and date.
        if (open_change && (!wanted || revision->author != open_change->second.author || revision->date != open_change->second.date)) {
            push_node(change_mark("change-end", open_change->first));
            open_change.reset();
        }

        std::vector<xml::Element> chain;
        std::optional<std::string> source_span;
        if (auto wrapper = own_native(run.wrapper)) {
            // The wrapper is followed through the first child element of each level and gives the
            // chain of heads from outermost to innermost, without their content.
            const xml::Element* level = &*wrapper;
            while (level) {
                chain.push_back(level->shallow());
                const xml::Element* next = nullptr;
                for (const auto& child : level->elements()) {
                    next = &child;
                    break;
                }
                level = next;
            }
            // An innermost span is taken off the chain. Its style is only a candidate, which
            // span_style keeps, replaces or drops according to the run's present look.
            if (!chain.empty() && chain.back().is("span")) {
                if (auto name = chain.back().attr("style-name"))
                    source_span = std::string(*name);
                chain.pop_back();
            }
        }
        // A picture's own link is a drawing link, which office suites keep on
        // the picture. It holds the frame alone: ODF allows no span in one,
        // and LibreOffice drops both link and picture where one stands.
        std::optional<xml::Element> picture_link;
        if (auto drawing = std::ranges::find_if(chain, [](const xml::Element& e) { return e.name == "draw:a"; });
            run.image && drawing != chain.end()) {
            picture_link = std::move(*drawing);
            chain.erase(drawing);
        }
        // The search comes after the picture's link has been erased, because that may invalidate
        // iterators into the chain.
        auto link = std::ranges::find_if(chain, [](const xml::Element& e) { return e.is("a"); });
        // With no link in the model, link elements from the source are removed, so a link taken
        // off a run is gone from the output as well.
        if (!run.style.link) {
            std::erase_if(chain, [](const xml::Element& e) { return e.is("a"); });
            picture_link.reset();
        } else if (picture_link || (run.image && link == chain.end())) {
            if (!picture_link)
                picture_link = xml::Element("draw:a").with_attr("xlink:type", "simple");
            picture_link->set_attr("xlink:href", *run.style.link->name());
        } else if (link != chain.end()) {
            // Only the address is replaced, so the source link's other attributes are kept.
            link->set_attr("xlink:href", *run.style.link->name());
        } else {
            // A new link goes outermost, around any wrappers the run already has.
            chain.insert(chain.begin(),
                         xml::Element("text:a").with_attr("xlink:type", "simple").with_attr("xlink:href", *run.style.link->name()));
        }
        std::size_t prefix = 0;
        // Wrappers shared with the run before stay open, so one link over several runs remains one
        // element. With a link and span A open and a chain of the same link and span B, the prefix
        // is 1: A is closed and B opened.
        while (prefix < open.size() && prefix < chain.size() && same_head(open[prefix], chain[prefix]))
            ++prefix;
        close_to(prefix);
        for (std::size_t i = prefix; i < chain.size(); ++i)
            open.push_back(std::move(chain[i]));

        // The start mark is written after the wrappers are opened, and therefore goes inside the
        // innermost one, next to the run's own content.
        if (wanted && !open_change) {
            auto id = new_region(0, *revision);
            push_node(change_mark("change-start", id));
            open_change.emplace(id, *revision);
        }
        std::optional<Run> with_face;
        if (auto font = markup_font(run, DocFormat::Odt)) {
            // A copy is changed because the font concerns only the markup; the run in the document
            // stays as it is.
            with_face = run;
            with_face->style.font = font;
        }
        auto span_name = span_style(with_face ? *with_face : run, open, pstyle, source_span);

        std::vector<xml::Node> content;
        // Remembers whether the run is an object and not text; this later decides how a blank
        // after it is written.
        bool object = run.image || run.note || (run.comment && run.text == atom_text) || run.field || native;
        if (auto endnote = run.endnote(); endnote && !native && *endnote < document.endnotes.size()) {
            object = true;
            content.emplace_back(TRY(endnote_object(document.endnotes[*endnote])));
        } else if (run.image) {
            if (auto frame = image_object(*run.image); frame && picture_link)
                content.emplace_back(std::move(*picture_link).with_child(std::move(*frame)));
            else if (frame)
                content.emplace_back(std::move(*frame));
        } else if (run.note) {
            if (auto note = TRY(note_object(*run.note)))
                content.emplace_back(std::move(*note));
        } else if (run.comment && run.text == atom_text) {
            if (auto annotation = this->annotation(run))
                content.emplace_back(std::move(*annotation));
        } else if (run.field) {
            if (auto field = field_object(run))
                content.emplace_back(std::move(*field));
        } else if (run.native) {
            // Native data is tried in order: ODT markup as it stands, then bookmarks from another
            // format, then hidden text in a span that is not displayed, and finally its plain
            // text.
            if (native) {
                content.emplace_back(std::move(*native));
            } else if (auto marks = bookmark_elements(run.native, MarkSide::Inline); !marks.empty()) {
                for (auto& mark : marks)
                    content.emplace_back(std::move(mark));
            } else if (!run.hidden().empty()) {
                auto hidden = styled("text", std::nullopt, std::nullopt, "text-properties",
                                     [](xml::Element& properties) { properties.set_attr("text:display", "none"); });
                xml::Element span("text:span");
                span.set_attr("text:style-name", register_style(std::move(hidden), "RvT"));
                span.children = text_nodes(run.hidden(), space);
                content.emplace_back(std::move(span));
            } else {
                content = text_nodes(run.native->text, space);
            }
        } else {
            content = text_nodes(run.text, space);
        }
        // A change mark shows nothing: the reader collapses a space after it
        // into the one before, so such a space is written as text:s.
        if (object && !mark)
            space = false;
        // A run that produced no nodes gets no span, so no empty elements are left behind.
        if (span_name && !content.empty()) {
            xml::Element span("text:span");
            span.set_attr("text:style-name", *span_name);
            span.children = std::move(content);
            push_node(std::move(span));
        } else {
            for (auto& node : content)
                push_node(std::move(node));
        }

        // The state changes only after the mark has been written. It lives in the writer, so an
        // insertion of the source that runs over several paragraphs is still known in the next
        // one.
        if (mark) {
            if (mark_local == "change-end") {
                in_change = false;
            } else if (auto found = regions.find(mark_id); found != regions.end()) {
                const auto& region = found->second;
                if (mark_local == "change-start" && region.kind == 0)
                    in_change = true;
            }
        }
        // The range ends when the next run is not tied to the same comment, or when there is no
        // next run. A run inside a deletion counts as untied and so ends it too.
        if (range && (index + 1 == runs.size() || tied_at(index + 1) != range))
            push_node(xml::Element("office:annotation-end").with_attr("office:name", range_name(*range)));
        for (const auto& [start, reference] : docx_ranges) {
            if (start == index && reference != index)
                open_annotation(*runs[reference].comment);
        }
    }
    // An inserted end is left in its insertion, which the next paragraph ends.
    if (const auto& mark = paragraph.mark_revision; mark && mark->kind == RevisionKind::Insertion && !in_change && followed) {
        // The paragraph end continues an open insertion only if author and date are the same;
        // otherwise that one is ended and a region of its own is started for the end.
        if (open_change && (open_change->second.author != mark->author || open_change->second.date != mark->date)) {
            push_node(change_mark("change-end", open_change->first));
            open_change.reset();
        }
        if (!open_change) {
            auto id = new_region(0, *mark);
            close_to(0);
            push_node(change_mark("change-start", id));
            open_change.emplace(id, *mark);
        }
        // Handing the change over leaves open_change empty, so the lines below write no end mark
        // for it; the next call takes it up and closes it when due.
        m_carried_change = std::exchange(open_change, std::nullopt);
    }
    if (open_change)
        push_node(change_mark("change-end", open_change->first));
    // All wrappers have to be closed before root is read, and what follows belongs to the
    // paragraph, not to its last link or span.
    close_to(0);
    for (auto comment : comment_ranges.starts(paragraph.native, MarkSide::AfterText))
        open_annotation(comment);
    if (foreign) {
        for (auto& mark : bookmark_elements(paragraph.native, MarkSide::AfterText))
            root.emplace_back(std::move(mark));
    }
    // Markers kept from the source enclose the generated content, those at the start before it and
    // those at the end after it; they are moved out of source, which is not used afterwards.
    for (auto& marker : source.markers.start)
        element.push(std::move(marker));
    for (auto& node : root)
        element.push(std::move(node));
    for (auto& marker : source.markers.end)
        element.push(std::move(marker));
    return element;
}

} // namespace core::document::odt
