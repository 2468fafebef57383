// One text:p or text:h into blocks: role, list membership, formatting, and
// the source head the writer needs to keep what the model does not hold.
#include "core/odt/reader.hpp"

#include "core/package/native_helpers.hpp"

namespace core::document::odt {

// The number the source shows for the item, named as its start where the
// model's count would give another.
std::optional<ListItem> Reader::outline_item(const xml::Element& element) const {
    // A text:p leaves `numbers` null and so gets no outline number; headings get one only when the
    // style sheet has outline numbering.
    const auto* numbers = element.is("h") ? m_styles.outline_numbers() : nullptr;
    if (!numbers)
        return std::nullopt;
    // Source levels count from 1 and the model's from 0, so a level 2 heading gets level 1. Levels
    // past the table are clamped to its last row; the subtraction needs a level of at least 1.
    auto level = static_cast<std::uint8_t>(std::min<std::size_t>(raw_outline_level(element), list_levels) - 1);
    const LevelNumber& number = (*numbers)[level];
    if (!number.style || *number.style == NumberStyle::None)
        return std::nullopt;
    return ListItem{ListKind::Numbered, level, std::nullopt, number.style, number.label};
}

// Needs an item from outline_item, since it reads the outline table without a null check. Resizing
// drops the counts of deeper levels, so they start afresh under the next heading: with starts of
// 1, headings at levels 0, 1, 1, 0, 1 get 1, 1, 2, 2, 1.
void Reader::number_outline(ListItem& item) {
    std::size_t level = item.level;
    m_outline_numbers.resize(level + 1);
    auto& number = m_outline_numbers[level];
    number = number ? *number + 1 : (*m_styles.outline_numbers())[level].start;
    // The model's own count advances for every numbered heading. Where it disagrees, the item
    // carries an explicit start and the flow is set to the same number, so later headings count on
    // from it. An outline starting at 3 where the flow gives 1 stores a start of 3.
    auto flow = m_flow.next(item);
    if (flow != *number) {
        item.start = *number;
        m_flow.counts[level] = *number;
    }
}

// Called for body text alone, because it advances counters shared across the document. As with
// headings, moving to a shallower level drops the counts below it.
void Reader::number_item(const ListContext& context, ListItem& item) {
    std::size_t level = item.level;
    if (m_numbers.size() != level + 1)
        m_numbers.resize(level + 1);
    if (item.kind == ListKind::Numbered) {
        auto& number = m_numbers[level];
        std::optional<std::uint64_t> given;
        // A start-value that does not parse, or exceeds 32 bits, leaves `given` empty, and the
        // item is counted as if it had none.
        if (context.entry && context.entry->is("list-item")) {
            if (auto text = context.entry->attr("start-value"))
                given = parse_count(*text, UINT32_MAX);
        }
        // An explicit start-value wins. Otherwise the first item at a level takes the list style's
        // start, or 1 without one, and later items add one. At the largest 32-bit value the count
        // stays put instead of wrapping to 0.
        if (given) {
            number = static_cast<std::uint32_t>(*given);
        } else if (!number) {
            const auto* numbers = context.style ? m_styles.list_numbers(*context.style) : nullptr;
            number = numbers ? (*numbers)[std::min<std::size_t>(level, list_levels - 1)].start : 1;
        } else if (*number < UINT32_MAX) {
            ++*number;
        }
        // After items 1 and 2, a start-value of 5 meets a flow count of 3, so the item records 5
        // as its start and the flow is moved there too. Items that agree need no start.
        auto flow = m_flow.next(item);
        if (flow != *number) {
            item.start = *number;
            m_flow.counts[level] = *number;
        }
    } else {
        // A bullet leaves its level's number alone but still passes through the flow, which has to
        // see the paragraphs in order.
        m_flow.next(item);
    }
}

namespace {

// Whether the paragraph style, or one it is based on, opens with a drop cap.
bool has_drop_cap(const StyleSheet& styles, std::optional<std::string_view> name) {
    // The depth limit ends the walk when styles are based on each other in a circle.
    for (int depth = 0; name && depth < 16; ++depth) {
        const auto* entry = styles.get("paragraph", *name);
        if (!entry)
            return false;
        const auto* properties = entry->element.child("paragraph-properties");
        // A drop cap one line high shows as none; the length is one letter unless given.
        if (const auto* cap = properties ? properties->child("drop-cap") : nullptr)
            return cap->attr("length").value_or("1") != "0" && parse_count(cap->attr("lines").value_or("1"), 255).value_or(1) > 1;
        // The parent is consulted only if this style has no drop-cap element; one that turns the
        // drop cap off therefore overrides an ancestor's.
        name = entry->parent ? std::optional<std::string_view>(*entry->parent) : std::nullopt;
    }
    return false;
}

// Alignment and indents get a definite default when the styles leave them open. Line spacing and
// the space before and after are passed on without one.
void apply_layout(ParagraphFormat& format, const StyleProps& props) {
    format.align = props.align.value_or(Align::Left);
    format.line_spacing = props.line_spacing;
    format.space_before = props.space_before;
    format.space_after = props.space_after;
    format.indent_left = props.indent_left.value_or(0);
    format.indent_right = props.indent_right.value_or(0);
    format.first_line_indent = props.first_line_indent.value_or(0);
}

} // namespace

ListItem Reader::list_item(const ListContext& context) const {
    ListItem item;
    item.level = context.level;
    if (!context.style)
        return item;
    // The clamp applies to the table lookup only; item.level keeps the depth found in the source.
    auto slot = std::min<std::size_t>(context.level, list_levels - 1);
    bool nested_own = std::ranges::any_of(context.inner, [](const xml::Element* e) { return e->attr("style-name").has_value(); });
    if (nested_own)
        item.kind = m_styles.nested_kind(*context.style, slot).value_or(ListKind::Bullet);
    else if (const auto* kinds = m_styles.list_style(*context.style))
        item.kind = (*kinds)[slot];
    // Number style and label are copied for numbered items alone, so a bullet does not carry
    // leftovers from the list's number table.
    const auto* numbers = m_styles.list_numbers(*context.style);
    if (numbers && item.kind == ListKind::Numbered) {
        item.number_style = (*numbers)[slot].style;
        item.label = (*numbers)[slot].label;
    }
    return item;
}

// Splits the front of `runs` at each deleted paragraph end. With five runs and ends at 2 and 4,
// two paragraphs take runs 0-1 and 2-3, and run 4 stays behind for the surviving paragraph. The
// ends must be in ascending order, as each piece starts where the last one stopped.
std::vector<Paragraph> Reader::deleted_paragraphs(std::vector<Run>& runs, const std::vector<DeletedEnd>& ends) {
    std::vector<Paragraph> out;
    std::size_t from = 0;
    for (const auto& end : ends) {
        const auto& source = *end.source;
        auto style_name = source.attr("style-name");
        auto props = m_styles.resolve_with(style_name, false);
        Paragraph paragraph;
        // The clamp keeps the iterator range valid if an end lies before the previous one or past
        // the last run; such an end cannot reach back into runs already moved.
        auto at = std::clamp(end.at, from, runs.size());
        paragraph.runs = package::merge_runs({std::make_move_iterator(runs.begin() + static_cast<std::ptrdiff_t>(from)),
                                              std::make_move_iterator(runs.begin() + static_cast<std::ptrdiff_t>(at))});
        from = at;
        paragraph.mark_revision = end.revision;
        auto& format = paragraph.format;
        format.role = source.is("h") ? Role::heading(outline_level(source)) : m_styles.role_of(style_name);
        // The deleted paragraph's list place comes from what was saved with its end, not from the
        // paragraph being read now. It is counted like any other body paragraph, so the numbers
        // after it follow on.
        if (end.list_level) {
            ListContext context;
            context.style = end.list_style;
            context.level = *end.list_level;
            context.item = ItemKind::Item;
            ListItem item = list_item(context);
            if (m_body)
                number_item(context, item);
            format.list = item;
        } else if (m_body) {
            m_flow.next(std::nullopt);
        }
        apply_layout(format, props);
        out.push_back(std::move(paragraph));
    }
    // The runs before `from` have been moved out, so they are removed to keep the caller from
    // reading emptied ones.
    runs.erase(runs.begin(), runs.begin() + static_cast<std::ptrdiff_t>(from));
    return out;
}

Result<std::vector<Block>> Reader::paragraph(const xml::Element& element, const ListContext& context) {
    auto style_name = element.attr("style-name");
    if (has_drop_cap(m_styles, style_name))
        losses.note(package::drop_caps, 1, Kept::ByMarkup);
    auto props = m_styles.resolve_with(style_name, false);
    Role role = element.is("h") ? Role::heading(outline_level(element)) : m_styles.role_of(style_name);

    Inline start;
    start.props = props.text;
    Collector collector;
    // Taken before read_inline, so the first runs carry a change already open when the paragraph
    // starts. The same lookup after the call gives the state at its end.
    collector.revision = m_changes.empty() ? std::nullopt : std::optional<Revision>(m_changes.back().second);
    TRY(read_inline(element, start, collector));
    // An insertion still open where the paragraph ends holds its end.
    std::optional<Revision> mark_revision = m_changes.empty() ? std::nullopt : std::optional<Revision>(m_changes.back().second);

    std::vector<Block> out;
    // The break goes in ahead of the deleted paragraphs too, since they now stand where this
    // paragraph began.
    if (props.break_before.value_or(false))
        out.emplace_back(PageBreak{});
    // The paragraphs a deletion here ended come first, and are counted first;
    // the marks before the text stand at the first one's start.
    if (!collector.deleted_ends.empty() && !collector.markers.start.empty()) {
        std::vector<Run> leading;
        // The exchange empties the start markers as they become runs, so they are not written a
        // second time into the surviving paragraph's head.
        for (const auto& marker : std::exchange(collector.markers.start, {}))
            leading.push_back(marker_run(marker));
        // The ends are indexes into the runs, so they shift by the number inserted in front: with
        // two markers, an end at 3 moves to 5.
        for (auto& end : collector.deleted_ends)
            end.at += leading.size();
        collector.runs.insert(collector.runs.begin(), std::make_move_iterator(leading.begin()), std::make_move_iterator(leading.end()));
    }
    for (auto& deleted : deleted_paragraphs(collector.runs, collector.deleted_ends))
        out.emplace_back(std::move(deleted));

    std::optional<ListItem> list;
    // A real list item takes precedence over outline numbering. Outside the body the item keeps
    // its kind and level but touches no counters, so a header or note cannot disturb the numbering
    // of the text.
    if (context.item == ItemKind::Item) {
        ListItem item = list_item(context);
        if (m_body)
            number_item(context, item);
        list = item;
    } else if (auto outline = outline_item(element); outline && m_body) {
        number_outline(*outline);
        list = outline;
    } else if (m_body) {
        // The flow is told about unnumbered paragraphs as well, as it tracks the whole sequence of
        // body paragraphs.
        m_flow.next(std::nullopt);
    }
    bool no_markers = collector.markers.start.empty() && collector.markers.end.empty();
    // An empty body paragraph with a bottom border is a horizontal rule. Markers rule this out
    // because the Rule made here has nowhere to keep them. The early return has to add the closing
    // page break itself.
    if (!list && m_body && collector.runs.empty() && no_markers
        && m_styles.resolve_with(style_name, true).border_bottom.value_or(false)) {
        out.emplace_back(Rule{});
        if (props.break_after.value_or(false))
            out.emplace_back(PageBreak{});
        return out;
    }

    // Says whether the model alone can reproduce the style. That holds with no style name, or with
    // an automatic style based directly on the role's style that has nothing left once the
    // modelled properties are stripped. In other cases the name is kept in the head.
    bool modeled = !style_name;
    if (style_name) {
        const auto* entry = m_styles.get("paragraph", *style_name);
        if (entry && entry->automatic && entry->parent && *entry->parent == m_styles.role_style(role)) {
            auto rest = strip_modeled(entry->element);
            modeled = rest.attrs.empty() && rest.children.empty();
        }
    }

    // A list's header paragraph has no number but keeps its place, and so its
    // indent, in the list: its head says so for the writer.
    bool header = context.item == ItemKind::Header;
    std::optional<xml::Element> head;
    if ((list || header) && context.head) {
        head = context.head->shallow();
        // A list element whose sole attribute is the style name that generated_list_name gives for
        // its kinds holds nothing worth keeping, unless a nested list has attributes of its own.
        bool generated = false;
        if (head->attrs.size() == 1 && head->attrs[0].name == "text:style-name") {
            if (const auto* kinds = m_styles.list_style(head->attrs[0].value))
                generated = head->attrs[0].value == generated_list_name(*kinds);
        }
        // A nested list that names its own style keeps it: the chain of
        // nested lists rides in the head, one shallow list per depth.
        bool inner_styled = std::ranges::any_of(context.inner, [](const xml::Element* e) { return !e->attrs.empty(); });
        if (generated && !inner_styled)
            head.reset();
        if (head && inner_styled) {
            std::optional<xml::Element> chain;
            // Walking from the innermost list outwards lets each shallow copy take the finished
            // chain as its child. For nested lists A and B, B is built first, A receives it, and
            // the head receives A.
            for (auto it = context.inner.rbegin(); it != context.inner.rend(); ++it) {
                auto nested = (*it)->shallow();
                if (chain)
                    nested.push(std::move(*chain));
                chain = std::move(nested);
            }
            head->push(std::move(*chain));
        }
        if (head && header)
            head->push(xml::Element("text:list-header").with_attr("text:level", std::to_string(context.level)));
    }

    // A heading deeper than the model's three levels keeps its own level in
    // the head, so an unedited save writes it back unchanged.
    bool deep_heading = element.is("h") && raw_outline_level(element) > 3;
    Paragraph paragraph;
    // A paragraph the model describes completely gets no native source at all. When one is needed,
    // it holds selected attributes and no text: the style name if it is not modelled, and the
    // outline level.
    if (!modeled || !no_markers || head || deep_heading) {
        xml::Element native(element.name);
        for (const auto& attr : element.attrs) {
            if (xml::local(attr.name) == "style-name" && !modeled) {
                native.attrs.push_back(attr);
                break;
            }
        }
        for (const auto& attr : element.attrs) {
            if (xml::local(attr.name) == "outline-level") {
                native.attrs.push_back(attr);
                break;
            }
        }
        if (head)
            native.push(std::move(*head));
        // The list head goes in before the markers, so it is the first child when there is one.
        collector.markers.write_into(native, "text:span");
        paragraph.native = Native{native.to_xml(), "", DocFormat::Odt};
        if (auto names = bookmark_names(collector.markers))
            paragraph.native->names = std::move(*names);
    }
    paragraph.runs = package::merge_runs(std::move(collector.runs));
    paragraph.mark_revision = mark_revision;
    auto& format = paragraph.format;
    format.role = role;
    format.list = list;
    apply_layout(format, props);
    out.emplace_back(std::move(paragraph));
    // Paragraphs gathered in m_boxed while the text was read follow the paragraph that anchors
    // them, and are counted in that order. The exchange empties the member so the next paragraph
    // does not emit them again.
    for (auto& boxed : std::exchange(m_boxed, {})) {
        if (m_body)
            m_flow.next(boxed.format.list);
        out.emplace_back(std::move(boxed));
    }
    // Comes after the boxed paragraphs so that they stay on the same side of the break as their
    // anchor.
    if (props.break_after.value_or(false))
        out.emplace_back(PageBreak{});
    return out;
}

} // namespace core::document::odt
