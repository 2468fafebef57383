// Paragraphs, tables and body blocks. Stored paragraph and table markup is the
// starting point when it may be reused; only what the model says differently
// is changed.
#include <algorithm>
#include <cmath>
#include <numeric>

#include <fmt/format.h>

#include "core/document/heading_outline.hpp"
#include "core/docx/markup.hpp"
#include "core/docx/property_readers.hpp"
#include "core/docx/writer.hpp"
#include "core/package/package_helpers.hpp"
#include "core/package/xml.hpp"

namespace core::document::docx {
namespace {

// Elements that count as block markup by name alone, because several of them, such as the range
// markers, hold nothing a look at their children could recognise.
constexpr std::string_view block_names[] = {
    "altChunk", "tbl", "permStart", "permEnd", "bookmarkStart", "bookmarkEnd", "commentRangeStart", "commentRangeEnd",
    "moveFromRangeStart", "moveFromRangeEnd", "moveToRangeStart", "moveToRangeEnd",
};

// Tells whether stored markup stands between paragraphs rather than inside one. paragraph() asks
// this of a lone run's native markup, to decide whether to give it back whole instead of wrapping
// it in a w:p.
bool is_block(const xml::Element& element) {
    if (std::ranges::find(block_names, element.local()) != std::end(block_names))
        return true;
    // Runs are ruled out before the children are looked at, so a run is inline whatever it holds.
    if (element.is("r"))
        return false;
    // A content control keeps its content one level down, in sdtContent, so the scan starts there.
    // Direct children alone are looked at: a control round a table is a block, one round runs is
    // not.
    const auto* scope = element.child("sdtContent") ? element.child("sdtContent") : &element;
    return std::ranges::any_of(scope->elements(), [](const xml::Element& e) { return e.is("p") || e.is("tbl"); });
}

// Gives the val attribute of a named child; none both when the child is missing and when it has no
// val. The result is a view of the element's own text, so copy it before removing that child.
std::optional<std::string_view> val_of(const xml::Element& element, std::string_view name) {
    const auto* child = element.child(name);
    return child ? child->attr("val") : std::nullopt;
}

void remove_named(xml::Element& element, std::string_view name) {
    remove_children(element.children, [&](const xml::Element& e) { return e.is(name); });
}

// The row's repeat-as-header flag as the model has it; the rest of its properties stay.
void mark_header(xml::Element& tr, bool header) {
    auto* trpr = tr.child("trPr");
    if (!header) {
        // Taking the flag off never creates a trPr, and one that is already there stays even if
        // this empties it.
        if (trpr)
            remove_named(*trpr, "tblHeader");
        return;
    }
    // A stored flag that is already on is left exactly as written. One that is present but
    // switched off falls through and is replaced.
    if (trpr && trpr->child("tblHeader") && is_on(*trpr->child("tblHeader")))
        return;
    if (!trpr) {
        tr.push(wel("trPr"));
        // Looked up again after the push, since the pointer from before was null.
        trpr = tr.child("trPr");
    }
    remove_named(*trpr, "tblHeader");
    trpr->push(wel("tblHeader"));
}

// Justify is "both" in WordprocessingML. Left shares the fallback after the switch; paragraph()
// writes no jc at all for it.
std::string_view jc_value(Align align) {
    switch (align) {
    case Align::Center: return "center";
    case Align::Right: return "right";
    case Align::Justify: return "both";
    case Align::Left: break;
    }
    return "left";
}

// Line spacing in 240ths of a line; the rule becomes "auto" even when the
// stored number already agrees, since the model holds a multiple.
void set_lines(xml::Element& spacing, float lines) {
    auto stored = spacing.attr("line").and_then(parse_float);
    // The stored text is copied before remove_attrs takes the attribute away. It is kept when it
    // agrees within 0.01 of a line: "277" is 1.154 lines and stays for a model value of 1.15,
    // while 1.5 against it gives a new "360".
    std::string line = stored ? std::string(*spacing.attr("line")) : std::string();
    if (!stored || std::fabs(std::fabs(*stored) / 240.0f - lines) >= 0.01f) {
        // Casting NaN or a double outside the range of long long is undefined, so those cases are
        // given as text before the cast is reached. A NaN with a readable stored number never gets
        // here, as its comparison is false and the stored text stays.
        double value = std::round(static_cast<double>(lines) * 240.0);
        if (std::isnan(value))
            line = "0";
        else if (value >= 9.2233720368547758e18)
            line = "9223372036854775807";
        else if (value <= -9.2233720368547758e18)
            line = "-9223372036854775808";
        else
            line = std::to_string(static_cast<long long>(value));
    }
    remove_attrs(spacing.attrs, {"line", "lineRule"});
    spacing.set_attr("w:line", line);
    spacing.set_attr("w:lineRule", "auto");
}

// Carries the spacing before, after and between lines over to w:spacing. A value the model lacks
// removes the stored attribute, except for a line height under a rule other than "auto", which the
// model cannot express.
void apply_spacing(xml::Element& properties, const ParagraphFormat& format) {
    // With nothing wanted and nothing stored there is no work; going on would create an entry just
    // to empty it again.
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
    if (format.line_spacing) {
        set_lines(spacing, *format.line_spacing);
    } else if (auto rule = spacing.attr("lineRule"); !rule || *rule == "auto") {
        // An exact or at-least line height is not the model's to drop.
        if (spacing.attr("line"))
            remove_attrs(spacing.attrs, {"line", "lineRule"});
    }
    // The removals above may have left the entry with nothing in it, so pruning has to come last.
    prune(properties, "spacing");
}

bool near(float a, float b) { return std::fabs(a - b) < 0.01f; }

// Writes one side of w:ind under the name the stored markup uses.
void set_indent(xml::Element& ind, std::string_view name, std::string_view alternative, float value) {
    // The alternative name is used only where it is the one stored: markup with just "start" gets
    // "start" back, and markup with both or neither gets "left". Both are removed first so that
    // two names never state different values for one side.
    auto used = !ind.attr(name) && ind.attr(alternative) ? alternative : name;
    remove_attrs(ind.attrs, {name, alternative});
    if (value != 0)
        set_twips(ind, used, value);
}

// Compares the model with the indents read back from the stored markup and rewrites only the sides
// that differ, so rounding in reading does not disturb an unedited paragraph.
void apply_indent(xml::Element& properties, const ParagraphFormat& format) {
    const auto* stored = properties.child("ind");
    auto current = stored ? indent_of(*stored) : Indent{};
    if (near(current.left, format.indent_left) && near(current.right, format.indent_right)
        && near(current.first_line, format.first_line_indent))
        return;
    auto& ind = child_entry(properties, "ind");
    if (!near(current.left, format.indent_left))
        set_indent(ind, "left", "start", format.indent_left);
    if (!near(current.right, format.indent_right))
        set_indent(ind, "right", "end", format.indent_right);
    // The model holds one signed number where the markup has two attributes. Both are removed
    // before one is written: 18 becomes firstLine 18, -18 becomes hanging 18, and zero leaves
    // neither.
    if (!near(current.first_line, format.first_line_indent)) {
        remove_attrs(ind.attrs, {"firstLine", "hanging"});
        if (format.first_line_indent > 0)
            set_twips(ind, "firstLine", format.first_line_indent);
        else if (format.first_line_indent < 0)
            set_twips(ind, "hanging", -format.first_line_indent);
    }
    prune(properties, "ind");
}

} // namespace

// The numbering id and level that the paragraph's style gives, or none without a style.
// apply_list() falls back on it where the paragraph has no numPr of its own, and has to cancel it
// when the paragraph is in no list.
std::optional<std::pair<std::string, std::uint8_t>> Writer::inherited_list(const xml::Element& properties) const {
    auto style = val_of(properties, "pStyle");
    return style ? m_parts.styles.list(*style) : std::nullopt;
}

// Finds the role the stored markup already shows, from the style first and then from an outline
// level, and touches the markup only when the model wants another. It must run before
// apply_list(), which reads the pStyle left here.
void Writer::apply_role(xml::Element& properties, const ParagraphFormat& format) {
    std::optional<Role> stored;
    if (auto id = val_of(properties, "pStyle"))
        stored = m_parts.styles.role(*id);
    // Records that the role came from the style itself, before the outline level can fill it in. A
    // style that merely sits beside an outline level is not the cause of the role and may stay
    // when the paragraph becomes Normal.
    bool styled = stored.has_value();
    if (!stored)
        stored = outline_heading(properties);
    const auto& wanted = format.role;
    // Without any stored role, Normal already holds, so a custom style that has none is not
    // replaced.
    if (stored ? *stored == wanted : wanted.is(Role::Kind::Normal))
        return;
    remove_named(properties, "outlineLvl");
    // A custom style that carries no role stays when the paragraph becomes Normal.
    if (!wanted.is(Role::Kind::Normal) || styled)
        remove_named(properties, "pStyle");
    if (!wanted.is(Role::Kind::Normal))
        properties.push(wel("pStyle").with_attr("w:val", m_parts.styles.ensure(Preset::of_role(wanted))));
}

namespace {

// The number shape the item asks for; none where it leaves it to its level.
std::optional<LevelShape> wanted_shape(const ListItem& item) {
    // Bullets, items with neither a style nor a label, and items whose style is None ask for no
    // shape of their own. Returning none sends apply_list() on to its ordinary numbering.
    if (item.kind != ListKind::Numbered || (!item.number_style && !item.label) || item.number_style == NumberStyle::None)
        return std::nullopt;
    // The level's default fills whichever half the item leaves out, so an item with just a label
    // keeps the default number style.
    auto shape = default_shape(item.level);
    if (item.number_style)
        shape.style = *item.number_style;
    if (item.label)
        shape.label = *item.label;
    return shape;
}

// Past this many, items of further shapes are numbered as their level is by default.
constexpr std::size_t max_shaped_definitions = 1000;

} // namespace

// Numbers headings through their styles: one multi-level definition is made, and each heading
// style concerned is tied to its level in it. The heading paragraphs then need no numPr, which is
// the case apply_list() checks first. This has to run before any block is written.
void Writer::number_outline(std::span<const Block> body) {
    auto outline = heading_outline(body);
    if (!outline)
        return;
    // The definition takes nine levels, but only the first three can be filled here. A level the
    // outline gives no shape stays empty, and its heading style is not touched.
    std::array<std::optional<LevelShape>, 9> shapes{};
    std::array<std::string, 9> styles{};
    for (std::uint8_t q = 0; q < 3; ++q) {
        const auto& given = outline->shapes[q];
        if (!given)
            continue;
        auto shape = default_shape(q);
        if (given->style)
            shape.style = *given->style;
        if (given->label)
            shape.label = *given->label;
        shapes[q] = shape;
        styles[q] = m_parts.styles.ensure(Preset::of_role(Role::heading(static_cast<std::uint8_t>(q + 1))));
    }
    // The definition needs the style ids and the styles need the definition's num id, so the
    // styles are ensured first, then the num is added, then the styles are pointed back at it.
    auto num_id = m_parts.numbering.add_outline(shapes, styles);
    for (std::uint8_t q = 0; q < 3; ++q) {
        if (shapes[q])
            m_parts.styles.number(styles[q], num_id, q);
    }
    // paragraph() tests membership by the paragraph's address, so the blocks written later must be
    // the very objects passed in, not copies of them.
    m_outline_headings = std::move(outline->headings);
}

// Ends the list and also clears the shown counts, so the next item counts afresh. The plain
// m_lists.reset() calls elsewhere leave the counts alone.
void Writer::end_list() {
    m_lists.reset();
    m_shown.counts.clear();
}

// Finds or makes a num that shows the item's own number shape, trying the cheapest first: the
// current list, the current list reshaped, an existing shaped definition, then a new one. None
// means the item should be numbered the ordinary way. `number` is the count the item shows, so a
// list newly opened here begins at it.
std::optional<std::string> Writer::shaped_num(const ListItem& item, std::uint32_t number) {
    auto wanted = wanted_shape(item);
    if (!wanted)
        return std::nullopt;
    auto& numbering = m_parts.numbering;
    // Levels run from 0 to 8, so anything deeper is treated as the ninth.
    const std::uint8_t level = std::min<std::uint8_t>(item.level, 8);
    auto shows = [&](const std::optional<std::string>& num_id) {
        return num_id && numbering.kind(*num_id, level) == ListKind::Numbered && numbering.shape(*num_id, level) == wanted;
    };
    const auto& current = m_lists.current;
    const NumDef* current_def = current ? numbering.num(*current) : nullptr;
    // The current list already looks right. An item with its own start still needs a new num over
    // the same definition: starting at 5 gives a num that restarts this level at 5 and leaves the
    // earlier items' count alone.
    if (shows(current)) {
        if (!item.start)
            return current;
        return numbering.add_num(current_def->abstract_id, true, level, *item.start);
    }
    // An item that begins its count again opens a list of its own rather than reshape the current one.
    if (!item.start && current_def && numbering.reshape(current_def->abstract_id, level, *wanted, number))
        return current;
    // Where the num an unshaped item would get shows the shape, it is numbered as one.
    std::optional<std::string> planned;
    // Works out which num the ordinary branch would pick, without committing to it, to see whether
    // a special shape is needed at all.
    auto plan = m_lists.plan(ListKind::Numbered, level, numbering);
    const auto* first = numbering.first_of_kind(ListKind::Numbered);
    if (auto* next = std::get_if<ListPlan::Continue>(&plan.value); next && !item.start)
        planned = next->num_id;
    else if (first)
        planned = first->num_id;
    // With no num planned, the ordinary branch would have to make one, and that is enough when the
    // wanted shape is just the level's default.
    if (planned ? shows(planned) : wanted == default_shape(level))
        return std::nullopt;
    // A definition of this shape made for an earlier list is used again, through a num of its own
    // that restarts at `number` rather than carrying on that list's count.
    if (auto found = numbering.shaped(level, *wanted))
        return numbering.add_num(*found, true, level, number);
    if (numbering.shaped_count() >= max_shaped_definitions)
        return std::nullopt;
    return numbering.add_num(numbering.add_shaped(level, *wanted, number), false);
}

// Makes the paragraph's numbering match the model while keeping what is stored wherever that
// already does. Otherwise a num is chosen in turn from the paragraph's own, a shaped one, one with
// its own start, or the flow of the lists so far. Each item that ends up with a num is committed,
// because the next item's plan depends on it.
void Writer::apply_list(xml::Element& properties, const ParagraphFormat& format, bool outlined) {
    // Has to be called for paragraphs outside lists too, and before any early return, or the
    // counts of later items would be off.
    auto shown = m_shown.next(format.list);
    auto from_style = inherited_list(properties);
    const auto* own = properties.child("numPr");
    // An outline heading gets its number from the style that number_outline() set up. A numPr of
    // its own or another level means the style does not cover it, and it is handled like any other
    // item.
    if (outlined && format.list && from_style && from_style->second == format.list->level && !own) {
        // The outline counts apart from the lists: a later list does not go on with it.
        m_lists.reset();
        return;
    }
    // Copied into a string because the numPr it comes from is removed further down while the id is
    // still needed.
    auto stored_id = own ? val_of(*own, "numId").transform([](std::string_view v) { return std::string(v); }) : std::nullopt;
    if (!format.list) {
        m_lists.reset();
        // A numId of 0 already cancels numbering in WordprocessingML, so the markup says what the
        // model does.
        if (stored_id == "0")
            return;
        // Numbering that shows nothing was read as no list: it stays.
        auto own_level = own ? val_of(*own, "ilvl").and_then(parse_u8) : std::nullopt;
        auto id = stored_id ? stored_id : from_style ? std::optional(from_style->first) : std::nullopt;
        // The paragraph's own level wins over the style's, and a level that is absent or
        // unreadable counts as 0.
        auto level = own_level ? *own_level : from_style ? from_style->second : std::uint8_t{0};
        if (id && m_parts.numbering.shows_nothing(*id, level))
            return;
        if (own || from_style) {
            remove_named(properties, "numPr");
            // Cancels the numbering the style would give.
            if (from_style)
                properties.push(num_pr("0", 0));
        }
        return;
    }
    auto kind = format.list->kind;
    auto level = format.list->level;
    auto stored_level = own ? val_of(*own, "ilvl").and_then(parse_u8) : std::nullopt;
    auto current_id = stored_id ? stored_id : from_style ? std::optional(from_style->first) : std::nullopt;
    auto current_level = stored_level ? *stored_level : from_style ? from_style->second : std::uint8_t{0};
    // The numbering in effect, whether its own or the style's, already has the right kind and
    // level, so the markup stays. The list state is still told, or the next item could not
    // continue from this one.
    if (current_id && current_level == level && m_parts.numbering.kind(*current_id, level) == kind) {
        m_lists.commit(kind, *current_id);
        m_parts.numbering.use(*current_id, level);
        return;
    }
    std::optional<std::string> num_id;
    // Reached when the level in effect changed but the paragraph's num still has the right kind
    // there. Moving an item of num 5 from level 0 to level 1 keeps num 5, so it stays in its list.
    if (stored_id && m_parts.numbering.kind(*stored_id, level) == kind) {
        num_id = stored_id;
    } else if (auto shaped = m_keep_natives || !shown ? std::nullopt
                            : shaped_num(*format.list, static_cast<std::uint32_t>(std::min<std::size_t>(*shown, UINT32_MAX)))) {
        // The item's own number shape (Roman, letters, another label). A source
        // package's items keep the numbering they were read with.
        num_id = std::move(shaped);
    } else if (!m_keep_natives && kind == ListKind::Numbered && format.list->start) {
        // A number the flow would not give: a num of its own that starts there.
        // A source package's items keep the numbering they were read with.
        auto first = m_parts.numbering.ensure(kind);
        const auto* def = m_parts.numbering.num(first);
        // The new num shares its definition with the default one, so it looks the same, but it
        // overrides this level to begin at the item's start.
        num_id = m_parts.numbering.add_num(def ? def->abstract_id : std::string(), true, level, *format.list->start);
        // The definition's count is now this list's: a later list begins again rather than carry it on.
        m_lists.used.insert(first);
    } else {
        auto plan = m_lists.plan(kind, level, m_parts.numbering);
        if (auto* next = std::get_if<ListPlan::Continue>(&plan.value)) {
            num_id = next->num_id;
        } else if (std::holds_alternative<ListPlan::Restart>(plan.value)) {
            // A num fit for restarting is used again where there is one. Otherwise a new num is
            // added over the default num's definition, which keeps the look and begins the count
            // again.
            num_id = m_lists.restart_candidate(kind, m_parts.numbering);
            if (!num_id) {
                auto first = m_parts.numbering.ensure(kind);
                auto found = std::ranges::find(m_parts.numbering.nums(), first, &NumDef::num_id);
                num_id = m_parts.numbering.add_num(found != m_parts.numbering.nums().end() ? found->abstract_id : std::string(), true);
            }
        } else {
            num_id = m_parts.numbering.ensure(kind);
        }
    }
    // The old entry goes before the new one is added, since a paragraph may hold just one numPr.
    // The final place among the properties comes from the sort in paragraph().
    remove_named(properties, "numPr");
    properties.push(num_pr(*num_id, level));
    m_lists.commit(kind, *num_id);
    m_parts.numbering.use(*num_id, level);
}

// Brings the tracked insertion and deletion on the paragraph mark into line with the model. Stored
// changes are matched by position and reconciled in place; surplus ones are erased and missing
// ones added with fresh ids.
void Writer::apply_mark_revision(xml::Element& properties, const Box<Revision>& revision, const Box<Revision>& deletion) {
    std::vector<const Revision*> wanted;
    if (revision)
        wanted.push_back(&*revision);
    // A deletion counts only beside a first revision, so at most two changes are wanted and their
    // order is fixed.
    if (revision && deletion)
        wanted.push_back(&*deletion);
    auto* mark = properties.child("rPr");
    auto tracked = [](const xml::Element& e) { return e.is("ins") || e.is("del"); };
    std::size_t stored = 0;  // the mark's changes kept, in order, each as the model has it now
    if (mark) {
        auto removed = std::erase_if(mark->children, [&](xml::Node& node) {
            auto* element = node.element();
            if (!element || !tracked(*element))
                return false;
            // Once every wanted change has its element, further stored ones go. With ins and del
            // stored and one revision wanted, the first is reconciled and the second erased.
            if (stored == wanted.size())
                return true;
            reconcile_revision(*element, *wanted[stored++]);
            return false;
        });
        // An rPr is dropped only when this removal emptied it; one stored empty stays as it was
        // read.
        if (removed > 0 && mark->children.empty() && mark->attrs.empty()) {
            remove_named(properties, "rPr");
            mark = nullptr;
        }
    }
    if (stored == wanted.size())
        return;
    if (!mark) {
        properties.push(wel("rPr"));
        mark = properties.child("rPr");
    }
    // CT_ParaRPr: the changes lead the mark's properties, the insertion first.
    auto at = std::ranges::find_if(mark->children, [&](const xml::Node& node) {
        const auto* element = node.element();
        return element && !tracked(*element);
    });
    // Each insertion moves the position past itself, so two new changes keep their order. If one
    // is already stored, the second lands after it and before the first ordinary property.
    for (; stored < wanted.size(); ++stored)
        at = mark->children.insert(at, xml::Node(unique_revision(revision_head(*wanted[stored], std::to_string(m_next_id++))))) + 1;
}

// Builds a w:p from the stored properties and markers, changed where the model differs, and from
// runs made anew out of the model. Stored run markup is not copied from the paragraph here; the
// text comes from paragraph_content().
Result<xml::Element> Writer::paragraph(const Paragraph& paragraph) {
    if (paragraph.runs.size() == 1) {
        if (auto stored = usable(paragraph.runs[0].native); stored && is_block(*stored)) {
            // The block takes the paragraph's place, but the shown counts must still see the
            // paragraph and the current list ends at it, as it would at text outside a list.
            m_shown.next(paragraph.format.list);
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
    // What stood before and after the stored runs is kept apart from them, so it can be put back
    // on both sides of the newly made content.
    auto markers = package::Markers::split(markup, "w:r");
    apply_role(properties, paragraph.format);
    apply_list(properties, paragraph.format, m_outline_headings.contains(&paragraph));
    // A stored alignment the model no longer holds goes, also when it became Left.
    if (read_align(val_of(properties, "jc").value_or("")) != paragraph.format.align) {
        remove_named(properties, "jc");
        if (paragraph.format.align != Align::Left)
            properties.push(wel("jc").with_attr("w:val", jc_value(paragraph.format.align)));
    }
    apply_spacing(properties, paragraph.format);
    apply_indent(properties, paragraph.format);
    apply_mark_revision(properties, paragraph.mark_revision, paragraph.mark_deletion);
    // The steps above append what they change, while the schema fixes the order of a pPr's
    // children, so the sort must follow the last of them.
    sort_by_schema(properties.children, paragraph_property_order);

    auto element = wel("p");
    if (!properties.children.empty() || !properties.attrs.empty())
        element.push(std::move(properties));
    for (auto& marker : markers.start)
        element.push(std::move(marker));
    // Markup that cannot be reused gave no markers above, so the paragraph's bookmarks are written
    // from its native record instead, on either side of the text.
    bool foreign = !usable(paragraph.native);
    if (foreign)
        element.extend_elements(bookmarks(paragraph.native, MarkSide::BeforeText));
    element.extend_elements(TRY(paragraph_content(paragraph.runs)));
    if (foreign)
        element.extend_elements(bookmarks(paragraph.native, MarkSide::AfterText));
    for (auto& marker : markers.end)
        element.push(std::move(marker));
    return element;
}

// Writes the paragraphs of a cell, or of a comment's pictures. A nested table takes the place of
// the paragraph that carries it, and copies are skipped.
Result<std::vector<xml::Element>> Writer::paragraph_elements(const std::vector<Paragraph>& given) {
    const auto apart = tables_apart(given);
    // The list with tables set apart is used if one was made, else the given one. `apart` must
    // outlive the loop, since this is only a reference.
    const auto& paragraphs = apart ? *apart : given;
    std::vector<xml::Element> out;
    for (const auto& paragraph : paragraphs) {
        if (const Table* inner = nested_table(paragraph)) {
            // Never edited: the markup as read where it is of this source. It
            // is made all the same, so that the ids and comments in it are
            // counted as written.
            auto made = TRY(table(*inner));
            auto stored = usable(paragraph.runs[0].native);
            out.push_back(stored && stored->is("tbl") ? std::move(*stored) : std::move(made));
        } else if (!is_copy(paragraph))
            out.push_back(TRY(this->paragraph(paragraph)));
    }
    // A table cell must end with a paragraph, so one holding just a nested table becomes tbl, p,
    // and one with nothing to write becomes a single empty p.
    if (out.empty() || !out.back().is("p"))
        out.push_back(wel("p"));
    return out;
}

namespace {

// The total shared among the columns when neither the model nor the stored grid gives a width:
// three columns get about 150.4 each.
constexpr float default_table_width = 451.3f;

xml::Element default_table_properties() {
    auto borders = wel("tblBorders");
    for (auto side : {"top", "left", "bottom", "right", "insideH", "insideV"})
        borders.push(wel(side).with_attr("w:val", "single").with_attr("w:sz", "4").with_attr("w:space", "0").with_attr("w:color", "auto"));
    return wel("tblPr").with_child(wel("tblW").with_attr("w:w", "0").with_attr("w:type", "auto")).with_child(std::move(borders));
}

enum class Merge : std::uint8_t { None, Restart, Continue };

Merge merge_of(const xml::Element& cell_properties) {
    const auto* merge = cell_properties.child("vMerge");
    if (!merge)
        return Merge::None;
    // By the standard a vMerge without a val continues the merge above, so everything but
    // "restart" reads as Continue.
    return merge->attr("val") == "restart" ? Merge::Restart : Merge::Continue;
}

// A cell's first grid column and its merge. The column, not the index in the row, lines cells up
// between rows, since spans shift the indices.
struct Placed {
    std::size_t start = 0;
    Merge merge = Merge::None;
};

// The vertical merge each cell is written with. A continuation must sit under
// a merged cell starting at the same column; after rows were inserted or
// deleted, one that does not begins a merge of its own when the cell below
// continues it, else stands alone. One holding text stands alone, so the
// text is not hidden.
std::vector<std::vector<Merge>> sound_merges(const Table& table, const std::vector<std::vector<xml::Element>>& cells) {
    std::vector<std::vector<Placed>> rows(table.rows.size());
    for (std::size_t r = 0; r < table.rows.size(); ++r) {
        std::size_t start = 0;
        for (std::size_t c = 0; c < table.rows[r].cells.size(); ++c) {
            const auto& cell = table.rows[r].cells[c];
            // Every cell head must already hold a tcPr, as it is used here without a check;
            // table() adds an empty one where none is stored.
            rows[r].push_back({start, merge_of(*cells[r][c].child("tcPr"))});
            start += cell.effective_span();
        }
    }
    // Merged cells are found by the grid column they start at; starts grow along a row.
    auto at = [&](std::size_t r, const Placed& cell) -> const Placed* {
        auto found = std::ranges::lower_bound(rows[r], cell.start, {}, &Placed::start);
        return found != rows[r].end() && found->start == cell.start ? &*found : nullptr;
    };
    // Rows are settled from the top, so the row above is already final when a cell looks at it.
    // Take Restart, Continue, Continue and delete the first row: the next has nothing above and a
    // continuation below, so it becomes Restart, and the last one then stays Continue.
    for (std::size_t r = 0; r < rows.size(); ++r) {
        for (std::size_t c = 0; c < rows[r].size(); ++c) {
            auto& cell = rows[r][c];
            if (cell.merge != Merge::Continue)
                continue;
            const auto& paragraphs = table.rows[r].cells[c].paragraphs;
            if (std::ranges::any_of(paragraphs, [](const Paragraph& p) { return p.char_len() > 0; })) {
                cell.merge = Merge::None;
                continue;
            }
            const auto* above = r > 0 ? at(r - 1, cell) : nullptr;
            if (above && above->merge != Merge::None)
                continue;
            const auto* below = r + 1 < rows.size() ? at(r + 1, cell) : nullptr;
            cell.merge = below && below->merge == Merge::Continue ? Merge::Restart : Merge::None;
        }
    }
    std::vector<std::vector<Merge>> out(rows.size());
    for (std::size_t r = 0; r < rows.size(); ++r) {
        for (const auto& cell : rows[r])
            out[r].push_back(cell.merge);
    }
    return out;
}

// The stored column span, where a missing, unreadable, zero or one value all mean a single column.
std::size_t stored_span(const xml::Element& cell_properties) {
    auto span = val_of(cell_properties, "gridSpan").and_then(parse_u64);
    return span && *span > 1 ? static_cast<std::size_t>(*span) : 1;
}

} // namespace

// Writes a table in three passes: widths and grid, then the stored heads of all rows and cells,
// then the content. The heads come first as a whole because sound_merges() compares each row with
// its neighbours.
Result<xml::Element> Writer::table(const Table& table) {
    auto stored = usable(table.native);
    auto element = stored ? stored->shallow() : wel("tbl");
    auto properties = stored && stored->child("tblPr") ? *stored->child("tblPr") : default_table_properties();
    const auto* stored_grid = stored ? stored->child("tblGrid") : nullptr;
    auto stored_widths = stored_grid ? grid_widths(*stored_grid) : std::vector<float>{};
    // At least one column, even for a table without cells, so the even split below never divides
    // by zero.
    std::size_t columns = std::max<std::size_t>(table.columns(), 1);

    // The model's widths count only if there is one for each column and at least one is positive;
    // otherwise the stored grid is the better source.
    bool model_widths = table.widths.size() == columns && std::ranges::any_of(table.widths, [](float w) { return w > 0; });
    bool changed = false;
    std::vector<float> widths;
    if (model_widths) {
        widths = table.widths;
        bool agree = stored_widths.size() == columns;
        for (std::size_t i = 0; agree && i < columns; ++i)
            agree = near(widths[i], stored_widths[i]);
        changed = !agree;
        // Only a total given as an absolute measure is updated. An automatic or percentage width
        // does not depend on the columns and stays.
        if (auto* total = properties.child("tblW"); changed && total && total->attr("type") == "dxa")
            set_twips(*total, "w", std::accumulate(widths.begin(), widths.end(), 0.0f));
    } else if (stored_widths.size() == columns) {
        widths = stored_widths;
    } else {
        // The column count no longer fits the stored grid, so its total is shared out evenly: 100,
        // 150 and 50 over four columns give 75 each, and the table keeps its width.
        float sum = std::accumulate(stored_widths.begin(), stored_widths.end(), 0.0f);
        widths.assign(columns, (sum > 0 ? sum : default_table_width) / static_cast<float>(columns));
    }

    std::vector<const xml::Element*> stored_rows = stored ? content_children(*stored, "tr") : std::vector<const xml::Element*>{};
    bool same_shape = stored && stored_rows.size() == table.rows.size();
    for (std::size_t r = 0; same_shape && r < stored_rows.size(); ++r)
        same_shape = content_children(*stored_rows[r], "tc").size() == table.rows[r].cells.size();
    // The stored grid stays while the model's widths agree with it. Without model widths it stays
    // if the column count fits, or if rows and cells are as many as read, since the table's shape
    // was not edited then.
    bool keep_grid = stored_grid && (model_widths ? !changed : stored_widths.size() == columns || same_shape);
    if (keep_grid) {
        element.push(properties);
        element.push(*stored_grid);
    } else {
        auto grid = wel("tblGrid");
        for (float width : widths) {
            auto column = wel("gridCol");
            set_twips(column, "w", width);
            grid.push(std::move(column));
        }
        element.push(std::move(properties));
        element.push(std::move(grid));
    }

    // Stored properties travel with their rows and cells; a row or cell
    // without its own is new.
    std::vector<xml::Element> row_heads;
    std::vector<std::vector<xml::Element>> cell_heads(table.rows.size());
    std::vector<std::vector<bool>> fresh(table.rows.size());
    for (std::size_t r = 0; r < table.rows.size(); ++r) {
        const auto& row = table.rows[r];
        auto head = usable(row.native);
        row_heads.push_back(head && head->is("tr") ? properties_only(*head, {"tblPrEx", "trPr"}) : wel("tr"));
        for (const auto& cell : row.cells) {
            auto cell_head = usable(cell.native);
            bool is_new = !cell_head || !cell_head->is("tc");
            auto tc = is_new ? wel("tc") : properties_only(*cell_head, {"tcPr"});
            if (!tc.child("tcPr"))
                tc.push(wel("tcPr"));
            cell_heads[r].push_back(std::move(tc));
            fresh[r].push_back(is_new);
        }
    }
    auto merges = sound_merges(table, cell_heads);

    for (std::size_t r = 0; r < table.rows.size(); ++r) {
        const auto& row = table.rows[r];
        auto tr = std::move(row_heads[r]);
        mark_header(tr, row.header);
        std::size_t start = 0;
        for (std::size_t c = 0; c < row.cells.size(); ++c) {
            const auto& cell = row.cells[c];
            auto tc = std::move(cell_heads[r][c]);
            auto& tcpr = *tc.child("tcPr");
            // The stored span has to be compared before gridSpan is removed below, or every
            // spanning cell would look changed and lose its stored width.
            std::size_t span = cell.effective_span();
            // A width kept for a cell whose span changed would be the old one.
            if (fresh[r][c] || changed || stored_span(tcpr) != span) {
                remove_named(tcpr, "tcW");
                if (model_widths) {
                    float width = 0;
                    // Sums the grid columns the cell covers, stopping at the last one: a cell
                    // starting at column 1 with span 2 in a three-column table gets widths 1 and
                    // 2.
                    for (std::size_t i = start; i < std::min(start + span, columns); ++i)
                        width += widths[i];
                    auto w = wel("tcW");
                    set_twips(w, "w", width);
                    tcpr.push(std::move(w).with_attr("w:type", "dxa"));
                } else {
                    tcpr.push(wel("tcW").with_attr("w:w", "0").with_attr("w:type", "auto"));
                }
            }
            remove_named(tcpr, "gridSpan");
            if (span >= 2)
                tcpr.push(wel("gridSpan").with_attr("w:val", std::to_string(span)));
            // Only Restart needs writing here: sound_merges() never turns a cell into a
            // continuation, so a difference means the cell now begins a merge or stands alone.
            if (merges[r][c] != merge_of(tcpr)) {
                remove_named(tcpr, "vMerge");
                if (merges[r][c] == Merge::Restart)
                    tcpr.push(wel("vMerge").with_attr("w:val", "restart"));
            }
            sort_by_schema(tcpr.children, cell_property_order);
            tc.extend_elements(TRY(paragraph_elements(cell.paragraphs)));
            tr.push(std::move(tc));
            // Moves on by the span, so the next cell's width is taken from the columns it really
            // covers.
            start += span;
        }
        // A row needs a cell to be a row at all.
        if (row.cells.empty())
            tr.push(wel("tc").with_child(wel("p")));
        // Rows and cells as many as read stay in the content controls round them.
        element.push(same_shape ? rewrap(std::move(tr), *stored_rows[r], "tc") : std::move(tr));
    }
    // Wrapping in the stored content controls pairs rows with rows, which works only while the
    // shape is as read; otherwise the plain element is returned.
    return same_shape ? rewrap(std::move(element), *stored, "tr") : element;
}

// Makes the body blocks in order and hands each element to `emit` at once, stopping at the first
// error. The order matters, because lists and ids carry on from block to block; a page break or a
// rule does not end a list.
Result<void> Writer::blocks(std::span<const Block> blocks, const std::function<Result<void>(xml::Element)>& emit) {
    for (const auto& block : blocks) {
        if (const auto* paragraph = std::get_if<Paragraph>(&block)) {
            if (!is_copy(*paragraph))
                TRY(emit(TRY(this->paragraph(*paragraph))));
        } else if (const auto* table = std::get_if<Table>(&block)) {
            TRY(emit(TRY(this->table(*table))));
        } else if (std::holds_alternative<PageBreak>(block)) {
            // A page break is not a block in WordprocessingML, so it gets a paragraph and a run of
            // its own; a rule likewise becomes an empty paragraph with a bottom border.
            TRY(emit(wel("p").with_child(wel("r").with_child(wel("br").with_attr("w:type", "page")))));
        } else if (std::holds_alternative<Rule>(block)) {
            auto bottom = wel("bottom").with_attr("w:val", "single").with_attr("w:sz", "6").with_attr("w:space", "1").with_attr("w:color", "auto");
            TRY(emit(wel("p").with_child(wel("pPr").with_child(wel("pBdr").with_child(std::move(bottom))))));
        } else if (const auto* native = std::get_if<Native>(&block)) {
            if (auto stored = usable(*native)) {
                TRY(emit(std::move(*stored)));
                continue;
            }
            // Markup of another format leaves its text, a paragraph per line.
            std::string_view text = native->text;
            for (std::size_t from = 0;;) {
                // Each line ends any list before it. "a\nb" gives two paragraphs, empty text gives
                // one empty paragraph, and a closing newline adds an empty one at the end.
                auto end = text.find('\n', from);
                end_list();
                TRY(emit(wel("p").with_child(text_run(text.substr(from, end == std::string_view::npos ? end : end - from), std::nullopt, "t"))));
                if (end == std::string_view::npos)
                    break;
                from = end + 1;
            }
        }
    }
    return {};
}

} // namespace core::document::docx
