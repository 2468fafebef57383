#include "core/docx/reader.hpp"

#include "core/docx/markup.hpp"
#include "core/package/native_helpers.hpp"
#include "core/package/xml.hpp"

namespace core::document::docx {

Result<std::optional<xml::Element>> Reader::enter(std::string_view part) {
    auto bytes = TRY(m_package.read(part));
    if (!bytes)
        return std::optional<xml::Element>{};
    auto root = TRY(xml::parse(*bytes));
    auto rels = TRY(opc::Relationships::load(m_package, part));
    m_part_rels = std::move(rels);
    m_lists.reset();
    return std::optional<xml::Element>{std::move(root)};
}

void Reader::leave() {
    m_part_rels.reset();
    m_lists.reset();
}

void Reader::raw(std::vector<Block>& blocks, const xml::Element& element, bool reset_lists) {
    if (reset_lists)
        m_lists.reset();
    Native native{.xml = element.to_xml(), .text = visible_text(element), .format = DocFormat::Docx};
    if (auto anchors = visible_anchors(element); !anchors.empty())
        native.names = NativeNames{{}, std::move(anchors)};
    blocks.emplace_back(std::move(native));
}

bool Reader::claim(const Parts& parts, std::optional<xml::Element>& properties, Preset preset) {
    if (!properties)
        return false;
    const auto* style = properties->child("rStyle");
    auto id = style ? style->attr("val") : std::nullopt;
    if (!id || *id != parts.styles.canonical(preset))
        return false;
    remove_children(properties->children, [](const xml::Element& child) { return child.is("rStyle"); });
    return true;
}

std::optional<Native> Reader::chain_native(const Parts& parts, const Scope& scope, std::optional<xml::Element> properties,
                                           bool note_reference) {
    auto chain = scope.chain;
    bool keep_empty = note_reference && !claim(parts, properties, {Preset::Kind::FootnoteReference, 0});
    if (scope.link) {
        auto bare = std::ranges::find_if(chain, [](const xml::Element& head) {
            return head.is("hyperlink") && head.attrs.empty() && head.children.empty();
        });
        if (bare != chain.end() && claim(parts, properties, {Preset::Kind::Hyperlink, 0}))
            chain.erase(bare);
    }
    if (keep_empty && !properties)
        properties = wel("rPr");
    if (properties) {
        sort_by_schema(properties->children, run_property_order);
        if (!keep_empty && properties->children.empty())
            properties.reset();
    }
    return run_native(chain, properties);
}

void Reader::settle_markers(std::vector<Block>& blocks, std::vector<xml::Element>& markers, bool reset_lists) {
    if (markers.empty())
        return;
    if (!blocks.empty()) {
        if (auto* paragraph = std::get_if<Paragraph>(&blocks.back())) {
            std::optional<xml::Element> element;
            if (paragraph->native && paragraph->native->format == DocFormat::Docx) {
                if (auto parsed = xml::parse(paragraph->native->xml))
                    element = std::move(*parsed);
            }
            if (!element)
                element = wel("p");
            if (!element->child("r"))
                element->push(wel("r"));
            for (auto& marker : markers)
                element->push(std::move(marker));
            markers.clear();
            paragraph->native = Native{.xml = element->to_xml(), .text = {}, .format = DocFormat::Docx};
            return;
        }
    }
    for (const auto& marker : markers)
        raw(blocks, marker, reset_lists);
    markers.clear();
}

std::vector<Paragraph> Reader::paragraphs(std::vector<Block> blocks) {
    std::vector<Paragraph> out;
    for (auto& block : blocks) {
        if (auto* paragraph = std::get_if<Paragraph>(&block)) {
            out.push_back(std::move(*paragraph));
        } else if (auto* native = std::get_if<Native>(&block)) {
            out.push_back(package::native_paragraph(std::move(*native)));
        }
    }
    return out;
}

} // namespace core::document::docx
