// The document of the OCR workspace: per page the text as the user edits it,
// where it came from, the text as it arrived and as last saved, and its place
// in the recognition queue; with a one-step undo of whole-document replacements.
// Used from the UI thread only.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/ocr/ocr_types.hpp"

namespace core::ocr {

enum class PageStatus : std::uint8_t { Pending = 0, Waiting = 1, Done = 2 };

struct Recognized {
    OcrPage page;
};
struct TextLayer {};
using Source = std::variant<Recognized, TextLayer>;

struct DocumentPage {
    std::optional<Source> source;
    std::string text;
    std::string received;
    std::string saved;
    PageStatus status = PageStatus::Pending;
    // Recognised since the last save: work a close would lose, even unedited.
    bool recognised_unsaved = false;

    // The recognition when the text came from it.
    std::optional<OcrPage> layer() const;
};

// Drops form feeds anywhere and white space at the end.
std::string clean_text(std::string_view text);

class OcrDocument {
public:
    explicit OcrDocument(std::size_t page_count);

    void receive(std::size_t page, OcrPage result);
    void receive_text_layer(std::size_t page, std::string_view text);
    // End of a run: waiting pages become Done when filled, else Pending.
    void settle();

    std::vector<std::size_t> missing() const;
    std::size_t done_count() const;
    bool is_complete() const;
    bool has_text() const;
    std::vector<std::string> texts() const;
    // The non-blank page texts, trimmed, joined by blank lines.
    std::string full_text() const;
    // Every page's recognition, or none as soon as one page lacks it.
    std::optional<std::vector<OcrPage>> layers() const;

    // Replaces every text when the count matches; remembers the old ones for undo.
    void replace_texts(std::vector<std::string> texts);
    bool undo();
    void mark_saved();
    // Edits, or recognised pages not saved since.
    bool has_unsaved_changes() const;

    std::vector<DocumentPage>& pages() { return m_pages; }
    const std::vector<DocumentPage>& pages() const { return m_pages; }

private:
    void fill(std::size_t page, std::string_view text, Source source);

    std::vector<DocumentPage> m_pages;
    std::optional<std::vector<std::string>> m_snapshot;
};

} // namespace core::ocr
