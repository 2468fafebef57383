/*
 * Holds one plain text in m_text and draws it each frame in one of three views picked by ui().
 * Matches, statistics and table rows are stored with the revision they were computed at, so a
 * changed text can be told from the one they describe. Stepping and replacing work by index on the
 * list search() leaves in m_matches, so a search comes first. The search methods ask for scrolling
 * through m_reveal, which a text view takes when it draws. The buffer knows nothing of the dirty
 * flag, so code here that edits it calls changed() as well.
 */
#include "app/editor/plain/plain_editor.hpp"

#include <algorithm>

#include <fmt/format.h>
#include <imgui.h>

#include "app/ui/ui.hpp"
#include "core/plain_text/delimited.hpp"
#include "core/text/utf8.hpp"

namespace app::editor::plain {
namespace {

namespace utf8 = core::text::utf8;

constexpr float font_points = 14;
constexpr float row_factor = 1.35f;
constexpr float page_padding_points = 37.333336f;

} // namespace

PlainEditor::PlainEditor(std::string text, core::text::FileEncoding format, std::vector<std::byte> source,
                         bool read_only, std::uint64_t id, const core::fonts::FontCatalog* catalog,
                         fonts::GlyphAtlas::Limits atlas)
    : m_text(std::move(text)), m_format(std::move(format)), m_source(std::move(source)), m_id(id),
      m_read_only(read_only), m_view(catalog, atlas) {
    // Makes the buffer refuse typing, deleting, undo and redo. Its replace() and assign() do not
    // look at this flag, which is why replace_current() and replace_all() test m_read_only
    // themselves.
    m_text.set_editable(!read_only);
}

PlainEditor::PlainEditor(PlainSource source)
    : PlainEditor(std::move(source.decoded.text), source.decoded.file_encoding(), std::move(source.bytes),
                  source.read_only, source.id) {}

std::unique_ptr<PlainBody> make_plain_editor(PlainSource source) {
    return std::make_unique<PlainEditor>(std::move(source));
}

void PlainEditor::changed() { m_dirty = true; }

void PlainEditor::set_text(std::string text) {
    m_text.assign(std::move(text));
    changed();
}

// For results worked out while the user may go on typing: one computed at revision 7 is dropped if
// the buffer has reached 8, so newer typing is not overwritten.
bool PlainEditor::set_text_at(std::string text, std::uint64_t revision) {
    if (revision != m_text.revision())
        return false;
    set_text(std::move(text));
    return true;
}

// Uses m_text.assign() rather than set_text(), which would mark the body dirty. The revision still
// advances, so matches and statistics of the old text count as outdated.
void PlainEditor::reopen(core::text::Decoded decoded) {
    m_text.assign(std::move(decoded.text));
    m_format = decoded.file_encoding();
    m_dirty = false;
}

std::size_t PlainEditor::line_of(std::size_t position) const {
    const auto& lines = m_text.lines();
    return lines.line_of_byte(lines.byte_of_char(position));
}

// Text typed after the saved revision was taken keeps the body dirty, because that typing is not
// in what was saved.
void PlainEditor::mark_saved_at(std::uint64_t revision) {
    if (revision == m_text.revision())
        m_dirty = false;
}

// Counts line by line and sums. The total is kept per revision, so asking again without an edit
// costs one comparison; after an edit the logged splices tell which line entries to drop, and the
// others keep their counts.
edit::TextStats PlainEditor::stats() {
    if (m_stats && m_stats->first == m_text.revision())
        return m_stats->second;
    const auto& lines = m_text.lines();
    const auto splices = m_text.take_splices(PlainText::Follower::Statistics);
    // Splices come in order, each over the lines as the one before left them; lines they
    // brought are counted once all are applied.
    for (const auto& splice : splices) {
        // Splice {2, 1, 3} erases entry 2 and puts three empty ones there, moving later entries
        // down by two with their counts. The clamps matter before the first count, when
        // m_line_stats is empty but edits may already be logged.
        const std::size_t at = std::min(splice.line, m_line_stats.size());
        const std::size_t removed = std::min(splice.removed, m_line_stats.size() - at);
        const auto first = m_line_stats.begin() + static_cast<std::ptrdiff_t>(at);
        m_line_stats.insert(m_line_stats.erase(first, first + static_cast<std::ptrdiff_t>(removed)), splice.added,
                            std::nullopt);
    }
    // The buffer's initial text logs no splice, so the first call arrives here with no entries and
    // has all lines counted.
    if (m_line_stats.size() != lines.line_count())
        m_line_stats.assign(lines.line_count(), std::nullopt);
    for (std::size_t line = 0; line < m_line_stats.size(); ++line)
        if (!m_line_stats[line])
            m_line_stats[line] = edit::stats(lines.line_text(line));
    edit::TextStats total;
    for (const auto& line : m_line_stats) {
        total.words += line->words;
        total.chars += line->chars;
        total.chars_no_spaces += line->chars_no_spaces;
        total.paragraphs += line->paragraphs;
    }
    m_stats.emplace(m_text.revision(), total);
    return total;
}

// ---- Search ----

std::pair<std::size_t, std::size_t> PlainEditor::search(std::string_view query, const edit::SearchOptions& options) {
    // After clear_search() m_last.revision is empty and equals no revision, so the next search
    // runs even for the same query.
    const bool same = m_last.revision == m_text.revision() && m_last.query == query &&
                      m_last.options.match_case == options.match_case &&
                      m_last.options.whole_word == options.whole_word && m_last.options.regex == options.regex;
    if (!same) {
        m_matches = edit::find_with(m_text.text(), query, options);
        m_last = {std::string(query), options, m_text.revision()};
        // Keeps the user's place in the list when the text or query changes: index 4 with three
        // matches left becomes 2.
        m_current = m_matches.empty() ? 0 : std::min(m_current, m_matches.size() - 1);
    }
    return {m_current, m_matches.size()};
}

void PlainEditor::step_search(bool forward) {
    if (m_matches.empty())
        return;
    const std::size_t n = m_matches.size();
    // Wraps at both ends. Adding n - 1 steps back without going below zero in unsigned arithmetic:
    // with n = 3, index 0 goes to 2 % 3 = 2.
    m_current = forward ? (m_current + 1) % n : (m_current + n - 1) % n;
    m_reveal = m_matches[m_current].start;
}

void PlainEditor::reveal_current() {
    if (m_current < m_matches.size())
        m_reveal = m_matches[m_current].start;
    else
        m_reveal.reset();
}

// A replacement without "$", or a search that is not a regex, is taken literally. Otherwise the
// match is expanded against its surrounding lines, so look-around and anchors within those lines
// still have their context.
std::string PlainEditor::replacement_for(std::size_t match, std::string_view replacement) const {
    if (!m_last.options.regex || replacement.find('$') == std::string_view::npos)
        return std::string(replacement);
    // Group references read the match's own lines, not the whole text.
    const auto& lines = m_text.lines();
    const edit::Range range = m_matches[match];
    const std::size_t first = lines.line_of_char(range.start), last = lines.line_of_char(range.end);
    const std::size_t from = lines.line_byte(first), to = lines.line_byte(last) + lines.line_bytes(last);
    const std::size_t base = lines.line_char(first);
    return edit::expand_replacement(std::string_view(m_text.text()).substr(from, to - from),
                                    {range.start - base, range.end - base}, m_last.query, replacement, m_last.options);
}

void PlainEditor::replace_current(std::string_view replacement) {
    if (m_read_only || m_current >= m_matches.size())
        return;
    const edit::Range match = m_matches[m_current];
    m_text.replace(match.start, match.end, replacement_for(m_current, replacement));
    changed();
    // Copied because search() assigns m_last anew, and the query view handed to it must not point
    // into the string being overwritten. With one match gone from the list, the same index now
    // tends to name the following match.
    const LastSearch last = m_last;
    search(last.query, last.options);
    if (m_current < m_matches.size())
        m_reveal = m_matches[m_current].start;
    else
        m_reveal.reset();
}

// Copies the gaps between matches and the expanded replacements into a new string, then swaps it
// in as one edit. The buffer stays untouched until the loop ends, since replacement_for() reads
// the old text and its line index.
std::size_t PlainEditor::replace_all(std::string_view replacement) {
    if (m_read_only || m_matches.empty())
        return 0;
    // One new text in one pass: replacing match by match would move the whole text each time.
    std::vector<std::size_t> offsets;
    offsets.reserve(m_matches.size() * 2);
    for (const auto& match : m_matches)
        offsets.push_back(match.start), offsets.push_back(match.end);
    const std::string& text = m_text.text();
    // Match m has its start at bytes[2 * m] and its end at bytes[2 * m + 1].
    const auto bytes = char_to_bytes(text, offsets);
    std::string out;
    out.reserve(text.size());
    std::size_t at = 0;
    for (std::size_t m = 0; m < m_matches.size(); ++m) {
        // The start is held at or after the end of the last copied match, so start - at cannot
        // wrap below zero.
        const std::size_t start = std::max(bytes[2 * m], at);
        out.append(text, at, start - at);
        out += replacement_for(m, replacement);
        at = std::max(bytes[2 * m + 1], start);
    }
    out.append(text, at, std::string::npos);
    const std::size_t count = m_matches.size();
    m_text.replace(0, m_text.char_count(), out);
    changed();
    return count;
}

void PlainEditor::clear_search() {
    m_matches.clear();
    m_last = {};
}

// ---- Views ----

const std::vector<std::vector<std::string>>& PlainEditor::table() {
    if (!m_table || m_table->first != m_text.revision())
        m_table.emplace(m_text.revision(),
                        core::document::delimited::rows(m_text.text(), delimiter == Delimiter::Tab ? '\t' : ',',
                                                        table_rows));
    // The reference lasts until the rows are parsed again for a later revision; frames in between
    // reuse them.
    return m_table->second;
}

float PlainEditor::font_px(ui::Ui& ui) const { return ui.px(font_points * m_zoom); }

void PlainEditor::ui(ui::Ui& ui, const i18n::I18n&) {
    ImGui::PushID(fmt::format("plain-{}", m_id).c_str());
    // Set again by lines_view() alone, so after another view was drawn it stays empty.
    m_first_line.reset();
    if (table_preview && delimiter)
        table_view(ui);
    else if (m_read_only && m_text.lines().line_count() > 0)
        lines_view(ui);
    else
        editor_view(ui);
    ImGui::PopID();
}

void PlainEditor::editor_view(ui::Ui& ui) {
    m_highlights.clear();
    m_highlights.reserve(m_matches.size());
    for (std::size_t m = 0; m < m_matches.size(); ++m)
        m_highlights.push_back({m_matches[m].start, m_matches[m].end,
                                m == m_current ? current_match_colour : other_match_colour});
    // The matches belong to the revision they were found in.
    if (m_last.revision != m_text.revision())
        m_highlights.clear();
    ViewLook look;
    look.monospace = monospace;
    look.wrap = wrap;
    look.font_px = font_px(ui);
    look.padding = ui.px(page_padding_points * m_zoom);
    look.editable = !m_read_only;
    // Taken out as it is read, so a request scrolls once and the user can then scroll away freely.
    const std::optional<std::size_t> reveal = std::exchange(m_reveal, std::nullopt);
    if (m_view.show(ui, "scroll", ImGui::GetContentRegionAvail(), m_text, look, m_highlights, reveal))
        changed();
}

// Draws a read-only text without laying all of it out: with one fixed pitch per row, a line's
// place is its number times the pitch, and the clipper submits just the rows in sight.
void PlainEditor::lines_view(ui::Ui& ui) {
    const ui::Family family = monospace ? ui::Family::Monospace : ui::Family::Proportional;
    const float points = font_points * m_zoom;
    ui.fonts().want(family, points);
    ImGui::PushFont(ui.font(family, points));
    const float row = font_px(ui) * row_factor;
    const float pitch = row + ImGui::GetStyle().ItemSpacing.y;
    const auto& lines = m_text.lines();
    std::optional<std::size_t> current_line;
    if (m_current < m_matches.size())
        current_line = line_of(m_matches[m_current].start);
    ImGui::BeginChild("lines", ImGui::GetContentRegionAvail(), false, ImGuiWindowFlags_HorizontalScrollbar);
    if (m_reveal && current_line) {
        ImGui::SetScrollY(static_cast<float>(*current_line) * pitch);
        m_reveal.reset();
    }
    // Rounds to the nearest row: with a pitch of 20, a scroll of 29 gives row 1 and a scroll of 30
    // gives row 2.
    m_first_line = static_cast<std::size_t>(ImGui::GetScrollY() / pitch + 0.5f);
    ImDrawList& list = *ImGui::GetWindowDrawList();
    ImGuiListClipper clipper;
    clipper.Begin(static_cast<int>(lines.line_count()), pitch);
    while (clipper.Step())
        for (int r = clipper.DisplayStart; r < clipper.DisplayEnd; ++r) {
            const auto line = static_cast<std::size_t>(r);
            const std::string_view text = lines.line_text(line);
            const ImVec2 at = ImGui::GetCursorScreenPos();
            if (current_line == line)
                ui::fill_premultiplied(list, at, ImVec2(at.x + ImGui::GetContentRegionAvail().x, at.y + row),
                                       current_match_colour);
            // The view points into the whole text and has no terminator at the line's end, so the
            // end pointer is required.
            ImGui::TextUnformatted(text.data(), text.data() + text.size());
            // Every row is the same height whatever the font's own line height.
            ImGui::SetCursorScreenPos(ImVec2(at.x, at.y + pitch));
            // ImGui wants an item after a cursor move before the content area grows. The empty
            // item itself advances the cursor by the item spacing, so the position is set once
            // more to keep the pitch exact.
            ImGui::Dummy(ImVec2(0, 0));
            ImGui::SetCursorScreenPos(ImVec2(at.x, at.y + pitch));
        }
    ImGui::EndChild();
    ImGui::PopFont();
}

void PlainEditor::table_view(ui::Ui&) {
    const auto& rows = table();
    // Starts at 1 because ImGui does not accept a table without columns, which an empty text could
    // otherwise ask for.
    std::size_t columns = 1;
    for (const auto& row : rows)
        columns = std::max(columns, row.size());
    // The toolkit's tables hold at most 64 columns.
    columns = std::min<std::size_t>(columns, 64);
    ImGui::BeginChild("table", ImGui::GetContentRegionAvail(), false, ImGuiWindowFlags_HorizontalScrollbar);
    if (ImGui::BeginTable("grid", static_cast<int>(columns),
                          ImGuiTableFlags_RowBg | ImGuiTableFlags_Borders | ImGuiTableFlags_SizingFixedFit)) {
        for (const auto& row : rows) {
            ImGui::TableNextRow();
            // Short rows leave their remaining cells empty; cells beyond the column limit are not
            // drawn.
            for (std::size_t c = 0; c < row.size() && c < columns; ++c) {
                ImGui::TableSetColumnIndex(static_cast<int>(c));
                ImGui::TextUnformatted(row[c].data(), row[c].data() + row[c].size());
            }
        }
        ImGui::EndTable();
    }
    // EndChild() is due whatever BeginChild() returned, whereas EndTable() is called only when
    // BeginTable() returned true.
    ImGui::EndChild();
}

} // namespace app::editor::plain
