// Paragraphs, tables and body blocks. Stored paragraph and table markup is the
// starting point when it may be reused; only what the model says differently
// is changed.
#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "core/docx/markup.hpp"
#include "core/docx/property_readers.hpp"
#include "core/docx/writer.hpp"
#include "core/package/package_helpers.hpp"
#include "core/package/xml.hpp"

namespace core::document::docx {
namespace {

constexpr std::string_view block_names[] = {
    "altChunk", "tbl", "permStart", "permEnd", "bookmarkStart", "bookmarkEnd", "commentRangeStart", "commentRangeEnd",
    "moveFromRangeStart", "moveFromRangeEnd", "moveToRangeStart", "moveToRangeEnd",
};

bool is_block(const xml::Element& element) {
    if (std::ranges::find(block_names, element.local()) != std::end(block_names))
        return true;
    if (element.is("r"))
        return false;
    const auto* scope = element.child("sdtContent") ? element.child("sdtContent") : &element;
    return std::ranges::any_of(scope->elements(), [](const xml::Element& e) { return e.is("p") || e.is("tbl"); });
}

std::optional<std::string_view> val_of(const xml::Element& element, std::string_view name) {
    const auto* child = element.child(name);
    return child ? child->attr("val") : std::nullopt;
}

void remove_named(xml::Element& element, std::string_view name) {
    remove_children(element.children, [&](const xml::Element& e) { return e.is(name); });
}

std::string_view jc_value(Align align) {
    switch (align) {
    case Align::Center: return "center";
    case Align::Right: return "right";
    case Align::Justify: return "both";
    case Align::Left: break;
    }
    return "left";
}

void set_lines(xml::Element& spacing, float lines) {
    if (auto stored = spacing.attr("line").and_then(parse_float); stored && std::fabs(std::fabs(*stored) / 240.0f - lines) < 0.01f)
        return;
    double value = std::round(static_cast<double>(lines) * 240.0);
    remove_attrs(spacing.attrs, {"line", "lineRule"});
    spacing.set_attr("w:line", std::isnan(value) ? std::string("0") : fmt::format("{}", static_cast<long long>(value)));
    spacing.set_attr("w:lineRule", "auto");
}

void apply_spacing(xml::Element& properties, const ParagraphFormat& format) {
    if (!format.space_before && !format.space_after && !format.line_spacing && !properties.child("spacing"))
        return;
    auto& spacing = child_entry(properties, "spacing");
    auto apply = [&](std::string_view name, const std::optional<float>& value) {
        if (value)
            set_twips(spacing, name, *value);
        else
            remove_attrs(spacing.attrs, {name});
    };
    apply("before", format.space_before);
    apply("after", format.space_after);
    if (format.line_spacing)
        set_lines(spacing, *format.line_spacing);
    prune(properties, "spacing");
}

void apply_indent(xml::Element& properties, const ParagraphFormat& format) {
    if (format.indent_left == 0 && format.indent_right == 0 && format.first_line_indent == 0 && !properties.child("ind"))
        return;
    auto& ind = child_entry(properties, "ind");
    auto current = indent_of(ind);
    if (current.left != format.indent_left) {
        remove_attrs(ind.attrs, {"left", "start"});
        if (format.indent_left != 0)
            set_twips(ind, "left", format.indent_left);
    }
    if (current.right != format.indent_right) {
        remove_attrs(ind.attrs, {"right", "end"});
        if (format.indent_right != 0)
            set_twips(ind, "right", format.indent_right);
    }
    if (current.first_line != format.first_line_indent) {
        remove_attrs(ind.attrs, {"firstLine", "hanging"});
        if (format.first_line_indent > 0)
            set_twips(ind, "firstLine", format.first_line_indent);
        else if (format.first_line_indent < 0)
            set_twips(ind, "hanging", -format.first_line_indent);
    }
    prune(properties, "ind");
}

} // namespace

void Writer::apply_role(xml::Element& properties, const ParagraphFormat& format) {
    std::optional<Role> stored;
    if (auto id = val_of(properties, "pStyle"))
        stored = m_parts.styles.role(*id);
    if (!stored)
        stored = outline_heading(properties);
    const auto& wanted = format.role;
    if (stored ? *stored == wanted : wanted.is(Role::Kind::Normal))
        return;
    remove_named(properties, "pStyle");
    remove_named(properties, "outlineLvl");
    if (!wanted.is(Role::Kind::Normal))
        properties.push(wel("pStyle").with_attr("w:val", ensure_style(m_parts.styles, Preset::of_role(wanted))));
}

void Writer::apply_list(xml::Element& properties, const ParagraphFormat& format) {
    if (!format.list) {
        remove_named(properties, "numPr");
        m_lists.reset();
        return;
    }
    auto kind = format.list->kind;
    auto level = format.list->level;
    std::optional<std::string> num_id;
    if (const auto* own = properties.child("numPr"); own && val_of(*own, "numId")) {
        if (m_parts.numbering.kind(std::string(*val_of(*own, "numId")), level) == kind && val_of(*own, "ilvl").and_then(parse_u8) == level)
            num_id = std::string(*val_of(*own, "numId"));
    } else if (auto style = val_of(properties, "pStyle")) {
        if (auto inherited = m_parts.styles.list(*style);
            inherited && inherited->second == level && m_parts.numbering.kind(inherited->first, level) == kind) {
            m_lists.commit(kind, inherited->first);
            return;
        }
    }
    if (!num_id) {
        auto plan = m_lists.plan(kind, level, m_parts.numbering);
        if (auto* next = std::get_if<ListPlan::Continue>(&plan.value))
            num_id = next->num_id;
        else if (std::holds_alternative<ListPlan::Restart>(plan.value))
            num_id = m_parts.numbering.restart_candidate(kind, m_lists.used);
        if (!num_id)
            num_id = m_parts.numbering.ensure(kind);
        remove_named(properties, "numPr");
        properties.push(num_pr(*num_id, level));
    }
    m_lists.commit(kind, *num_id);
}

Result<xml::Element> Writer::paragraph(const Paragraph& paragraph) {
    if (paragraph.runs.size() == 1) {
        if (auto stored = usable(paragraph.runs[0].native); stored && is_block(*stored)) {
            m_lists.reset();
            return std::move(*stored);
        }
    }
    xml::Element properties = wel("pPr");
    std::vector<xml::Element> markup;
    if (auto stored = usable(paragraph.native)) {
        if (const auto* ppr = stored->child("pPr"))
            properties = *ppr;
        for (const auto& child : stored->elements()) {
            if (!child.is("pPr"))
                markup.push_back(child);
        }
    }
    auto markers = package::Markers::split(markup, "w:r");
    apply_role(properties, paragraph.format);
    apply_list(properties, paragraph.format);
    if (jc_value(paragraph.format.align) != val_of(properties, "jc").value_or("left")
        && read_align(val_of(properties, "jc").value_or("")) != paragraph.format.align) {
        remove_named(properties, "jc");
        if (paragraph.format.align != Align::Left)
            properties.push(wel("jc").with_attr("w:val", jc_value(paragraph.format.align)));
    }
    apply_spacing(properties, paragraph.format);
    apply_indent(properties, paragraph.format);
    sort_by_schema(properties.children, paragraph_property_order);

    auto element = wel("p");
    if (!properties.children.empty() || !properties.attrs.empty())
        element.push(std::move(properties));
    for (auto& marker : markers.start)
        element.push(std::move(marker));
    element.extend_elements(TRY(paragraph_content(paragraph.runs)));
    for (auto& marker : markers.end)
        element.push(std::move(marker));
    return element;
}

Result<std::vector<xml::Element>> Writer::paragraph_elements(const std::vector<Paragraph>& paragraphs) {
    std::vector<xml::Element> out;
    for (const auto& paragraph : paragraphs)
        out.push_back(TRY(this->paragraph(paragraph)));
    if (out.empty() || !std::ranges::any_of(out, [](const xml::Element& e) { return e.is("p"); }))
        out.push_back(wel("p"));
    return out;
}

Result<xml::Element> Writer::table(const Table& table) {
    auto skeleton = usable(table.native);
    auto element = wel("tbl");
    std::vector<const xml::Element*> row_heads;
    if (skeleton) {
        for (const auto& child : skeleton->elements()) {
            if (child.is("tr"))
                row_heads.push_back(&child);
        }
    }
    std::size_t columns = std::max<std::size_t>(table.columns(), 1);
    if (skeleton && skeleton->child("tblPr")) {
        element.push(*skeleton->child("tblPr"));
    } else {
        auto borders = wel("tblBorders");
        for (auto side : {"top", "left", "bottom", "right", "insideH", "insideV"})
            borders.push(wel(side).with_attr("w:val", "single").with_attr("w:sz", "4").with_attr("w:space", "0").with_attr("w:color", "auto"));
        element.push(wel("tblPr")
                         .with_child(wel("tblW").with_attr("w:w", "0").with_attr("w:type", "auto"))
                         .with_child(std::move(borders)));
    }
    bool widths_fit = table.widths.size() == columns;
    if (skeleton && skeleton->child("tblGrid") && !widths_fit
        && std::ranges::distance(skeleton->child("tblGrid")->elements()) == static_cast<std::ptrdiff_t>(columns)) {
        element.push(*skeleton->child("tblGrid"));
    } else {
        auto grid = wel("tblGrid");
        auto widths = widths_fit ? table.widths : table.column_widths(451.3f);
        for (float width : widths) {
            auto col = wel("gridCol");
            set_twips(col, "w", width);
            grid.push(std::move(col));
        }
        element.push(std::move(grid));
    }
    for (std::size_t r = 0; r < table.rows.size(); ++r) {
        const auto& row = table.rows[r];
        // Positional heads only while the rows still line up with the source.
        const xml::Element* head = row_heads.size() == table.rows.size() ? row_heads[r] : nullptr;
        auto tr = wel("tr");
        std::vector<const xml::Element*> cell_heads;
        if (head) {
            for (const auto& child : head->elements()) {
                if (child.is("tc"))
                    cell_heads.push_back(&child);
                else
                    tr.push(child);
            }
        }
        for (std::size_t c = 0; c < row.cells.size(); ++c) {
            const auto& cell = row.cells[c];
            auto tc = wel("tc");
            xml::Element tcpr = wel("tcPr");
            if (c < cell_heads.size() && cell_heads[c]->child("tcPr"))
                tcpr = *cell_heads[c]->child("tcPr");
            remove_named(tcpr, "gridSpan");
            if (cell.effective_span() > 1)
                tcpr.push(wel("gridSpan").with_attr("w:val", std::to_string(cell.effective_span())));
            // A continued vertical merge hides its own text; a cell that holds
            // text (e.g. after rows moved) must stand on its own.
            if (const auto* merge = tcpr.child("vMerge"); merge && merge->attr("val").value_or("continue") != "restart"
                && !cell.text().empty())
                remove_named(tcpr, "vMerge");
            sort_by_schema(tcpr.children, cell_property_order);
            if (!tcpr.children.empty())
                tc.push(std::move(tcpr));
            tc.extend_elements(TRY(paragraph_elements(cell.paragraphs)));
            tr.push(std::move(tc));
        }
        if (row.cells.empty())
            tr.push(wel("tc").with_child(wel("p")));
        element.push(std::move(tr));
    }
    m_lists.reset();
    return element;
}

Result<std::vector<xml::Element>> Writer::blocks(const std::vector<Block>& blocks) {
    std::vector<xml::Element> out;
    for (const auto& block : blocks) {
        if (const auto* paragraph = std::get_if<Paragraph>(&block)) {
            out.push_back(TRY(this->paragraph(*paragraph)));
        } else if (const auto* table = std::get_if<Table>(&block)) {
            out.push_back(TRY(this->table(*table)));
        } else if (std::holds_alternative<PageBreak>(block)) {
            m_lists.reset();
            out.push_back(wel("p").with_child(wel("r").with_child(wel("br").with_attr("w:type", "page"))));
        } else if (std::holds_alternative<Rule>(block)) {
            m_lists.reset();
            auto bottom = wel("bottom").with_attr("w:val", "single").with_attr("w:sz", "6").with_attr("w:space", "1").with_attr("w:color", "auto");
            out.push_back(wel("p").with_child(wel("pPr").with_child(wel("pBdr").with_child(std::move(bottom)))));
        } else if (const auto* native = std::get_if<Native>(&block)) {
            m_lists.reset();
            if (auto stored = usable(*native))
                out.push_back(std::move(*stored));
            else
                out.push_back(TRY(this->paragraph(Paragraph::plain(native->text))));
        }
    }
    return out;
}

} // namespace core::document::docx
