/*
 * Holds the texts of a document's pages and answers questions on progress and unsaved work from
 * them. New text enters through receive or receive_text_layer, and both go through fill, which
 * resets the saved copy and drops the undo snapshot. A page counts as filled once it has a source,
 * even if its text is blank. replace_texts and undo change `text` alone, so has_unsaved_changes
 * finds them by comparing with `saved`.
 */
#include "core/ocr/ocr_document.hpp"

#include <unicode/uchar.h>

#include "core/text/utf8.hpp"

namespace core::ocr {
namespace {

bool is_white(char32_t c) { return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_WHITE_SPACE); }

// Byte length of `text` without its trailing White_Space characters.
std::size_t end_without_space(std::string_view text) {
    std::size_t end = text.size();
    while (end > 0) {
        std::size_t start = end - 1;
        // Steps back over continuation bytes to the lead byte. For "a" followed by U+00A0 (C2 A0),
        // end goes from 3 to 1.
        while (start > 0 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80)
            --start;
        auto chars = text::utf8::decode(text.substr(start, end - start));
        // A piece that does not decode to exactly one character counts as text and ends the trim.
        if (chars.size() != 1 || !is_white(chars[0]))
            break;
        end = start;
    }
    return end;
}

// Returns a view into the argument, which must outlive it.
std::string_view trim_white(std::string_view text) {
    text = text.substr(0, end_without_space(text));
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t next = start + 1;
        while (next < text.size() && (static_cast<unsigned char>(text[next]) & 0xC0) == 0x80)
            ++next;
        auto chars = text::utf8::decode(text.substr(start, next - start));
        if (chars.size() != 1 || !is_white(chars[0]))
            break;
        start = next;
    }
    return text.substr(start);
}

} // namespace

std::string clean_text(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text)
        if (c != '\f')
            out += c;
    out.resize(end_without_space(out));
    return out;
}

std::optional<OcrPage> DocumentPage::layer() const {
    // None for an unfilled page or a text layer. The result is a copy of the page as recognised,
    // without later edits to `text`.
    if (source)
        if (const auto* recognized = std::get_if<Recognized>(&*source))
            return recognized->page;
    return std::nullopt;
}

OcrDocument::OcrDocument(std::size_t page_count) : m_pages(page_count) {}

void OcrDocument::fill(std::size_t page, std::string_view text, Source source) {
    if (page >= m_pages.size())
        return;
    auto& entry = m_pages[page];
    entry.text = clean_text(text);
    entry.received = entry.text;
    // Arrived text is not an edit. Recognised pages count as unsaved through the flag below, while
    // a text layer does not.
    entry.saved = entry.text;
    entry.recognised_unsaved = std::holds_alternative<Recognized>(source);
    entry.source = std::move(source);
    entry.status = PageStatus::Done;
    // An undo after this point would put an older text over the one that just arrived.
    m_snapshot.reset();
}

void OcrDocument::receive(std::size_t page, OcrPage result) {
    // Copied out first, because fill takes a view and `result` is moved away in the same call.
    auto text = result.text;
    fill(page, text, Recognized{std::move(result)});
}

void OcrDocument::receive_text_layer(std::size_t page, std::string_view text) { fill(page, text, TextLayer{}); }

void OcrDocument::settle() {
    for (auto& page : m_pages)
        if (page.status == PageStatus::Waiting)
            page.status = page.source ? PageStatus::Done : PageStatus::Pending;
}

std::vector<std::size_t> OcrDocument::missing() const {
    std::vector<std::size_t> indexes;
    for (std::size_t i = 0; i < m_pages.size(); ++i)
        if (!m_pages[i].source)
            indexes.push_back(i);
    return indexes;
}

std::size_t OcrDocument::done_count() const { return m_pages.size() - missing().size(); }

// A document without pages is not complete, although nothing is missing from it.
bool OcrDocument::is_complete() const { return !m_pages.empty() && missing().empty(); }

bool OcrDocument::has_text() const {
    for (const auto& page : m_pages)
        if (!trim_white(page.text).empty())
            return true;
    return false;
}

std::vector<std::string> OcrDocument::texts() const {
    std::vector<std::string> all;
    for (const auto& page : m_pages)
        all.push_back(page.text);
    return all;
}

std::string OcrDocument::full_text() const {
    std::string joined;
    for (const auto& page : m_pages) {
        auto text = trim_white(page.text);
        if (text.empty())
            continue;
        // Separators go only between kept texts: "a", " ", "b" gives "a\n\nb".
        if (!joined.empty())
            joined += "\n\n";
        joined += text;
    }
    return joined;
}

std::optional<std::vector<OcrPage>> OcrDocument::layers() const {
    std::vector<OcrPage> all;
    for (const auto& page : m_pages) {
        auto layer = page.layer();
        if (!layer)
            return std::nullopt;
        all.push_back(std::move(*layer));
    }
    return all;
}

void OcrDocument::replace_texts(std::vector<std::string> texts) {
    if (texts.size() != m_pages.size())
        return;
    // Overwrites any earlier snapshot, so undo goes back one replacement. A count mismatch returns
    // before this and leaves the older snapshot usable.
    m_snapshot = this->texts();
    for (std::size_t i = 0; i < texts.size(); ++i)
        m_pages[i].text = std::move(texts[i]);
}

bool OcrDocument::undo() {
    if (!m_snapshot)
        return false;
    auto snapshot = std::move(*m_snapshot);
    m_snapshot.reset();
    // pages() lets callers resize the vector, so both lengths bound the loop. `saved` is left
    // alone: undoing a replacement that was already saved shows up as an unsaved change.
    for (std::size_t i = 0; i < snapshot.size() && i < m_pages.size(); ++i)
        m_pages[i].text = std::move(snapshot[i]);
    return true;
}

void OcrDocument::mark_saved() {
    for (auto& page : m_pages) {
        page.saved = page.text;
        page.recognised_unsaved = false;
    }
}

bool OcrDocument::has_unsaved_changes() const {
    for (const auto& page : m_pages)
        if (page.text != page.saved || page.recognised_unsaved)
            return true;
    return false;
}

} // namespace core::ocr
