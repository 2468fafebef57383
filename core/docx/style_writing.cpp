// Styles the writer adds when the package has none of the meaning it needs.
// The formatting is fixed so that titles, headings, quotations, code, links
// and note marks look right in a document written from any source format.
#include <algorithm>

#include "core/docx/markup.hpp"
#include "core/docx/styles.hpp"

namespace core::document::docx {
namespace {

// Names are given with their prefix, as in "w:after"; the values count twentieths of a point, so
// "80" is 4 points.
xml::Element spacing(std::initializer_list<std::pair<const char*, const char*>> values) {
    auto element = wel("spacing");
    for (const auto& [name, value] : values)
        element.set_attr(name, value);
    return element;
}

xml::Element val(std::string_view name, std::string_view value) { return wel(name).with_attr("w:val", value); }

// The pPr and rPr children of an added style; pPr may stay empty.
std::pair<std::vector<xml::Element>, std::vector<xml::Element>> formatting(Preset preset) {
    using Kind = Preset::Kind;
    switch (preset.kind) {
    case Kind::Title:
        // w:sz counts half-points, so the title is 28 points high.
        return {{spacing({{"w:after", "80"}}), wel("contextualSpacing")}, {val("sz", "56")}};
    case Kind::Heading: {
        // Levels outside 1 to 3 are pulled into that range. w:outlineLvl counts from zero: level 2
        // writes "1" and size "28", which is 14 points.
        int level = std::clamp<int>(preset.level, 1, 3);
        return {{wel("keepNext"), spacing({{"w:before", "240"}, {"w:after", "60"}}), val("outlineLvl", std::to_string(level - 1))},
                {wel("b"), val("sz", level == 1 ? "32" : level == 2 ? "28" : "26")}};
    }
    case Kind::Quote:
        // 864 twentieths of a point are 43.2 points, 0.6 inch, on either side.
        return {{wel("ind").with_attr("w:left", "864").with_attr("w:right", "864")}, {wel("i"), val("color", "404040")}};
    case Kind::Code:
        // No space after, so lines of code that are paragraphs of their own stand together as one
        // block.
        return {{spacing({{"w:after", "0"}})},
                {wel("rFonts").with_attr("w:ascii", "Courier New").with_attr("w:hAnsi", "Courier New").with_attr("w:cs", "Courier New"),
                 val("sz", "20")}};
    case Kind::Hyperlink: return {{}, {val("color", "0563C1"), val("u", "single")}};
    case Kind::FootnoteReference: return {{}, {val("vertAlign", "superscript")}};
    case Kind::CodeCharacter:
        return {{}, {wel("rFonts").with_attr("w:ascii", "Courier New").with_attr("w:hAnsi", "Courier New").with_attr("w:cs", "Courier New")}};
    case Kind::Normal: break;
    }
    return {};
}

// Children are pushed in the order the schema wants: name, next, qFormat, pPr, rPr. Keep it when
// adding one.
xml::Element definition(Preset preset, const std::string& id) {
    auto style = wel("style").with_attr("w:type", preset.is_role() ? "paragraph" : "character").with_attr("w:styleId", id);
    style.push(val("name", preset.name()));
    // Only a paragraph style can name the style of the paragraph that follows it.
    if (preset.is_role())
        style.push(val("next", "Normal"));
    style.push(wel("qFormat"));
    auto [paragraph, run] = formatting(preset);
    if (!paragraph.empty()) {
        auto properties = wel("pPr");
        properties.extend_elements(std::move(paragraph));
        style.push(std::move(properties));
    }
    auto properties = wel("rPr");
    properties.extend_elements(std::move(run));
    style.push(std::move(properties));
    return style;
}

} // namespace

// A style that is there already is left as it is, whatever its formatting. Adding to m_defs can
// move its entries, so pointers from an earlier chain call must not be used after this.
std::string Styles::ensure(Preset preset) {
    auto id = canonical(preset);
    if (by_id(id))
        return id;
    auto style = definition(preset, id);
    // Parsed before the element is moved into the root; with the new entry in m_defs a second call
    // finds the style and adds nothing.
    if (auto def = StyleDef::parse(style))
        m_defs.push_back(std::move(*def));
    m_root.push(std::move(style));
    m_changed = true;
    return id;
}

void Styles::number(std::string_view id, std::string_view num_id, std::uint8_t level) {
    for (auto& node : m_root.children) {
        auto* style = node.element();
        if (!style || !style->is("style") || style->attr("styleId") != id)
            continue;
        auto* properties = style->child("pPr");
        if (!properties) {
            // Before w:rPr, as the schema orders a style.
            auto at = std::ranges::find_if(style->children, [](const xml::Node& child) {
                const auto* element = child.element();
                return element && (element->is("rPr") || element->is("tblPr") || element->is("trPr") || element->is("tcPr"));
            });
            // Without any of those elements the position is the end. The pointer is fetched again
            // because it was null until now.
            style->children.insert(at, wel("pPr"));
            properties = style->child("pPr");
        }
        // Any old numbering goes first, so calling this twice leaves one w:numPr, the later one.
        std::erase_if(properties->children, [](const xml::Node& child) {
            const auto* element = child.element();
            return element && element->is("numPr");
        });
        auto numbering = wel("numPr");
        // A missing w:ilvl means the first level; level 2 writes "2", ahead of w:numId as the
        // schema orders them.
        if (level > 0)
            numbering.push(val("ilvl", std::to_string(level)));
        numbering.push(val("numId", num_id));
        // After the properties the schema puts first.
        static constexpr std::string_view before[] = {"pStyle", "keepNext", "keepLines", "pageBreakBefore", "framePr", "widowControl"};
        // Stops at the first element not in the list and passes over nodes that are not elements.
        // With keepNext and spacing present, the numbering lands between them.
        auto at = std::ranges::find_if(properties->children, [](const xml::Node& child) {
            const auto* element = child.element();
            return element && std::ranges::none_of(before, [&](std::string_view name) { return element->is(name); });
        });
        properties->children.insert(at, std::move(numbering));
        // Parsed anew so that Styles::list sees the numbering at once; if parsing fails the old
        // entry stays.
        for (auto& def : m_defs) {
            if (def.style_id == id) {
                if (auto parsed = StyleDef::parse(*style))
                    def = std::move(*parsed);
            }
        }
        m_changed = true;
        return;
    }
}

} // namespace core::document::docx
