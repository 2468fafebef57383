// Test-only: a plain body that keeps its text and counters and draws
// nothing, for the editor screen's tests until the real plain body is given
// to them.
#pragma once

#include <string>

#include "app/editor/plain/plain_body.hpp"

namespace app::testing {

// Stands in for a plain body with just enough state to observe: the text, its encoding, the source
// bytes and two counts. Drawing, search, replace and zoom do nothing or return fixed values, so a
// test cannot rely on them for results.
class FakePlainBody final : public editor::plain::PlainBody {
public:
    explicit FakePlainBody(editor::plain::PlainSource source);
    static editor::plain::PlainMaker maker();

    void ui(ui::Ui&, const i18n::I18n&) override {}
    // Any difference counts, in either direction; returning the text to its earlier content by
    // another edit does not make the body clean again.
    bool is_dirty() const override { return m_revision != m_saved; }
    void mark_saved() override { m_saved = m_revision; }
    core::document::edit::TextStats stats() override { return {}; }
    float zoom() const override { return 1; }
    void set_zoom(float) override {}
    std::pair<std::size_t, std::size_t> search(std::string_view, const core::document::edit::SearchOptions&) override {
        return {0, 0};
    }
    void step_search(bool) override {}
    void reveal_current() override {}
    void replace_current(std::string_view) override {}
    std::size_t replace_all(std::string_view) override { return 0; }
    void clear_search() override {}
    std::string plain_text() const override { return m_text; }
    bool read_only() const override { return m_read_only; }
    std::uint64_t edit_count() const override { return m_revision; }
    // Takes the count a save started from, not the current one. If a save began at 3 and typing
    // moved the count to 4, marking 3 leaves the body dirty, where mark_saved() would hide the
    // later edit.
    void mark_saved_at(std::uint64_t count) override { m_saved = count; }

    const core::text::FileEncoding& file_encoding() const override { return m_encoding; }
    // Leaves the revision alone, so a change of encoding does not make this body dirty.
    void set_file_encoding(const core::text::FileEncoding& encoding) override { m_encoding = encoding; }
    // A view into m_bytes, valid only while the body lives; set_text() and reopen() do not update
    // these bytes.
    std::span<const std::byte> source_bytes() const override { return m_bytes; }
    void set_text(std::string text) override;
    void reopen(core::text::Decoded decoded) override;
    // The parameter hides the field of the same name, so this-> is required.
    void set_delimiter(std::optional<editor::plain::Delimiter> delimiter) override { this->delimiter = delimiter; }
    void set_monospace(bool monospace) override { this->monospace = monospace; }
    editor::plain::ViewToggles toggles() const override { return {wrap, monospace, table_preview}; }
    void set_toggles(const editor::plain::ViewToggles& toggles) override {
        wrap = toggles.wrap;
        monospace = toggles.monospace;
        table_preview = toggles.table_preview;
    }
    bool has_delimiter() const override { return delimiter.has_value(); }

    // What a keystroke would do.
    void type(std::string_view text);

    std::optional<editor::plain::Delimiter> delimiter;
    bool monospace = true;
    bool wrap = true;
    bool table_preview = false;

private:
    std::string m_text;
    core::text::FileEncoding m_encoding;
    core::text::Bytes m_bytes;
    bool m_read_only = false;
    std::uint64_t m_revision = 0;
    std::uint64_t m_saved = 0;
};

} // namespace app::testing
