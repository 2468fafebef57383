// Paragraphs, blocks and stories: how what was read becomes the Document.
#include "core/rtf/parser.hpp"

#include <algorithm>
#include <utility>

#include "core/document/metrics.hpp"
#include "core/document/push_revised.hpp"
#include "core/document/section_pages.hpp"
#include "core/text/ascii.hpp"
#include "core/text/utf8.hpp"

namespace core::document::rtf {
namespace {

std::string lower_trimmed(std::string_view text) {
    return core::text::ascii_lower(core::text::utf8::trim_white_space(text));
}

// "heading N": N after trimming, an optional "+", 0 to 255.
std::optional<int> heading_number(std::string_view name) {
    // The prefix is matched in lower case, so the name must come through lower_trimmed first.
    constexpr std::string_view prefix = "heading ";
    if (!name.starts_with(prefix))
        return std::nullopt;
    std::string_view rest = core::text::utf8::trim_white_space(name.substr(prefix.size()));
    if (rest.starts_with('+'))
        rest.remove_prefix(1);
    // Three digits at most keep the sum far inside int, and a lone "+" leaves nothing and is
    // refused.
    if (rest.empty() || rest.size() > 3 || !std::ranges::all_of(rest, [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    int value = 0;
    for (char c : rest)
        value = value * 10 + (c - '0');
    return value <= 255 ? std::optional(value) : std::nullopt;
}

// Outline levels count from 0 and headings from 1, with 3 the deepest: level 0 gives heading 1,
// level 1 heading 2, and levels 2 to 8 all give heading 3. A missing level or one outside 0 to 8
// gives no role.
std::optional<Role> outline_role(std::optional<std::int32_t> level) {
    if (!level || *level < 0 || *level > 8)
        return std::nullopt;
    return Role::heading(static_cast<std::uint8_t>(std::min(*level + 1, 3)));
}

// Expects a lowered and trimmed name. "heading 0" is raised to heading 1 and "heading 7" lowered
// to heading 3; a name that matches nothing gives none, so the caller can try the outline level.
std::optional<Role> named_role(std::string_view name) {
    if (auto n = heading_number(name))
        return Role::heading(static_cast<std::uint8_t>(std::clamp(*n, 1, 3)));
    if (name == "title")
        return Role::title();
    if (name == "quote" || name == "intense quote" || name == "block text")
        return Role::quote();
    if (name == "code" || name == "html preformatted" || name == "source code")
        return Role::code();
    return std::nullopt;
}

// The look a role gives its runs is the role's, not the run's.
void clean_style(RunStyle& style, Role role) {
    static constexpr float heading_sizes[] = {24, 18, 14};
    switch (role.kind) {
    case Role::Kind::Title:
        style.bold = false;
        // The size is dropped only where it equals the role's own; any other size stays on the run
        // as a deliberate difference.
        if (style.size == 28.0f)
            style.size.reset();
        return;
    case Role::Kind::Heading:
        style.bold = false;
        // Level 1 to 3 picks 24, 18 or 14; the clamp keeps the index inside the array for any
        // other level.
        if (style.size == heading_sizes[std::clamp<int>(role.level, 1, 3) - 1])
            style.size.reset();
        return;
    case Role::Kind::Quote:
        style.italic = false;
        return;
    case Role::Kind::Code:
        if (style.font && *style.font->name() == "Courier New")
            style.font.reset();
        return;
    case Role::Kind::Normal:
        return;
    }
}

// A twip is a twentieth of a point, so 720 twips are 36 points.
float points(std::int64_t twips) { return static_cast<float>(twips) / 20.0f; }

} // namespace

// The style's name decides first, then the style's outline level, then the paragraph's own level.
// A style number missing from the table goes straight to the paragraph's level, and without a
// usable one the role is normal.
Role Parser::paragraph_role() const {
    const Props& p = m_story.props;
    if (p.style) {
        if (auto found = m_styles.find(*p.style); found != m_styles.end()) {
            if (auto role = named_role(lower_trimmed(found->second.name)))
                return *role;
            if (auto role = outline_role(found->second.outline))
                return *role;
        }
    }
    return outline_role(p.outline).value_or(Role::normal());
}

ParagraphFormat Parser::paragraph_format(Role role) const {
    const Props& p = m_story.props;
    ParagraphFormat format;
    format.role = role;
    std::int64_t left = p.left;
    std::int64_t first = p.first;
    if (p.marker || p.in_list) {
        // An explicit numbering property outranks the marker that was read; a paragraph known only
        // to be in a list becomes a bullet.
        ListKind kind = p.numbering ? *p.numbering : p.marker ? *p.marker : ListKind::Bullet;
        // Without a stated level the left indent gives it, at 720 twips a level: 1440 gives level
        // 1, while 0 gives -1 and is clamped to 0.
        auto level = p.level ? static_cast<std::int64_t>(*p.level) : std::clamp<std::int64_t>(left / 720 - 1, 0, 8);
        format.list = ListItem{kind, static_cast<std::uint8_t>(level)};
        // A list item's usual indent, 720 twips a level with the first line hanging by 360, is
        // taken out, so the format holds only what differs from it. At level 1, left 1440 and
        // first -360 both become 0.
        left -= 720 * (level + 1);
        first += 360;
    }
    format.indent_left = points(left);
    format.indent_right = points(p.right);
    format.first_line_indent = points(first);
    if (p.space_before)
        format.space_before = points(*p.space_before);
    if (p.space_after)
        format.space_after = points(*p.space_after);
    // The line value counts 240ths of a line here, so 360 gives 1.5. Zero, negative or
    // non-multiple spacing leaves line_spacing unset.
    if (p.line && p.multiple && *p.line > 0)
        format.line_spacing = static_cast<float>(*p.line) / 240.0f;
    format.align = p.align;
    return format;
}

// Takes the current paragraph out of the story and leaves an empty one in its place. The losses
// are judged first, because they look at the runs before those are moved into the result.
Paragraph Parser::finish_paragraph() {
    {
        const Props& p = m_story.props;
        // An empty paragraph's bottom border is read as a rule (end_paragraph).
        const bool as_rule = p.rule && m_story.paragraph.runs.empty() && !p.in_table;
        // For a paragraph that becomes a rule the bottom border is masked out, as the rule shows
        // it; a border on another side, or shading, still counts as lost.
        if (p.shaded || (p.border_sides & ~(as_rule ? Props::bottom_border : 0)) != 0)
            m_losses.note(paragraph_borders);
        // A hanging indent stops a tab where the text goes on, and no line's
        // text reaches a stop before where every line starts: neither is a loss.
        const auto reached = [&](std::int32_t at) {
            // With left 720 and first -360 lines start at 360 or 720: a stop at 720 is the hanging
            // one, a stop at 300 lies before the text, and a stop at 1000 is reached.
            return !(p.first < 0 && at == p.left) && at > std::min<std::int64_t>(p.left, std::int64_t{p.left} + p.first);
        };
        const bool tabs_lost = p.other_tabs || std::ranges::any_of(p.left_tabs, reached);
        // Custom stops change nothing visible unless some run holds a tab character.
        if (tabs_lost && std::ranges::any_of(m_story.paragraph.runs, [](const Run& run) { return run.text.find('\t') != std::string::npos; }))
            m_losses.note(tab_stops);
    }
    Role role = paragraph_role();
    Paragraph done;
    done.format = paragraph_format(role);
    done.mark_revision = std::move(m_story.paragraph.mark_revision);
    done.mark_deletion = std::move(m_story.paragraph.mark_deletion);
    for (Run& run : m_story.paragraph.runs) {
        clean_style(run.style, role);
        // Plain runs are passed on as text, style and revision; the others are moved whole, so
        // whatever else they carry stays with them.
        if (run.is_plain())
            push_revised(done.runs, run.text, run.style, run.revision.optional());
        else
            done.runs.push_back(std::move(run));
    }
    // Runs are large and a grown list is up to half room: a long text holds its runs only.
    done.runs.shrink_to_fit();
    // The number the list text shows is named where the model's count would
    // give another: a list that starts at 7, or begins again.
    auto& list = done.format.list;
    // Runs once for each finished paragraph, list item or not, so the counter sees the paragraphs
    // in their order.
    auto flow = m_story.flow.next(list);
    if (list && list->kind == ListKind::Numbered && m_story.props.shown) {
        list->number_style = m_story.props.shown_style;
        if (auto shown = m_story.props.shown_text ? shown_marker(*m_story.props.shown_text, list->level) : std::nullopt; shown && shown->label)
            list->label = std::move(*shown->label);
        // If the count gives 3 and the file shows 7, the item gets start 7, and the stored count
        // is set to 7 so that later items go on from there.
        if (flow != m_story.props.shown) {
            list->start = *m_story.props.shown;
            m_story.flow.counts[list->level] = *m_story.props.shown;
        }
    }
    // The marker and the shown number belong to this paragraph alone and must not reach the next
    // one. The other properties are left in place and carry over.
    m_story.paragraph = Paragraph{};
    m_story.props.marker.reset();
    m_story.props.shown.reset();
    m_story.props.shown_style.reset();
    m_story.props.shown_text.reset();
    m_strip_attachment = false;
    return done;
}

// Finishes the current paragraph and sends it to the table at its depth or to the story's blocks.
// Paragraphs gathered from text boxes follow the paragraph they were met in, to the same place.
void Parser::end_paragraph() {
    bool in_table = m_story.props.in_table;
    auto depth = static_cast<std::size_t>(m_story.props.depth);
    bool rule = m_story.props.rule;
    // A body paragraph that starts a page stands after a page break, as one after \page does.
    const bool page_before = m_story.props.page_before && !in_table && m_stories.empty() && m_state.dest == Destination::Body;
    Paragraph paragraph = finish_paragraph();
    // The exchange empties the list, so the next paragraph does not add the same boxes again.
    auto boxed = std::exchange(m_story.boxed, {});
    if (in_table) {
        // Tables deeper than this paragraph have ended; folding them into their parents first
        // keeps them ahead of the text that follows them.
        close_nested(depth);
        table_at(depth).add_paragraph(std::move(paragraph));
        for (auto& p : boxed)
            table_at(depth).add_paragraph(std::move(p));
        return;
    }
    if (page_before)
        push_block(PageBreak{});
    if (rule && paragraph.runs.empty())
        push_block(Rule{});
    else
        push_block(std::move(paragraph));
    for (auto& p : boxed)
        push_block(std::move(p));
}

// Depth 0 and 1 mean the story's own table, depth 2 is nested[0] and depth 3 is nested[1]. Missing
// builders are created on the way, so asking for a depth is enough to open it.
TableBuilder& Parser::table_at(std::size_t depth) {
    if (depth <= 1)
        return m_story.table;
    if (m_story.nested.size() < depth - 1)
        m_story.nested.resize(depth - 1);
    return m_story.nested[depth - 2];
}

// Nested row properties refer to a nested table even if the paragraph's depth still says 1, hence
// the minimum of 2.
TableBuilder& Parser::row_table() {
    return m_state.nest_props ? table_at(static_cast<std::size_t>(std::max(m_story.props.depth, 2))) : m_story.table;
}

void Parser::close_nested(std::size_t depth) {
    // Goes from the deepest table up, so each one lands in its parent before the parent itself is
    // taken. nested[k] is the table of depth k + 2: a depth of 1 closes them all, a depth of 2
    // keeps nested[0].
    for (std::size_t k = m_story.nested.size(); k-- > 0 && k + 2 > depth;) {
        if (auto table = m_story.nested[k].take())
            table_at(k + 1).add_paragraph(nested_table_paragraph(std::move(*table), Native{.xml = {}, .text = {}, .format = DocFormat::Rtf}));
    }
}

// A block outside the table ends it. The nested tables go into the outer one first, then the outer
// one is stored, then the block, which keeps the reading order.
void Parser::push_block(Block block) {
    close_nested(1);
    if (auto table = m_story.table.take())
        m_story.blocks.emplace_back(std::in_place_type<Table>, std::move(*table));
    m_story.blocks.push_back(std::move(block));
}

void Parser::push_atomic(Run run) {
    // The current style replaces whatever style the caller's run had.
    run.style = run_style();
    m_story.paragraph.runs.push_back(std::move(run));
}

void Parser::push_image(Image image) {
    if (!body_like() && m_state.dest != Destination::Shape)
        return;
    // A shape whose picture held no data shows nothing: it is named as a shape left out.
    if (m_state.dest == Destination::Shape && !m_shapes_shown.empty())
        m_shapes_shown.back() = true;
    // The run refers to its image by index, so the size is read before the image is appended: the
    // first image gets 0.
    m_story.paragraph.runs.push_back(Run::image_atom(m_doc.images.size()));
    m_doc.images.push_back(std::move(image));
}

void Parser::enter_story(StoryKind kind) {
    switch_to(Destination::Story);
    m_state.story = kind;
    m_state.story_here = true;
    // The enclosing story waits on the stack until finish_story brings it back. An empty stack
    // therefore means that the body itself is being read.
    m_stories.push_back(std::move(m_story));
    m_story = Story{};
}

std::vector<Paragraph> Parser::story_paragraphs(std::vector<Block> blocks, StoryKind kind) {
    // A band holds paragraphs: its tables, like a cell's, are paragraphs
    // holding them, which the formats with tables write as tables.
    const bool band = kind == StoryKind::Header || kind == StoryKind::Footer || kind == StoryKind::FirstHeader
                   || kind == StoryKind::FirstFooter || kind == StoryKind::LeftHeader || kind == StoryKind::LeftFooter;
    std::vector<Paragraph> out;
    for (Block& block : blocks) {
        if (auto* paragraph = std::get_if<Paragraph>(&block)) {
            out.push_back(std::move(*paragraph));
        } else if (auto* table = std::get_if<Table>(&block); table && band) {
            out.push_back(nested_table_paragraph(std::move(*table), Native{.xml = {}, .text = {}, .format = DocFormat::Rtf}));
        } else if (table) {
            // Outside the bands a table is flattened to its cells' paragraphs, row by row and cell
            // by cell. Blocks that are neither paragraph nor table add nothing to the list.
            for (Row& row : table->rows)
                for (Cell& cell : row.cells)
                    for (Paragraph& p : cell.paragraphs)
                        out.push_back(std::move(p));
        }
    }
    return out;
}

void Parser::finish_story(StoryKind kind) {
    // A story without blocks gets its paragraph even when that is empty; after other blocks an
    // empty last paragraph is left out.
    if (!m_story.paragraph.runs.empty() || m_story.blocks.empty())
        end_paragraph();
    close_nested(1);
    if (auto table = m_story.table.take())
        m_story.blocks.emplace_back(std::in_place_type<Table>, std::move(*table));
    // The enclosing story must be back in m_story before the switch below, because note references
    // and text box paragraphs are added to it, not to the story that just ended.
    Story finished = std::move(m_story);
    if (m_stories.empty()) {
        m_story = Story{};
    } else {
        m_story = std::move(m_stories.back());
        m_stories.pop_back();
    }
    std::vector<Paragraph> paragraphs = story_paragraphs(std::move(finished.blocks), kind);
    switch (kind) {
    case StoryKind::Header:
        m_doc.section.bands.header = std::move(paragraphs);
        return;
    case StoryKind::Footer:
        m_doc.section.bands.footer = std::move(paragraphs);
        return;
    case StoryKind::FirstHeader:
        m_first_header = std::move(paragraphs);
        return;
    case StoryKind::FirstFooter:
        m_first_footer = std::move(paragraphs);
        return;
    case StoryKind::LeftHeader:
        m_left_header = std::move(paragraphs);
        return;
    case StoryKind::LeftFooter:
        m_left_footer = std::move(paragraphs);
        return;
    case StoryKind::Footnote:
        if (finished.endnote) {
            // The new endnote is not in the list yet, so its number is the size plus one: with two
            // stored, this one is marked iii.
            auto mark = number_text(NumberStyle::LowerRoman, m_doc.endnotes.size() + 1);
            m_doc.endnotes.push_back(Endnote{.mark = mark, .paragraphs = std::move(paragraphs)});
            // Other formats' writers show the mark, as they do a reference kept from elsewhere.
            Run reference = Run::plain(atom_text);
            reference.native = Native{"", m_doc.endnotes.back().mark, DocFormat::Rtf};
            reference.native->endnote = m_doc.endnotes.size() - 1;
            push_atomic(std::move(reference));
            return;
        }
        m_doc.notes.push_back(Note{std::move(paragraphs), std::nullopt});
        push_atomic(Run::note_atom(m_doc.notes.size() - 1));
        return;
    case StoryKind::Annotation:
        finish_annotation(std::move(paragraphs));
        return;
    case StoryKind::TextBox:
        // Held until the enclosing paragraph ends, when end_paragraph places them after it.
        std::ranges::move(paragraphs, std::back_inserter(m_story.boxed));
        return;
    }
}

Section Parser::settled_section() const {
    // Works on a copy, so the running section settings stay as read for the sections that follow.
    Section section = m_doc.section;
    if (m_title_page)
        section.first = HeaderFooter{m_first_header, m_first_footer};
    // Without facing pages a left band shows on no page.
    if (m_facing_pages && (m_left_header || m_left_footer))
        section.even = HeaderFooter{m_left_header.value_or(section.bands.header), m_left_footer.value_or(section.bands.footer)};
    PageSetup& page = section.page;
    // Sides already wider than high are left alone, so a landscape page is not turned back.
    if (m_landscape && page.height > page.width)
        std::swap(page.width, page.height);
    if (m_paper_given) {
        if (auto paper = page.paper()) {
            PaperSides sides = paper_sides(*paper);
            // The orientation is noted before the width is overwritten, and the recognised paper's
            // own sides are then put in the same way round.
            bool wide = page.width > page.height;
            page.width = wide ? sides.long_side : sides.short_side;
            page.height = wide ? sides.short_side : sides.long_side;
        }
    }
    return section;
}

void Parser::end_section() {
    // Open tables become blocks first, so that the block count stored as the section's end
    // includes them.
    close_nested(1);
    if (auto table = m_story.table.take())
        m_story.blocks.emplace_back(std::in_place_type<Table>, std::move(*table));
    m_doc.earlier_sections.push_back(EarlierSection{settled_section(), m_story.blocks.size()});
    // Opens the entry of the section that begins here: finish reads entry k for earlier section k
    // and the last entry for the final section.
    m_continuous.push_back(false);
}

void Parser::join_section() {
    // Holds only in the body and while nothing has been added since the last section end: the
    // block count still equals that end and the paragraph has no runs. Later content makes this a
    // no-op.
    if (m_stories.empty() && !m_doc.earlier_sections.empty() && m_doc.earlier_sections.back().end == m_story.blocks.size()
        && m_story.paragraph.runs.empty())
        m_continuous.back() = true;
}

Document Parser::finish() {
    flush();
    if (!m_stories.empty()) {
        // Stories are still open when the input ends inside one. The front of the stack is the
        // outermost, the body, and the unfinished inner ones are discarded.
        m_story = std::move(m_stories.front());
        m_stories.clear();
    }
    if (!m_story.paragraph.runs.empty())
        end_paragraph();
    close_nested(1);
    if (auto table = m_story.table.take())
        m_story.blocks.emplace_back(std::in_place_type<Table>, std::move(*table));
    // Moved only after the last paragraph and table are in, since the final section below ends at
    // this block count.
    m_doc.blocks = std::move(m_story.blocks);
    std::vector<ReadSection> read;
    for (std::size_t k = 0; k < m_doc.earlier_sections.size(); ++k)
        read.push_back(ReadSection{std::move(m_doc.earlier_sections[k].section), m_doc.earlier_sections[k].end, m_continuous[k]});
    read.push_back(ReadSection{settled_section(), m_doc.blocks.size(), m_continuous.back()});
    auto placed = place_sections(std::move(read), m_doc.blocks);
    m_doc.earlier_sections = std::move(placed.earlier);
    m_doc.section = std::move(placed.last);
    // The losses that follow concern the whole document, so they are tied to no block.
    m_losses.at_block(std::nullopt);
    m_losses.note(unplaced_bands, placed.unplaced.size());
    // Read to its end without the outer group closing, the file was cut short:
    // what stands before the cut is kept, and the cut is named.
    if (!m_done)
        m_losses.note(cut_short);
    m_doc.read_losses = m_losses.take();
    return std::move(m_doc);
}

} // namespace core::document::rtf
