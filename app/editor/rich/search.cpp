// Find and replace over every searchable story: body flows, table cells and
// notes, in document order. Hits are kept until the query, the options or
// the document change.
#include <algorithm>
#include <unordered_map>
#include <span>

#include "app/editor/rich/rich_editor.hpp"

namespace app::editor::rich {
namespace {

bool same(const doc::edit::SearchOptions& a, const doc::edit::SearchOptions& b) {
    return a.match_case == b.match_case && a.whole_word == b.whole_word && a.regex == b.regex;
}

// FNV-1a over what a search reads of the paragraphs: each run's text and whether it is a mark, and the paragraph ends.
void mix_paragraphs(std::uint64_t& h, std::span<const doc::Paragraph> paragraphs) {
    auto byte = [&](unsigned char c) {
        h ^= c;
        h *= 0x100000001b3ull;
    };
    for (const auto& paragraph : paragraphs) {
        for (const auto& run : paragraph.runs) {
            for (char c : run.text)
                byte(static_cast<unsigned char>(c));
            byte(run.is_mark() ? 1 : 2);
        }
        byte(0);
    }
}

} // namespace

std::pair<std::size_t, std::size_t> RichEditor::search(std::string_view query, const doc::edit::SearchOptions& options) {
    Search& s = m_search;
    if (query == s.query && same(options, s.options) && s.searched_at == m_edits)
        return {s.current, s.hits.size()};
    // The matches of a story whose text is unchanged since the last search of the same query are kept.
    const bool same_query = query == s.query && same(options, s.options);
    std::unordered_map<std::uint64_t, const Search::StoryMatches*> earlier;
    if (same_query)
        for (const auto& matches : s.by_story)
            earlier.emplace(story::widget_id(0, matches.story), &matches);
    std::vector<Search::StoryMatches> by_story;
    s.hits.clear();
    if (!query.empty()) {
        for (const StoryId& story : stories()) {
            const std::uint64_t print = fingerprint(story);
            Search::StoryMatches matches{story, print, {}};
            if (auto found = earlier.find(story::widget_id(0, story));
                found != earlier.end() && found->second->story == story && found->second->fingerprint == print) {
                matches.ranges = found->second->ranges;
            } else {
                auto paragraphs = story_paragraphs(story);
                if (!paragraphs)
                    continue;
                matches.ranges = doc::edit::find_in(*paragraphs, query, options);
            }
            for (const auto& range : matches.ranges)
                s.hits.push_back({story, range});
            by_story.push_back(std::move(matches));
        }
    }
    s.by_story = std::move(by_story);
    s.query = std::string(query);
    s.options = options;
    s.searched_at = m_edits;
    s.current = std::min(s.current, s.hits.empty() ? std::size_t(0) : s.hits.size() - 1);
    return {s.current, s.hits.size()};
}

std::uint64_t RichEditor::fingerprint(const StoryId& story) const {
    std::uint64_t h = 0xcbf29ce484222325ull;
    if (const auto* body = std::get_if<story::Body>(&story)) {
        // Read in place: a body flow can be most of the document.
        const auto& blocks = m_document.blocks;
        for (std::size_t b = body->start; b < blocks.size() && doc::edit::is_text_paragraph(blocks[b]); ++b)
            mix_paragraphs(h, std::span(&std::get<doc::Paragraph>(blocks[b]), 1));
        return h;
    }
    if (const auto* at = std::get_if<story::Cell>(&story)) {
        const auto* table = at->block < m_document.blocks.size() ? std::get_if<doc::Table>(&m_document.blocks[at->block])
                                                                 : nullptr;
        if (table && at->row < table->rows.size() && at->cell < table->rows[at->row].cells.size())
            mix_paragraphs(h, table->rows[at->row].cells[at->cell].paragraphs);
    } else if (const auto* note = std::get_if<story::Note>(&story)) {
        if (note->index < m_document.notes.size())
            mix_paragraphs(h, m_document.notes[note->index].paragraphs);
    }
    return h;
}

void RichEditor::step_search(bool forward) {
    Search& s = m_search;
    if (s.hits.empty())
        return;
    const std::size_t n = s.hits.size();
    s.current = forward ? (s.current + 1) % n : (s.current + n - 1) % n;
    reveal(s.hits[s.current]);
}

void RichEditor::reveal_current() {
    if (m_search.current < m_search.hits.size())
        reveal(m_search.hits[m_search.current]);
}

void RichEditor::reveal(const SearchHit& hit) {
    if (const auto* note = std::get_if<story::Note>(&hit.story))
        m_editing_note = note->index;
    m_reveal_request = RevealRequest{hit.story, hit.range.start};
}

void RichEditor::replace_current(std::string_view replacement) {
    Search& s = m_search;
    if (s.current >= s.hits.size() || !takes_edits())
        return;
    const SearchHit hit = s.hits[s.current];
    auto text = story_text(hit.story);
    // A story gone since the search: nothing to replace, and no step for it.
    if (!text)
        return;
    const std::string expanded = doc::edit::expand_replacement(*text, hit.range, s.query, replacement, s.options);
    Snapshot before = snapshot_state();
    std::size_t after = hit.range.start;
    edit_story(hit.story, [&](std::vector<doc::Paragraph>& paragraphs, doc::edit::Splices& splices) {
        // The replacement takes the style of the match's first character.
        const doc::RunStyle style = doc::edit::style_at(paragraphs, hit.range.start + 1);
        after = doc::edit::replace(paragraphs, hit.range.start, hit.range.end, expanded, style, &splices);
    });
    if (!before.holds(m_document)) {
        m_history.record_with(kind_other, [&] { return std::move(before); });
        ++m_edits;
    }
    m_caret = hit.story;
    request_select(hit.story, {after, after});
    const std::string query = s.query;
    search(query, s.options);
    reveal_current();
}

std::size_t RichEditor::replace_all(std::string_view replacement) {
    Search& s = m_search;
    if (!takes_edits() || s.query.empty())
        return 0;
    Snapshot before = snapshot_state();
    std::size_t total = 0;
    // Last story first: a replacement that adds paragraphs to a body flow
    // moves the blocks after it, never the stories still to come.
    auto list = stories();
    for (auto story = list.rbegin(); story != list.rend(); ++story)
        edit_story(*story, [&](std::vector<doc::Paragraph>& paragraphs, doc::edit::Splices& splices) {
            total += doc::edit::replace_all_with(paragraphs, s.query, replacement, s.options, &splices);
        });
    if (total > 0 && !before.holds(m_document)) {
        m_history.record_with(kind_other, [&] { return std::move(before); });
        ++m_edits;
    }
    return total;
}

void RichEditor::clear_search() {
    m_search = Search{};
}

} // namespace app::editor::rich
