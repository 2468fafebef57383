// Snapshot undo and redo, and the whole-document replacement.
#include "app/editor/rich/rich_editor.hpp"

#include <algorithm>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace app::editor::rich {
namespace {

// Every paragraph of the blocks, table cells included.
template <typename Visit>
void each_paragraph(std::vector<doc::Block>& blocks, Visit&& visit) {
    for (auto& block : blocks) {
        if (auto* paragraph = std::get_if<doc::Paragraph>(&block))
            visit(*paragraph);
        else if (auto* table = std::get_if<doc::Table>(&block))
            for (auto& row : table->rows)
                for (auto& cell : row.cells)
                    for (auto& p : cell.paragraphs)
                        visit(p);
    }
}

// Index renumbering of the atoms a replacing document brings.
struct Renumber {
    std::size_t images = 0;
    std::size_t notes = 0;
    std::vector<std::optional<std::size_t>> comments;  // new index -> ours, none to drop

    void operator()(doc::Paragraph& paragraph) const {
        for (auto& run : paragraph.runs) {
            if (run.image)
                run.image = *run.image + images;
            if (run.note)
                run.note = *run.note + notes;
            if (run.comment)
                run.comment = *run.comment < comments.size() ? comments[*run.comment] : std::nullopt;
        }
    }
};

// One character of a story with what it looks like: its code point and run,
// or a paragraph's end and the paragraph.
struct Unit {
    std::string_view text;
    const doc::Run* run = nullptr;
    const doc::Paragraph* paragraph = nullptr;

    bool operator==(const Unit& other) const {
        if (text != other.text || !run != !other.run)
            return false;
        if (!run)
            return paragraph->format == other.paragraph->format && paragraph->native == other.paragraph->native;
        const doc::Run& a = *run;
        const doc::Run& b = *other.run;
        return a.style == b.style && a.image == b.image && a.native == b.native && a.field == b.field &&
               a.note == b.note && a.comment == b.comment && a.revision == b.revision && a.wrapper == b.wrapper;
    }
};

// A story's paragraphs, read in place.
using Paragraphs = std::vector<const doc::Paragraph*>;

Paragraphs pointers(const std::vector<doc::Paragraph>& paragraphs) {
    Paragraphs out;
    for (const auto& paragraph : paragraphs)
        out.push_back(&paragraph);
    return out;
}

std::vector<Unit> units(std::span<const doc::Paragraph* const> paragraphs) {
    std::vector<Unit> out;
    for (const doc::Paragraph* paragraph : paragraphs) {
        for (const auto& run : paragraph->runs)
            for (std::size_t at = 0; at < run.text.size();) {
                std::size_t end = at + 1;
                while (end < run.text.size() && (static_cast<unsigned char>(run.text[end]) & 0xC0) == 0x80)
                    ++end;
                out.push_back({std::string_view(run.text).substr(at, end - at), &run, paragraph});
                at = end;
            }
        out.push_back({"\n", nullptr, paragraph});
    }
    return out;
}

// The characters of a story that an undo or redo changed, as offsets into
// the story as it is now: what both states share at the start and at the
// end is taken off. Nothing when the two are alike.
std::optional<doc::edit::Range> changed_range(const Paragraphs& was, const Paragraphs& now) {
    // Whole paragraphs first: a long story costs only the ones that differ.
    std::size_t head = 0;
    while (head < was.size() && head < now.size() && *was[head] == *now[head])
        ++head;
    if (head == was.size() && head == now.size())
        return std::nullopt;
    std::size_t tail = 0;
    while (tail < was.size() - head && tail < now.size() - head &&
           *was[was.size() - 1 - tail] == *now[now.size() - 1 - tail])
        ++tail;
    std::size_t base = 0;
    for (std::size_t p = 0; p < head; ++p)
        base += now[p]->char_len() + 1;
    const auto a = units(std::span(was).subspan(head, was.size() - head - tail));
    const auto b = units(std::span(now).subspan(head, now.size() - head - tail));
    std::size_t start = 0;
    while (start < a.size() && start < b.size() && a[start] == b[start])
        ++start;
    std::size_t end = 0;
    while (end < a.size() - start && end < b.size() - start && a[a.size() - 1 - end] == b[b.size() - 1 - end])
        ++end;
    // Offsets end before the story's last paragraph end, which no caret passes.
    std::size_t length = 0;
    for (const doc::Paragraph* paragraph : now)
        length += paragraph->char_len() + 1;
    length = length > 0 ? length - 1 : 0;
    return doc::edit::Range{std::min(base + start, length), std::min(base + b.size() - end, length)};
}

// A state's blocks and notes by index, read in place.
struct StateView {
    std::vector<const doc::Block*> blocks;
    std::vector<const doc::Note*> notes;
    const doc::Section* section = nullptr;

    static StateView of(const Snapshot& snapshot) {
        StateView view;
        for (const auto& chunk : snapshot.blocks.chunks)
            for (const auto& block : *chunk)
                view.blocks.push_back(block.get());
        for (const auto& chunk : snapshot.notes.chunks)
            for (const auto& note : *chunk)
                view.notes.push_back(note.get());
        view.section = snapshot.section.get();
        return view;
    }
    static StateView of(const doc::Document& document) {
        StateView view;
        for (const auto& block : document.blocks)
            view.blocks.push_back(&block);
        for (const auto& note : document.notes)
            view.notes.push_back(&note);
        view.section = &document.section;
        return view;
    }
    const doc::Paragraph* flow_paragraph(std::size_t block) const {
        return block < blocks.size() ? std::get_if<doc::Paragraph>(blocks[block]) : nullptr;
    }
    // The paragraphs of a story; none when the state has no such story.
    std::optional<Paragraphs> paragraphs(const StoryId& story) const {
        if (const auto* body = std::get_if<story::Body>(&story)) {
            Paragraphs flow;
            for (std::size_t b = body->start; flow_paragraph(b); ++b)
                flow.push_back(flow_paragraph(b));
            if (flow.empty())
                return std::nullopt;
            return flow;
        }
        if (const auto* cell = std::get_if<story::Cell>(&story)) {
            const auto* table = cell->block < blocks.size() ? std::get_if<doc::Table>(blocks[cell->block]) : nullptr;
            if (!table || cell->row >= table->rows.size() || cell->cell >= table->rows[cell->row].cells.size())
                return std::nullopt;
            return pointers(table->rows[cell->row].cells[cell->cell].paragraphs);
        }
        if (const auto* note = std::get_if<story::Note>(&story)) {
            if (note->index >= notes.size())
                return std::nullopt;
            return pointers(notes[note->index]->paragraphs);
        }
        const auto* header = std::get_if<story::Header>(&story);
        const auto* footer = std::get_if<story::Footer>(&story);
        const bool first = header ? header->first : footer && footer->first;
        if (first && !section->first)
            return std::nullopt;
        const doc::HeaderFooter& bands = first ? *section->first : section->bands;
        return pointers(header ? bands.header : bands.footer);
    }
};

// The story in which two states first differ: the body flow or table cell of
// the first block that differs, else the caret's own story.
std::optional<StoryId> changed_story(const StateView& was, const StateView& now, const std::optional<StoryId>& caret) {
    std::size_t b = 0;
    while (b < was.blocks.size() && b < now.blocks.size() && *was.blocks[b] == *now.blocks[b])
        ++b;
    if ((b == was.blocks.size() && b == now.blocks.size()) || now.blocks.empty())
        return caret;
    b = std::min(b, now.blocks.size() - 1);
    if (const auto* table = std::get_if<doc::Table>(now.blocks[b])) {
        const auto* old = b < was.blocks.size() ? std::get_if<doc::Table>(was.blocks[b]) : nullptr;
        for (std::size_t r = 0; old && r < table->rows.size() && r < old->rows.size(); ++r)
            for (std::size_t c = 0; c < table->rows[r].cells.size() && c < old->rows[r].cells.size(); ++c)
                if (!(table->rows[r].cells[c] == old->rows[r].cells[c]))
                    return story::Cell{b, r, c};
        return story::Cell{b, 0, 0};
    }
    if (!now.flow_paragraph(b))
        return caret;
    while (b > 0 && now.flow_paragraph(b - 1))
        --b;
    return story::Body{b};
}

} // namespace

Snapshot RichEditor::snapshot_state() { return m_snapshots.take(m_document); }

void RichEditor::restore(const Snapshot& snapshot) {
    m_document.blocks = snapshot.blocks.values();
    m_document.section = *snapshot.section;
    m_document.earlier_sections = *snapshot.earlier_sections;
    m_document.notes = snapshot.notes.values();
    // Pictures past the snapshot's were added later and stay: no block of it refers to them.
    const auto& images = *snapshot.images;
    for (std::size_t i = 0; i < std::min(images.size(), m_document.images.size()); ++i)
        m_document.images[i] = images[i];
    m_snapshots.adopt(snapshot);
}

void RichEditor::record(std::uint8_t kind) {
    m_history.record_with(kind, [&] { return snapshot_state(); });
}

void RichEditor::undo() {
    Snapshot current = snapshot_state();
    auto restored = m_history.undo(current);
    if (!restored)
        return;
    restore(*restored);
    after_history(current, true);
}

void RichEditor::redo() {
    Snapshot current = snapshot_state();
    auto restored = m_history.redo(current);
    if (!restored)
        return;
    restore(*restored);
    after_history(current, false);
}

void RichEditor::after_history(const Snapshot& was, bool undone) {
    ++m_edits;
    m_typing.style.reset();
    // The caret goes where the change was: after an undo the restored
    // characters are selected (none: the caret stands where they were taken
    // out), after a redo the caret follows what was done again.
    const StateView before = StateView::of(was), now = StateView::of(m_document);
    if (auto story = changed_story(before, now, m_caret)) {
        auto old = before.paragraphs(*story);
        auto paragraphs = now.paragraphs(*story);
        std::optional<doc::edit::Range> range;
        if (paragraphs && story_window(*story, {0, 0}))
            range = changed_range(old ? *old : Paragraphs(), *paragraphs);
        if (range) {
            if (!undone)
                range->start = range->end;
            set_caret(*story, *range);
            request_select(*story, *range);
            return;
        }
    }
    if (!m_caret)
        return;
    // Nothing of the caret's story changed: it stays where it was, as far as the restored text allows.
    constexpr std::size_t end = static_cast<std::size_t>(-1);
    std::size_t length = 0;
    if (auto window = story_window(*m_caret, {end, end}))
        length = window->offset + doc::edit::flow_len(window->paragraphs);
    const std::size_t at = std::min(length, m_selection.start);
    request_select(*m_caret, {at, at});
}

void RichEditor::replace_document(doc::Document document) {
    record(kind_other);
    Renumber renumber{m_document.images.size(), m_document.notes.size(), {}};
    for (const auto& comment : document.comments) {
        auto ours = std::ranges::find_if(m_document.comments,
                                         [&](const doc::Comment& c) { return c.id == comment.id && c == comment; });
        renumber.comments.push_back(ours == m_document.comments.end()
                                        ? std::nullopt
                                        : std::optional<std::size_t>(std::size_t(ours - m_document.comments.begin())));
    }
    each_paragraph(document.blocks, renumber);
    for (auto& note : document.notes) {
        std::ranges::for_each(note.paragraphs, renumber);
        m_document.notes.push_back(std::move(note));
    }
    std::ranges::move(document.images, std::back_inserter(m_document.images));
    // Every block goes, and with them the breaks of the sections before the last.
    m_document.move_section_ends({0, m_document.blocks.size(), document.blocks.size()});
    m_document.blocks = std::move(document.blocks);
    ensure_editable();
    ++m_edits;
}

} // namespace app::editor::rich
