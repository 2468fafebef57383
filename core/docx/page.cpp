/*
 * Reads page geometry from a section's properties and collects a body's sections with their
 * inherited header and footer references filled in. read_page starts from a default PageSetup and
 * replaces only the fields whose attributes can be read, so one bad value does not spoil the
 * others. body_sections fills in copies and leaves the body as it was; final_section runs it and
 * keeps just the last section.
 */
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
    // Each side is matched on its own against both sides of each paper, so landscape needs no case
    // of its own. For an exact side of 595.276 pt the file holds 11906 twentieths, read as 595.3;
    // both round to 11906, and 595.276 is returned.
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

// The sign is dropped, so -1440 twentieths read as 72 pt. Unlike a page side, a margin may be
// zero.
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

namespace {

// Gives the first match in document order, or null. The pointer leads into `section` and is good
// only while that element stays in place.
const xml::Element* reference_in(const xml::Element& section, std::string_view name, std::string_view type) {
    for (const auto& child : section.elements()) {
        if (child.is(name) && reference_kind(child) == type)
            return &child;
    }
    return nullptr;
}

} // namespace

Sections body_sections(const xml::Element& body) {
    Sections out;
    std::vector<const xml::Element*> given;
    const xml::Element* last = nullptr;
    // A sectPr in a paragraph's properties is an earlier section; one directly under the body is
    // the last. Only the body's direct children are looked at.
    for (const auto& child : body.elements()) {
        if (child.is("sectPr")) {
            last = &child;
        } else if (const auto* properties = child.is("p") ? child.child("pPr") : nullptr) {
            if (const auto* section = properties->child("sectPr"))
                given.push_back(section);
        }
    }
    // Added at the end so that positions in `given` follow section order, which the backward
    // search below relies on.
    if (last)
        given.push_back(last);
    std::vector<xml::Element> shown;
    for (std::size_t i = 0; i < given.size(); ++i) {
        xml::Element out_section = *given[i];
        for (std::string_view name : {"headerReference", "footerReference"}) {
            for (std::string_view type : {"default", "first", "even"}) {
                if (reference_in(*given[i], name, type))
                    continue;
                // Walks from the section before this one towards the first and stops at the
                // nearest match: if sections 0 and 1 both name a default header and 2 does not, 2
                // gets that of 1. For i = 0 the body never runs.
                for (std::size_t before = i; before-- > 0;) {
                    if (const auto* inherited = reference_in(*given[before], name, type)) {
                        out_section.push(*inherited);
                        break;
                    }
                }
            }
        }
        shown.push_back(std::move(out_section));
    }
    // The body's own section was added last, so its filled copy is at the back.
    if (last) {
        out.last = std::move(shown.back());
        shown.pop_back();
    }
    out.earlier = std::move(shown);
    return out;
}

std::optional<xml::Element> final_section(const xml::Element& body) { return body_sections(body).last; }

} // namespace core::document::docx
