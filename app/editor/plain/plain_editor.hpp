// The body the editor screen shows for plain-text files: the decoded text
// as one string, edited in the shared text-edit widget on the layout engine
// (the editor view), shown row by row when it is too large to edit (the
// lines view), or as a table when it is delimited (the table view). Search
// matches are character ranges over the text, kept against its revision.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/editor/plain/plain_body.hpp"
#include "app/editor/plain/plain_text.hpp"
#include "app/editor/plain/plain_view.hpp"
#include "core/text/decode.hpp"

namespace app::editor::plain {

// The screen's maker of plain bodies.
std::unique_ptr<PlainBody> make_plain_editor(PlainSource source);

namespace edit = core::document::edit;

// Premultiplied, as the theme gives colours.
inline constexpr ui::Premultiplied current_match_colour{169, 109, 8, 176};
inline constexpr ui::Premultiplied other_match_colour{100, 82, 8, 102};

// Delimited files show at most this many rows in the table view.
inline constexpr std::size_t table_rows = 500;

class PlainEditor final : public PlainBody {
public:
    PlainEditor(std::string text, core::text::FileEncoding format, std::vector<std::byte> source, bool read_only,
                std::uint64_t id, const core::fonts::FontCatalog* catalog = nullptr,
                fonts::GlyphAtlas::Limits atlas = fonts::GlyphAtlas::Limits{});
    explicit PlainEditor(PlainSource source);

    // A result computed from the text at `revision` (a transliteration): dropped
    // (false) when the text has changed since.
    bool set_text_at(std::string text, std::uint64_t revision);
    // The line of the line index holding a character offset.
    std::size_t line_of(std::size_t position) const;

    // ---- PlainBody ----
    const core::text::FileEncoding& file_encoding() const override { return m_format; }
    void set_file_encoding(const core::text::FileEncoding& encoding) override { m_format = encoding; }
    std::span<const std::byte> source_bytes() const override { return m_source; }
    // A whole new text from outside: dirty, the field's history emptied.
    void set_text(std::string text) override;
    // Clean whatever was typed: the screen asks before it reopens a dirty body.
    void reopen(core::text::Decoded decoded) override;
    void set_delimiter(std::optional<Delimiter> value) override { delimiter = value; }
    void set_monospace(bool value) override { monospace = value; }
    ViewToggles toggles() const override { return {wrap, monospace, table_preview}; }
    void set_toggles(const ViewToggles& toggles) override {
        wrap = toggles.wrap;
        monospace = toggles.monospace;
        table_preview = toggles.table_preview;
    }
    bool has_delimiter() const override { return delimiter.has_value(); }

    // ---- EditorBody ----
    void ui(ui::Ui& ui, const i18n::I18n& i18n) override;
    bool is_dirty() const override { return m_dirty; }
    void mark_saved() override { m_dirty = false; }
    edit::TextStats stats() override;
    float zoom() const override { return m_zoom; }
    void set_zoom(float zoom) override { m_zoom = clamp_zoom(zoom); }
    std::pair<std::size_t, std::size_t> search(std::string_view query, const edit::SearchOptions& options) override;
    void step_search(bool forward) override;
    void reveal_current() override;
    void replace_current(std::string_view replacement) override;
    std::size_t replace_all(std::string_view replacement) override;
    void clear_search() override;
    std::string plain_text() const override { return m_text.text(); }
    bool read_only() const override { return m_read_only; }
    std::uint64_t edit_count() const override { return m_text.revision(); }
    void mark_saved_at(std::uint64_t revision) override;

    // ---- State the screen, the status bar and the menus read or set ----
    const std::string& text() const { return m_text.text(); }
    const TextLines& lines() const { return m_text.lines(); }
    std::uint64_t revision() const { return m_text.revision(); }
    const core::text::FileEncoding& format() const { return m_format; }
    bool monospace = true;
    bool wrap = true;
    bool table_preview = false;
    std::optional<Delimiter> delimiter;
    const std::vector<edit::Range>& matches() const { return m_matches; }
    std::size_t current_match() const { return m_current; }
    std::optional<std::size_t> reveal_request() const { return m_reveal; }
    PlainView& view() { return m_view; }
    // The buffer the view edits (its edits do not mark the body dirty by themselves).
    PlainText& buffer() { return m_text; }
    // The top row of the lines view as drawn last; none when another view was drawn.
    std::optional<std::size_t> first_line_in_view() const { return m_first_line; }
    // The table view's rows for the current revision (parsed once per revision).
    const std::vector<std::vector<std::string>>& table();

private:
    void changed();
    void editor_view(ui::Ui& ui);
    void lines_view(ui::Ui& ui);
    void table_view(ui::Ui& ui);
    float font_px(ui::Ui& ui) const;
    std::string replacement_for(std::size_t match, std::string_view replacement) const;

    PlainText m_text;
    core::text::FileEncoding m_format;
    std::vector<std::byte> m_source;
    std::uint64_t m_id;
    float m_zoom = 1;
    bool m_read_only;
    bool m_dirty = false;
    std::vector<edit::Range> m_matches;
    std::size_t m_current = 0;
    struct LastSearch {
        std::string query;
        edit::SearchOptions options;
        std::optional<std::uint64_t> revision;
    } m_last;
    std::optional<std::pair<std::uint64_t, edit::TextStats>> m_stats;
    // Each line's statistics: a word never spans a line feed, so the text's are their sum,
    // and an edit counts again only the lines it touched (none: not counted yet).
    std::vector<std::optional<edit::TextStats>> m_line_stats;
    std::optional<std::size_t> m_reveal;
    std::optional<std::pair<std::uint64_t, std::vector<std::vector<std::string>>>> m_table;
    std::vector<Highlight> m_highlights;
    std::optional<std::size_t> m_first_line;
    PlainView m_view;
};

} // namespace app::editor::plain
