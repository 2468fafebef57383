// Story containers into blocks: paragraphs with their format read from w:pPr
// (what the model does not hold stays in a leftover copy kept as the
// paragraph's native), tables, page breaks, rules and native blocks.
#include "core/docx/reader.hpp"

#include <cmath>
#include <utility>

#include "core/docx/looks.hpp"
#include "core/docx/markup.hpp"
#include "core/docx/property_readers.hpp"
#include "core/package/native_helpers.hpp"
#include "core/package/xml.hpp"

namespace core::document::docx {
namespace {

// Turns the children of a story container into model blocks. blocks() walks them in order and
// hands paragraphs to paragraph() and tables to table(), which calls blocks() again for each cell.
// Paragraph properties the model can hold are taken out of a copy of the source properties, and
// what remains is written into the block's native markup. List plans, shown numbers and source
// numbers are reader state carried from one paragraph to the next, so content has to be read in
// document order. Flags such as m_in_cell are set for the next blocks() call, which takes and
// clears them on entry.
constexpr std::string_view marker_names[] = {
    "bookmarkStart", "bookmarkEnd", "commentRangeStart", "commentRangeEnd", "moveFromRangeStart", "moveFromRangeEnd",
    "moveToRangeStart", "moveToRangeEnd", "permStart", "permEnd"};

bool is_marker(std::string_view name) { return std::ranges::find(marker_names, name) != std::end(marker_names); }

// Gives nothing both when the child is missing and when it has no val. The result is a view, so a
// caller that goes on to remove the child copies the value first, as paragraph() does with the
// style id.
std::optional<std::string_view> first_val(const xml::Element& parent, std::string_view child) {
    const auto* found = parent.child(child);
    return found ? found->attr("val") : std::nullopt;
}

// Role from the paragraph style or the outline level; removes a pStyle the
// writer regenerates. Beside an outline level the style stays: the writer
// takes a role the outline level already gives as needing no style.
Role read_role(xml::Element& leftover, const Styles& styles, const std::optional<std::string>& style_id) {
    if (style_id) {
        if (auto role = styles.role(*style_id)) {
            // A style that reads as Normal keeps its pStyle in the leftover, since the role alone
            // would not tell which style it was.
            if (role->is(Role::Kind::Normal))
                return *role;
            // Only the style the writer would pick for this role may go. Another style with the
            // same role has a different id, so its pStyle stays and the paragraph keeps its own
            // style.
            if (styles.canonical(Preset::of_role(*role)) == *style_id && !leftover.child("outlineLvl"))
                remove_children(leftover.children, [](const xml::Element& e) { return e.is("pStyle"); });
            return *role;
        }
    }
    // Reached without a style or with one that has no role. Such a style stays in the leftover
    // while the outline level decides the role.
    return outline_heading(leftover).value_or(Role::normal());
}

Align read_alignment(xml::Element& leftover) {
    auto* jc = leftover.child("jc");
    auto align = read_align(jc ? jc->attr("val").value_or("") : "");
    // A jc that reads as Left stays as markup, because Left in the model does not tell an explicit
    // setting from none. One with further attributes or children stays too, as the model holds
    // only the alignment.
    if (jc && align != Align::Left && jc->attrs.size() == 1 && jc->children.empty())
        remove_children(leftover.children, [](const xml::Element& e) { return e.is("jc"); });
    return align;
}

void read_spacing(xml::Element& leftover, ParagraphFormat& format) {
    auto* spacing = leftover.child("spacing");
    if (!spacing)
        return;
    // Moves one attribute from the markup to the model, from twentieths of a point to points:
    // before="240" gives 12. A value that does not parse or is not finite leaves the field empty
    // and the attribute in place.
    auto take = [&](std::string_view name, std::optional<float>& field) {
        if (auto value = spacing->attr(name).and_then(parse_float); value && std::isfinite(*value)) {
            field = *value / 20.0f;
            remove_attrs(spacing->attrs, {name});
        }
    };
    take("before", format.space_before);
    take("after", format.space_after);
    auto rule = spacing->attr("lineRule");
    // Only an automatic line value is a multiple of single spacing, in 240ths: line="360" gives
    // 1.5. Under another rule the number is a height, so line and lineRule both stay in the
    // leftover.
    if (!rule || *rule == "auto") {
        if (auto line = spacing->attr("line").and_then(parse_float); line && std::isfinite(*line)) {
            format.line_spacing = *line / 240.0f;
            remove_attrs(spacing->attrs, {"line", "lineRule"});
        }
    }
    prune(leftover, "spacing");
}

void read_indent(xml::Element& leftover, ParagraphFormat& format) {
    auto* ind = leftover.child("ind");
    if (!ind)
        return;
    auto indent = indent_of(*ind);
    format.indent_left = indent.left;
    format.indent_right = indent.right;
    format.first_line_indent = indent.first_line;
    // A zero indent is not removed from the markup, since zero in the model also stands for no
    // indent given, and an explicit zero can override the style's. Both spellings of a side go
    // together, or the one left behind would repeat the value.
    if (indent.left != 0)
        remove_attrs(ind->attrs, {"left", "start"});
    if (indent.right != 0)
        remove_attrs(ind->attrs, {"right", "end"});
    if (indent.first_line != 0)
        remove_attrs(ind->attrs, {"firstLine", "hanging"});
    prune(leftover, "ind");
}

// Tells whether an empty paragraph carries anything worth keeping once its page breaks have become
// blocks. Any leftover property counts, a style among them, except an rPr with neither attributes
// nor children.
bool is_bare(const ParagraphFormat& format, const xml::Element& leftover, const package::Markers& markers) {
    bool properties_bare = std::ranges::all_of(leftover.elements(), [](const xml::Element& e) {
        return e.is("rPr") && e.attrs.empty() && e.children.empty();
    });
    return !format.list && format.align == Align::Left && format.role.is(Role::Kind::Normal) && !format.space_before
        && !format.space_after && !format.line_spacing && format.indent_left == 0 && format.indent_right == 0
        && format.first_line_indent == 0 && properties_bare && markers.start.empty() && markers.end.empty();
}

// Recognises a paragraph that is nothing but one particular bottom border. A Rule block keeps
// neither format nor native, so the match has to be exact: a run, another property or a bookmark
// written into the native makes it stay a paragraph.
bool is_rule(const Paragraph& paragraph) {
    const auto& f = paragraph.format;
    if (!paragraph.runs.empty() || !f.role.is(Role::Kind::Normal) || f.list || f.align != Align::Left || f.space_before
        || f.space_after || f.line_spacing || f.indent_left != 0 || f.indent_right != 0 || f.first_line_indent != 0)
        return false;
    auto root = package::parse_native(paragraph.native, DocFormat::Docx, true);
    // Counts every child node, not just elements, so text beside the expected element also fails
    // the match.
    auto only_child = [](const xml::Element& e, std::string_view name) -> const xml::Element* {
        if (e.children.size() != 1 || !e.children[0].element() || !e.children[0].element()->is(name))
            return nullptr;
        return e.children[0].element();
    };
    const auto* ppr = root ? only_child(*root, "pPr") : nullptr;
    const auto* border = ppr ? only_child(*ppr, "pBdr") : nullptr;
    const auto* bottom = border ? only_child(*border, "bottom") : nullptr;
    // With exactly four attributes and all four compared, a border carrying anything further is
    // not taken for a rule.
    return bottom && bottom->children.empty() && bottom->attrs.size() == 4 && bottom->attr("val") == "single"
        && bottom->attr("sz") == "6" && bottom->attr("space") == "1" && bottom->attr("color") == "auto";
}

// A paragraph framed as a drop cap: the opening letters of the paragraph after it.
bool is_drop_cap(const xml::Element& p) {
    const auto* properties = p.child("pPr");
    const auto* frame = properties ? properties->child("framePr") : nullptr;
    auto kind = frame ? frame->attr("dropCap") : std::nullopt;
    // A frame without dropCap, or with another value such as "none", is an ordinary framed
    // paragraph and is read like any other.
    return kind && (*kind == "drop" || *kind == "margin");
}

} // namespace

// Drops numPr when the list plan arrives at the source's own numId by itself. An empty plan never
// equals num_id, so numPr then stays. It also stays when the paragraph style brings a list of its
// own.
void Reader::settle_list(xml::Element& properties, ListKind kind, std::uint8_t level, const std::string& num_id) {
    auto plan = m_lists.plan(kind, level, m_parts.numbering);
    std::optional<std::string> planned;
    if (auto* next = std::get_if<ListPlan::Continue>(&plan.value))
        planned = next->num_id;
    else if (std::holds_alternative<ListPlan::Restart>(plan.value))
        planned = m_lists.restart_candidate(kind, m_parts.numbering);
    auto style = first_val(properties, "pStyle");
    bool style_list = style && m_parts.styles.list(*style);
    if (planned == num_id && !style_list)
        remove_children(properties.children, [](const xml::Element& e) { return e.is("numPr"); });
    // The source's id is recorded whether or not numPr was dropped, so the next item is planned
    // against the list this one really belongs to.
    m_lists.commit(kind, num_id);
}

// Keeps two counts in step: the number the source gives an item and the number the model would
// show. Where they differ the item gets an explicit start: if the source says 5 and the model
// would say 1, start becomes 5.
void Reader::number_item(Paragraph& paragraph, const std::optional<std::string>& num_id, std::uint8_t level) {
    auto& list = paragraph.format.list;
    if (list && num_id) {
        auto source = m_source_numbers.next(m_parts.numbering, *num_id, level);
        // The trial runs on a copy, because m_shown must advance just once per paragraph, and only
        // after start is settled.
        auto shown = m_shown;
        if (list->kind == ListKind::Numbered && source && shown.next(list) != source)
            list->start = *source;
    }
    // Called for paragraphs outside lists too, with an empty list, so that the count also sees
    // what stands between items.
    m_shown.next(list);
}

std::optional<Revision> Reader::mark_revision(const xml::Element& properties) {
    const auto* mark = properties.child("rPr");
    if (!mark)
        return std::nullopt;
    // Inserted and then deleted: the insertion here, the deletion in mark_deletion.
    if (const auto* insertion = mark->child("ins"); insertion && mark->child("del"))
        return revision_of({insertion->shallow()});
    // With only one kind present, the first ins or del in the markup is the revision. The shallow
    // copy leaves its children out.
    for (const auto& child : mark->elements()) {
        if (child.is("ins") || child.is("del"))
            return revision_of({child.shallow()});
    }
    return std::nullopt;
}

// Gives a deletion only beside an insertion. A deletion alone is already the result of
// mark_revision, and returning it here as well would report it twice.
std::optional<Revision> Reader::mark_deletion(const xml::Element& properties) {
    const auto* mark = properties.child("rPr");
    if (!mark || !mark->child("ins"))
        return std::nullopt;
    const auto* deletion = mark->child("del");
    return deletion ? revision_of({deletion->shallow()}) : std::nullopt;
}

// Reads one w:p into zero or more blocks: properties are peeled off a copy of pPr, inline content
// is read into pieces, and the pieces are cut at page breaks. `pending` holds the markers met
// before the paragraph; they are taken over here and the caller's list is left empty.
Result<std::vector<Block>> Reader::paragraph(const xml::Element& p, std::vector<xml::Element>& pending, bool nested,
                                             bool at_top) {
    PendingMarkers inline_markers;
    inline_markers.markers.start = std::move(pending);
    // A moved-from vector has no promised content, and the caller goes on filling this one and
    // testing whether it is empty.
    pending.clear();
    const auto* source_properties = p.child("pPr");
    xml::Element leftover = source_properties ? *source_properties : wel("pPr");

    ParagraphFormat format;
    std::optional<std::string> style_id;
    // Copied into a string because read_role may remove the pStyle the view came from.
    if (auto id = first_val(leftover, "pStyle"))
        style_id = std::string(*id);
    format.role = read_role(leftover, m_parts.styles, style_id);
    // Done before the alignment, spacing and indent readers take their parts out of the leftover,
    // so those properties are still there for the flow step.
    if (m_looks) {
        auto look = m_looks->paragraph(style_id, m_cell_text);
        apply_paragraph_flow(leftover, look);
        format.look = std::move(look);
    }

    std::optional<std::string_view> own_id;
    std::optional<std::uint8_t> own_level;
    if (const auto* num_pr = leftover.child("numPr")) {
        own_id = first_val(*num_pr, "numId");
        own_level = first_val(*num_pr, "ilvl").and_then(parse_u8);
    }
    auto style_list = style_id ? m_parts.styles.list(*style_id) : std::nullopt;
    // The paragraph's own numId wins over the one from its style, and the level is settled
    // separately. With a style list of id 3 at level 1 and a paragraph giving only ilvl 0, the
    // item is in list 3 at level 0.
    std::optional<std::string> effective_id = own_id ? std::optional<std::string>(*own_id)
                                                     : (style_list ? std::optional(style_list->first) : std::nullopt);
    std::uint8_t effective_level = own_level ? *own_level : style_list ? style_list->second : std::uint8_t{0};
    // Numbering that shows nothing gives no list item; the numPr then simply stays in the
    // leftover.
    if (effective_id && !m_parts.numbering.shows_nothing(*effective_id, effective_level)) {
        if (auto kind = m_parts.numbering.kind(*effective_id, effective_level)) {
            format.list = ListItem{*kind, effective_level};
            auto shape = m_parts.numbering.shape(*effective_id, effective_level);
            // A list that is not numbered takes over style and label only when its number style is
            // None.
            if (shape && (*kind == ListKind::Numbered || shape->style == NumberStyle::None)) {
                format.list->number_style = shape->style;
                format.list->label = shape->label;
            }
        }
    }
    // Leading the body it would only add an empty page, so there it stays as markup.
    bool break_before = false;
    // The property is removed once it becomes a PageBreak block, or the page would break twice.
    // Nested paragraphs keep it as markup, since their containers hold no break blocks.
    if (const auto* before = leftover.child("pageBreakBefore"); before && is_on(*before) && !nested && !at_top) {
        break_before = true;
        remove_children(leftover.children, [](const xml::Element& e) { return e.is("pageBreakBefore"); });
    }
    format.align = read_alignment(leftover);
    read_spacing(leftover, format);
    read_indent(leftover, format);
    // The schema gives the children of pPr a fixed order, and the leftover is written out as
    // markup below.
    sort_by_schema(leftover.children, paragraph_property_order);

    std::vector<Piece> pieces;
    // Field state is set aside while this paragraph's content is read. It is put back before TRY
    // can return, so a failed read does not leave this paragraph's fields in the reader.
    auto outer_fields = std::exchange(m_fields, {});
    auto read = inline_content(p, Scope{}, pieces, inline_markers);
    m_fields = std::move(outer_fields);
    TRY(std::move(read));
    const auto& markers = inline_markers.markers;

    // Body breaks become blocks the typesetter and other formats obey. Cells,
    // notes and bands hold paragraphs only, and a list item cut in two would
    // count twice, so there a break stays as markup.
    std::size_t stretches = 0;
    // A stretch is an unbroken series of pieces other than page breaks. Text, break, break, text
    // counts two; break, text counts one.
    bool in_stretch = false;
    for (const auto& piece : pieces) {
        if (piece.page_break)
            in_stretch = false;
        else if (!std::exchange(in_stretch, true))
            ++stretches;
    }
    // A list item may still be split when it has at most one stretch, because then only one part
    // is kept and it is counted once.
    bool split = !nested && (!format.list || stretches <= 1);
    std::vector<std::vector<Run>> segments(1);
    for (auto& piece : pieces) {
        if (piece.page_break && split)
            segments.emplace_back();
        else
            segments.back().push_back(std::move(piece.run));
    }
    // Empty parts around breaks go, but a formatted paragraph that held only
    // breaks keeps its mark after the last one.
    bool bare = is_bare(format, leftover, markers);
    std::vector<bool> kept(segments.size());
    std::size_t last_kept = 0;
    for (std::size_t index = 0; index < segments.size(); ++index) {
        bool last = index + 1 == segments.size();
        // Text followed by a break gives two segments and keeps the first. A centred paragraph
        // holding only a break keeps the second, empty one. A bare paragraph holding only breaks
        // keeps none. A paragraph that was not split is kept even when empty.
        kept[index] = segments.size() == 1 || !segments[index].empty() || (last && !bare && stretches == 0);
        if (kept[index])
            last_kept = index;
    }

    std::vector<Block> out;
    if (break_before)
        out.emplace_back(PageBreak{});
    bool markers_used = false;
    for (std::size_t index = 0; index < segments.size(); ++index) {
        // Written before the check for dropped parts, so each break survives even when the segment
        // after it is empty: text, break, break, text still gives two breaks.
        if (index > 0)
            out.emplace_back(PageBreak{});
        if (!kept[index])
            continue;
        Paragraph paragraph;
        paragraph.format = format;
        // Each part edits and then moves its own copy. The leftover has to stay whole for later
        // parts and for reading the revisions of the paragraph mark.
        xml::Element properties = leftover;
        if (format.list)
            settle_list(properties, format.list->kind, format.list->level, *effective_id);
        else
            m_lists.reset();
        paragraph.runs = package::merge_runs(std::move(segments[index]));
        // The leading markers go with the first part, the trailing ones with the last.
        package::Markers own;
        if (!markers_used)
            own.start = markers.start;
        if (index == last_kept)
            own.end = markers.end;
        bool with_markers = !own.start.empty() || !own.end.empty();
        // A paragraph whose properties all went into the model, and which has no markers, gets no
        // native at all.
        if (!properties.children.empty() || with_markers) {
            auto element = wel("p");
            if (!properties.children.empty())
                element.push(std::move(properties));
            if (with_markers)
                own.write_into(element, "w:r");
            paragraph.native = Native{.xml = element.to_xml(), .text = {}, .format = DocFormat::Docx};
            if (auto names = bookmark_names(own))
                paragraph.native->names = std::move(*names);
        }
        markers_used = true;
        // Nested stories hold paragraphs only, so there a rule stays a paragraph with its border
        // in the native.
        if (!nested && is_rule(paragraph)) {
            out.emplace_back(Rule{});
            continue;
        }
        if (!nested)
            number_item(paragraph, effective_id, effective_level);
        // The mark ends the last part only.
        if (index == last_kept) {
            paragraph.mark_revision = mark_revision(leftover);
            paragraph.mark_deletion = mark_deletion(leftover);
        }
        out.emplace_back(std::move(paragraph));
    }
    if (!markers_used) {
        for (const auto* list : {&markers.start, &markers.end}) {
            for (const auto& marker : *list)
                out.emplace_back(Native{.xml = marker.to_xml(), .text = visible_text(marker), .format = DocFormat::Docx});
        }
    }
    // Paragraphs collected in m_boxed during the inline read follow the paragraph that held them.
    // Taking the list empties it, so the next paragraph does not add them again, and at top level
    // their list items are counted in output order.
    for (auto& boxed : std::exchange(m_boxed, {})) {
        if (!nested)
            m_shown.next(boxed.format.list);
        out.emplace_back(std::move(boxed));
    }
    return out;
}

// Records the number of blocks written so far, so it must be called after the paragraph's own
// blocks are added. If they end at index 2, the section end is 3.
void Reader::note_section_end(const xml::Element& p, bool nested, std::size_t blocks) {
    const auto* properties = p.child("pPr");
    if (!nested && properties && properties->child("sectPr"))
        m_section_ends.push_back(blocks);
}

Result<std::vector<Block>> Reader::blocks(const xml::Element& container, bool nested) {
    // Only the cell's own tables are nested ones, not those of a text box inside it.
    const bool in_cell = std::exchange(m_in_cell, false);
    // These flags and the waiting drop cap letters belong to this call alone. Clearing them on
    // entry keeps a text box read further down from acting as a cell, a band or the body.
    const bool band_top = std::exchange(m_band_top, false);
    const bool marking = std::exchange(m_marking_body, false);
    auto outer_drop_cap = std::exchange(m_drop_cap, {});
    std::vector<Block> out;
    std::vector<xml::Element> pending;
    // Markers waiting with a paragraph before them go after its runs unless a paragraph takes them.
    const auto waiting_after_paragraph = [&] {
        return !pending.empty() && !out.empty() && std::holds_alternative<Paragraph>(out.back());
    };
    for (const auto& child : container.elements()) {
        auto name = child.local();
        const bool waiting = marking && waiting_after_paragraph();
        // Records one mark per child however the loop body is left, `continue` included, as the
        // destructor does the work. It holds references and so sees the final block count. The
        // flag says that markers waiting behind a paragraph were written out by this child; a
        // paragraph child takes them itself and never sets it.
        struct Mark {
            Reader& reader;
            const std::vector<Block>& out;
            const std::vector<xml::Element>& pending;
            bool waiting;
            bool on;
            ~Mark() {
                if (on)
                    reader.m_child_marks.push_back({out.size(), waiting && pending.empty()});
            }
        } mark{*this, out, pending, waiting && name != "p", marking};
        // The current size is the index that the first block from this child will get.
        if (!nested && m_losses.block())
            m_losses.at_block(out.size());
        if (name == "p") {
            if (is_drop_cap(child)) {
                m_losses.note(drop_caps, 1, Kept::ByMarkup);
                // Written again as it stands; the paragraph it opens shows its letters.
                std::vector<xml::Element> none;
                // Read as nested so that its letters are not numbered, split at breaks or turned
                // into a rule. It gets an empty marker list, which leaves the real pending markers
                // for the paragraph that follows.
                auto letters = TRY(paragraph(child, none, true, false));
                for (const auto& block : letters) {
                    const auto* letter = std::get_if<Paragraph>(&block);
                    for (const auto& run : letter ? letter->runs : std::vector<Run>{}) {
                        if (!run.is_plain())
                            continue;
                        Run copy = Run::plain(run.text, run.style);
                        // The large size belongs to the framed letter. Without it the copy takes
                        // the size of the text it now leads.
                        copy.style.size.reset();
                        copy.native = package::source_copy(DocFormat::Docx, run.text);
                        m_drop_cap.push_back(std::move(copy));
                    }
                }
                out.emplace_back(Native{.xml = child.to_xml(), .text = {}, .format = DocFormat::Docx});
                note_section_end(child, nested, out.size());
                continue;
            }
            auto produced = TRY(paragraph(child, pending, nested, out.empty()));
            if (!m_drop_cap.empty()) {
                // The result may open with a PageBreak, so the first real paragraph is looked for:
                // the letter "T" goes before "he" to read "The". The letters are cleared even when
                // there is none, and so do not reach a later paragraph.
                auto first = std::ranges::find_if(produced, [](const Block& b) { return std::holds_alternative<Paragraph>(b); });
                if (first != produced.end()) {
                    auto& runs = std::get<Paragraph>(*first).runs;
                    runs.insert(runs.begin(), std::make_move_iterator(m_drop_cap.begin()), std::make_move_iterator(m_drop_cap.end()));
                }
                m_drop_cap.clear();
            }
            std::ranges::move(produced, std::back_inserter(out));
            note_section_end(child, nested, out.size());
        } else if (name == "tbl" && !nested) {
            // Waiting markers are written out before the table, which keeps them in front of it in
            // document order.
            settle_markers(out, pending, false);
            out.emplace_back(TRY(table(child)));
        } else if (name == "tbl" && (in_cell || band_top) && m_depth < max_table_depth) {
            // A band holds paragraphs: its own tables, like a cell's, are
            // paragraphs holding them, which other formats write as tables.
            settle_markers(out, pending, nested);
            // Depth grows only for a table inside a cell, not for a band's own. It is lowered
            // again before TRY, so a failed read leaves the count right.
            m_depth += in_cell ? 1 : 0;
            auto inner = table(child);
            m_depth -= in_cell ? 1 : 0;
            // Its markup as read, so that a save over the source writes the table as it was.
            out.emplace_back(nested_table_paragraph(TRY(std::move(inner)), Native{.xml = child.to_xml(), .text = {}, .format = DocFormat::Docx}));
        } else if (name == "sectPr" || name == "tcPr") {
            continue;
        } else if (is_marker(name)) {
            // A marker waits in `pending`, because only the next child shows whether a paragraph
            // can carry it or it must be settled on its own.
            meet_marker(child);
            pending.push_back(child);
        } else {
            settle_markers(out, pending, nested);
            raw(out, child, nested);
            // Tables come here when they are nested too deep, or stand in a nested story that is
            // neither a cell nor a band. They stay as markup and are noted as a loss.
            if (name == "tbl")
                m_losses.note(nested_tables, 1, Kept::ByMarkup);
        }
    }
    // Taken before the last markers are settled. The extra mark after the loop stands for the end
    // of the container, so there is one more mark than children.
    const bool waiting = marking && waiting_after_paragraph();
    settle_markers(out, pending, nested);
    if (marking)
        m_child_marks.push_back({out.size(), waiting});
    // A drop cap's letters stay in their story: with no paragraph after them there, the markup alone shows them.
    m_drop_cap = std::move(outer_drop_cap);
    return out;
}

namespace {

Native docx_native(const xml::Element& element) { return Native{.xml = element.to_xml(), .text = {}, .format = DocFormat::Docx}; }

// A span wider than the widest grid is invalid and counts as 1; a valid one
// is cut to the grid columns left after `column`.
std::size_t grid_span(const xml::Element* cell_properties, std::size_t column) {
    auto span = cell_properties ? first_val(*cell_properties, "gridSpan").and_then(parse_u64) : std::nullopt;
    // A missing, unreadable or zero span also counts as one column.
    if (!span || *span == 0 || *span > max_table_columns)
        return 1;
    // Two columns before the limit, a span of 5 is cut to 2. At or past the limit a cell still
    // counts as one column, so the result is never zero.
    std::size_t left = column < max_table_columns ? max_table_columns - column : 1;
    return std::min(static_cast<std::size_t>(*span), left);
}

// The grid's columns: the declared grid, or the widest row when wider.
std::size_t grid_columns(const xml::Element& tbl, const std::vector<const xml::Element*>& rows) {
    const auto* grid = tbl.child("tblGrid");
    std::size_t columns = grid ? static_cast<std::size_t>(std::ranges::count_if(grid->elements(), [](const xml::Element& e) {
        return e.is("gridCol");
    }))
                               : 0;
    for (const auto* row : rows) {
        std::size_t width = 0;
        // The running width is passed as the column, so spans are cut just as table() cuts them.
        // Two declared columns and a row with spans 2 and 1 give three.
        for (const auto* cell : content_children(*row, "tc"))
            width += grid_span(cell->child("tcPr"), width);
        columns = std::max(columns, width);
    }
    return columns;
}

} // namespace

// Reads each cell through blocks() as a nested story and keeps its paragraphs. The property heads
// of cells and rows are gathered on the way and framed into a skeleton, which becomes the table's
// native without the cell content.
Result<Table> Reader::table(const xml::Element& tbl) {
    // The heads of the rows and cells, in the content controls round them.
    std::vector<xml::Element> row_heads;
    Table table;
    auto row_elements = content_children(tbl, "tr");
    std::optional<TableLooks> looks;
    // The looks are given the row count and full grid width up front, so the rows are measured
    // once before any cell is read.
    if (m_looks)
        looks = m_looks->table(tbl, row_elements.size(), grid_columns(tbl, row_elements));
    for (const auto* row_element : row_elements) {
        Row row;
        row.native = docx_native(properties_only(*row_element, {"tblPrEx", "trPr"}));
        std::vector<xml::Element> cell_heads;
        // The header element can be present and switched off, so its value is tested and not just
        // its presence.
        if (const auto* trpr = row_element->child("trPr"))
            if (const auto* header = trpr->child("tblHeader"))
                row.header = is_on(*header);
        // Counts grid columns, not cells: after a cell spanning 2, the next one starts at column
        // 2.
        std::size_t column = 0;
        for (const auto* cell_element : content_children(*row_element, "tc")) {
            auto cell_head = properties_only(*cell_element, {"tcPr"});
            Cell cell;
            cell.native = docx_native(cell_head);
            cell_heads.push_back(std::move(cell_head));
            cell.span = grid_span(cell_element->child("tcPr"), column);
            std::optional<TableLooks::CellResult> look;
            if (looks) {
                // The row is added to the table only after its cells, so the number of rows so far
                // is this row's index.
                look = looks->cell(table.rows.size(), column, cell.span, cell_element->child("tcPr"));
                cell.look = look->look;
                m_cell_text = &look->text;
            }
            // Set anew for each cell, because blocks() clears it on entry.
            m_in_cell = true;
            auto cell_blocks = blocks(*cell_element, true);
            // m_cell_text points into the local `look`, so it is cleared before TRY can return and
            // leave it dangling.
            m_cell_text = nullptr;
            cell.paragraphs = paragraphs(TRY(std::move(cell_blocks)));
            column += cell.span;
            row.cells.push_back(std::move(cell));
        }
        row_heads.push_back(framed_heads(*row_element, {"tblPrEx", "trPr"}, "tc", std::move(cell_heads)));
        table.rows.push_back(std::move(row));
    }
    auto skeleton = framed_heads(tbl, {"tblPr", "tblGrid"}, "tr", std::move(row_heads));
    const auto* grid = tbl.child("tblGrid");
    // Grid widths are taken only when some cell width below the table is given in dxa, twentieths
    // of a point. With only automatic or percentage widths the table's widths stay unset.
    bool dxa = std::ranges::any_of(tbl.descendants("tcW"), [](const xml::Element* w) { return w->attr("type") == "dxa"; });
    if (grid && dxa)
        table.widths = grid_widths(*grid);
    table.native = docx_native(skeleton);
    return table;
}

} // namespace core::document::docx
