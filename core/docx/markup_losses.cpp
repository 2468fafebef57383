// What the markup a DOCX read keeps loses in another format: the other
// writers show a Native's text alone, so each construct the model does not
// hold is named where the page shows it; markup that shows nothing (a
// language tag, proofing marks, Word's own bookmarks) or that the model
// carries besides (styles' looks, list numbers, links, bookmarks, comments,
// notes) is no loss.
#include "core/docx/docx.hpp"

#include <algorithm>
#include <string_view>
#include <utility>

#include "core/document/conversion_losses.hpp"
#include "core/docx/markup.hpp"
#include "core/package/xml.hpp"

namespace core::document::docx {
namespace {

bool is_on(const xml::Element& element) {
    auto value = element.attr("val");
    return !value || (*value != "0" && *value != "false" && *value != "off" && *value != "none");
}

struct Tally {
    DocFormat target = DocFormat::Odt;
    Losses losses;
    // A field's begin and end may stand in runs apart: the instruction read so far, and whether its shown text links.
    std::optional<std::string> instruction;
    bool in_result = false;
    bool linked = false;
    bool first_section = true;  // the body's first section starts the document: its type breaks nothing

    void add(const LossKind& kind, std::size_t count = 1) { losses.add(kind, count); }
};

// A section break that starts a page or columns; one that goes on on the
// same page in one column changes nothing the model's sections show. The
// word processors' formats start a page style where a page starts: only
// columns are lost there.
bool breaks_layout(const xml::Element& section, DocFormat target, bool first) {
    const auto* type = section.child("type");
    const auto* columns = section.child("cols");
    const bool continuous = first || (type && type->attr("val") == "continuous");
    const bool several = columns && columns->attr("num").value_or("1") != "1";
    const bool paged = target == DocFormat::Odt || target == DocFormat::Rtf || target == DocFormat::Rtfd;
    return (!continuous && !paged) || several;
}

// A border side with a line: an empty "pBdr", or sides of "none", take a style's borders away.
bool drawn(const xml::Element& side) {
    auto value = side.attr("val").value_or("none");
    return value != "none" && value != "nil";
}

// Properties of a paragraph the model does not read, beside its range marks.
void paragraph_properties(const xml::Element& ppr, Tally& tally) {
    bool border = false;
    for (const auto& child : ppr.elements()) {
        if (child.is("framePr"))
            tally.add(text_boxes);
        else if (child.is("tabs") && std::ranges::any_of(child.elements(), [](const xml::Element& tab) { return tab.attr("val") != "clear"; }))
            tally.add(tab_stops);
        else if ((child.is("pBdr") && std::ranges::any_of(child.elements(), [](const xml::Element& side) { return drawn(side); }))
                 || (child.is("shd") && child.attr("fill").value_or("auto") != "auto"))
            border = true;
        else if (child.is("sectPr") && breaks_layout(child, tally.target, std::exchange(tally.first_section, false)))
            tally.add(section_breaks);
    }
    if (border)
        tally.add(paragraph_borders);
}

// A run's properties the model does not read.
bool capitalised(const xml::Element& rpr) {
    return std::ranges::any_of(rpr.elements(), [](const xml::Element& e) { return (e.is("smallCaps") || e.is("caps")) && is_on(e); });
}

// The opening of the elements around a run: their heads, the run's own leftover properties inside.
bool wrapper_capitalised(const xml::Element& wrapper) {
    const xml::Element* at = &wrapper;
    while (at && !at->is("r")) {
        const xml::Element* inner = nullptr;
        for (const auto& child : at->elements())
            inner = &child;
        at = inner;
    }
    const auto* rpr = at ? at->child("rPr") : nullptr;
    return rpr && capitalised(*rpr);
}

void field_char(const xml::Element& element, Tally& tally) {
    auto type = element.attr("fldCharType").value_or("");
    if (type == "begin") {
        tally.instruction.emplace();
        tally.in_result = false;
        tally.linked = false;
    } else if (type == "separate") {
        tally.in_result = true;
    } else if (type == "end" && tally.instruction) {
        std::string_view instruction = *tally.instruction;
        instruction.remove_prefix(std::min(instruction.find_first_not_of(' '), instruction.size()));
        // A link field whose text links was carried as the link; an index
        // entry's mark shows nothing (the index it feeds is a field of its own).
        const bool carried = instruction.starts_with("HYPERLINK") && tally.linked;
        const bool mark = instruction.starts_with("XE ") || instruction.starts_with("TC ");
        if (!carried && !mark)
            tally.add(fields);
        tally.instruction.reset();
    }
}

// A run kept whole, or an element of the paragraph kept as it stood.
void run_markup(const xml::Element& element, Tally& tally) {
    if (element.is("r")) {
        for (const auto& child : element.elements()) {
            if (child.is("fldChar"))
                field_char(child, tally);
            else if ((child.is("instrText") || child.is("delInstrText")) && tally.instruction)
                *tally.instruction += child.text();
            else if ((child.is("drawing") || child.is("pict") || child.is("AlternateContent")) && find_content(child, "txbxContent"))
                tally.add(text_boxes);
            else if (child.is("object"))
                tally.add(embedded_objects);
        }
    } else if (element.is("moveFrom")) {
        tally.add(tracked_changes);
    } else if (element.is("sdt")) {
        tally.add(content_controls);
    } else if (element.is("oMath") || element.is("oMathPara")) {
        tally.add(equations);
    } else if (element.is("fldSimple")) {
        tally.add(fields);
    }
}

void paragraph(const Paragraph& paragraph, Tally& tally) {
    if (paragraph.native && paragraph.native->format == DocFormat::Docx)
        if (auto element = xml::parse(paragraph.native->xml))
            if (const auto* ppr = element->child("pPr"))
                paragraph_properties(*ppr, tally);
    std::string_view last_wrapper;
    for (const auto& run : paragraph.runs) {
        if (tally.in_result && run.style.link)
            tally.linked = true;
        if (run.native && run.native->format == DocFormat::Docx && !run.native->xml.empty())
            if (auto element = xml::parse(run.native->xml))
                run_markup(*element, tally);
        // Runs of one stretch share their wrapper: a stretch counts once.
        if (!run.wrapper || run.wrapper->format != DocFormat::Docx) {
            last_wrapper = {};
            continue;
        }
        if (std::exchange(last_wrapper, run.wrapper->xml) == run.wrapper->xml)
            continue;
        auto wrapper = xml::parse(run.wrapper->xml);
        if (!wrapper)
            continue;
        if (wrapper_capitalised(*wrapper))
            tally.add(capitals);
        // A page field arrives as a page field, whatever its switches.
        if (!run.field && (wrapper->is("fldSimple") || wrapper->find("fldSimple")))
            tally.add(fields);
    }
}

void table(const Table& table, Tally& tally) {
    for (const auto& row : table.rows) {
        for (const auto& cell : row.cells) {
            if (!cell.native || cell.native->format != DocFormat::Docx)
                continue;
            auto element = xml::parse(cell.native->xml);
            const auto* tcpr = element ? element->child("tcPr") : nullptr;
            const auto* merge = tcpr ? tcpr->child("vMerge") : nullptr;
            if (merge && merge->attr("val") == "restart")
                tally.add(row_spans);
        }
    }
}

void paragraphs(const std::vector<Paragraph>& list, Tally& tally) {
    for (const auto& p : list)
        paragraph(p, tally);
}

} // namespace

Losses markup_losses(const Document& document, DocFormat target) {
    Tally tally;
    tally.target = target;
    if (target == DocFormat::Docx)
        return {};
    for (const auto& block : document.blocks) {
        if (const auto* p = std::get_if<Paragraph>(&block)) {
            paragraph(*p, tally);
        } else if (const auto* t = std::get_if<Table>(&block)) {
            table(*t, tally);
            for (const auto* p : Document::block_paragraphs(block))
                paragraph(*p, tally);
        } else if (const auto* native = std::get_if<Native>(&block); native && native->format == DocFormat::Docx) {
            auto element = xml::parse(native->xml);
            if (element && element->is("sdt"))
                tally.add(content_controls);
        }
    }
    for (const auto& note : document.notes)
        paragraphs(note.paragraphs, tally);
    for (const auto* band : document.band_paragraphs())
        paragraphs(*band, tally);
    for (const auto& endnote : document.endnotes)
        paragraphs(endnote.paragraphs, tally);
    for (const auto& image : document.images) {
        if (!image.native || image.native->format != DocFormat::Docx)
            continue;
        auto element = xml::parse(image.native->xml);
        if (element && (find_content(*element, "anchor") || find_content(*element, "positionH")))
            tally.add(floating_pictures);
    }
    return std::move(tally.losses);
}

} // namespace core::document::docx
