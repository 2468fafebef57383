/*
 * Maps between file extensions and the formats the editor can save to, and lists the formats
 * offered for a rich document. Save as takes its filters and suggested name from extension, and
 * turns the typed name back into a format with from_extension. Whether doc_format holds a value
 * then decides if the save is checked for losses first.
 */
#include "app/screens/editor/editor_screen.hpp"

#include "core/text/ascii.hpp"

namespace app::screens::editor {

// Expects the extension without its dot, in either case: "HTM" becomes "htm" and gives Html, while
// ".htm" gives nothing. "txt" yields a Document format, not Plain.
std::optional<SaveFormat> SaveFormat::from_extension(std::string_view extension) {
    const std::string lower = core::text::ascii_lower(extension);
    if (lower == "docx")
        return document(DocFormat::Docx);
    if (lower == "odt")
        return document(DocFormat::Odt);
    if (lower == "rtf")
        return document(DocFormat::Rtf);
    if (lower == "htm" || lower == "html")
        return document(DocFormat::Html);
    if (lower == "md" || lower == "markdown")
        return document(DocFormat::Markdown);
    if (lower == "txt")
        return document(DocFormat::Text);
    if (lower == "pdf")
        return pdf();
    if (lower == "doc")
        return doc();
    return std::nullopt;
}

std::optional<DocFormat> SaveFormat::doc_format() const {
    if (m_kind == Kind::Document)
        return m_format;
    return std::nullopt;
}

std::string_view SaveFormat::extension() const {
    switch (m_kind) {
    case Kind::Pdf: return "pdf";
    case Kind::Doc: return "doc";
    case Kind::Plain: return "txt";
    case Kind::Document: break;
    }
    // Reached only for Kind::Document, the one kind for which m_format counts.
    switch (m_format) {
    case DocFormat::Docx: return "docx";
    case DocFormat::Odt: return "odt";
    case DocFormat::Rtf: return "rtf";
    case DocFormat::Rtfd: return "rtfd";
    case DocFormat::Html: return "html";
    case DocFormat::Markdown: return "md";
    case DocFormat::Text: return "txt";
    }
    return "docx";
}

std::string_view SaveFormat::filter_extension() const { return extension(); }

// The order matters: save_as prefers the first entry when there is no earlier target.
std::vector<SaveFormat> rich_targets(bool soffice_found) {
    std::vector<SaveFormat> out{SaveFormat::document(DocFormat::Docx), SaveFormat::document(DocFormat::Odt),
                                SaveFormat::document(DocFormat::Rtf),  SaveFormat::document(DocFormat::Html),
                                SaveFormat::document(DocFormat::Text), SaveFormat::document(DocFormat::Markdown),
                                SaveFormat::pdf()};
    // Writing .doc goes through LibreOffice, so it is offered only when that was found.
    if (soffice_found)
        out.push_back(SaveFormat::doc());
    return out;
}

} // namespace app::screens::editor
