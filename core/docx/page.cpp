#include "core/docx/page.hpp"

#include <cmath>
#include <string_view>
#include <vector>

#include "core/docx/property_readers.hpp"

namespace core::document::docx {
namespace {

// A side written in whole twentieths from a named paper's exact side reads as
// that side again, so a default page comes back equal after a save.
float paper_side(float points) {
    for (auto paper : {PaperSize::A4, PaperSize::Letter, PaperSize::A5, PaperSize::Legal}) {
        auto sides = paper_sides(paper);
        for (float exact : {sides.short_side, sides.long_side}) {
            if (std::round(exact * 20.0f) == std::round(points * 20.0f))
                return exact;
        }
    }
    return points;
}

// A page side must be a positive length; anything else keeps the default.
void set_side(float& side, const xml::Element& size, std::string_view attribute) {
    if (auto value = twips(size, attribute); value && *value > 0)
        side = paper_side(*value);
}

void set_margin(float& margin, const xml::Element& margins, std::string_view attribute) {
    if (auto value = twips(margins, attribute))
        margin = std::fabs(*value);
}

} // namespace

PageSetup read_page(const xml::Element* section_properties) {
    PageSetup page;
    if (!section_properties)
        return page;
    if (const auto* size = section_properties->child("pgSz")) {
        set_side(page.width, *size, "w");
        set_side(page.height, *size, "h");
    }
    if (const auto* margins = section_properties->child("pgMar")) {
        set_margin(page.margin_top, *margins, "top");
        set_margin(page.margin_right, *margins, "right");
        set_margin(page.margin_bottom, *margins, "bottom");
        set_margin(page.margin_left, *margins, "left");
        set_margin(page.header_distance, *margins, "header");
        set_margin(page.footer_distance, *margins, "footer");
    }
    return page;
}

std::optional<xml::Element> final_section(const xml::Element& body) {
    std::vector<const xml::Element*> earlier;
    const xml::Element* last = nullptr;
    for (const auto& child : body.elements()) {
        if (child.is("sectPr")) {
            last = &child;
        } else if (const auto* properties = child.is("p") ? child.child("pPr") : nullptr) {
            if (const auto* section = properties->child("sectPr"))
                earlier.push_back(section);
        }
    }
    if (!last)
        return std::nullopt;
    auto reference_in = [](const xml::Element& section, std::string_view name, std::string_view type) -> const xml::Element* {
        for (const auto& child : section.elements()) {
            if (child.is(name) && reference_kind(child) == type)
                return &child;
        }
        return nullptr;
    };
    xml::Element out = *last;
    for (std::string_view name : {"headerReference", "footerReference"}) {
        for (std::string_view type : {"default", "first"}) {
            if (reference_in(*last, name, type))
                continue;
            for (auto it = earlier.rbegin(); it != earlier.rend(); ++it) {
                if (const auto* inherited = reference_in(**it, name, type)) {
                    out.push(*inherited);
                    break;
                }
            }
        }
    }
    return out;
}

} // namespace core::document::docx
