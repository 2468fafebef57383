/*
 * Writes page texts as one DOCX or plain text file. write_pages checks the format and the encoding
 * of the pages before a writer opens anything. For DOCX, docx_document_xml builds the document
 * part line by line, and write_docx packs it in memory with two fixed parts before replacing the
 * file. For text, write_text streams the pages into an output file and commits it at the end.
 */
#include "core/convert/write_pages.hpp"

#include <string_view>
#include <utility>

#include <fmt/format.h>

#include "core/disk/replace_file.hpp"
#include "core/package/zip_writer.hpp"
#include "core/text/utf8.hpp"

namespace core::convert {
namespace {

// The xml default covers parts in general, and the override marks the main document. Its part name
// must match the entry name in write_docx, with a leading slash added.
constexpr std::string_view content_types =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
    "\n"
    R"(<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">)"
    R"(<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>)"
    R"(<Default Extension="xml" ContentType="application/xml"/>)"
    R"(<Override PartName="/word/document.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"/>)"
    R"(</Types>)";

// Leads a reader from the package root to the main document; the target is relative to that root
// and must match the entry name too.
constexpr std::string_view package_relationships =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
    "\n"
    R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
    R"(<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="word/document.xml"/>)"
    R"(</Relationships>)";

// Escapes for XML text and drops what XML 1.0 cannot hold (C0 controls but tab).
void append_escaped(std::string& out, std::string_view text) {
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        default:
            // The cast matters where char is signed: the bytes of a UTF-8 é would be negative
            // there and be dropped as controls.
            if (static_cast<unsigned char>(c) >= 0x20)
                out += c;
        }
    }
}

void append_paragraph(std::string& xml, std::string_view line) {
    // Lines are split at the line feed, so a CRLF file leaves a carriage return at the end of
    // each.
    if (!line.empty() && line.back() == '\r')
        line.remove_suffix(1);
    // A blank line still becomes a paragraph, which keeps the spacing of the text.
    if (line.empty()) {
        xml += "<w:p/>";
        return;
    }
    xml += "<w:p><w:r>";
    std::size_t start = 0;
    // Cuts the line at its tabs: "a", tab, "b" gives a text, a tab element and a text. After a
    // trailing tab start equals the size, and the last, empty piece writes nothing.
    while (start <= line.size()) {
        auto tab = line.find('\t', start);
        auto piece = line.substr(start, tab == std::string_view::npos ? std::string_view::npos : tab - start);
        if (!piece.empty()) {
            // Without the preserve attribute, spaces at the ends of a piece would be lost.
            xml += R"(<w:t xml:space="preserve">)";
            append_escaped(xml, piece);
            xml += "</w:t>";
        }
        if (tab == std::string_view::npos)
            break;
        xml += "<w:tab/>";
        start = tab + 1;
    }
    xml += "</w:r></w:p>";
}

// The archive is finished in memory first, so a packing error returns before the target file is
// touched.
Result<void> write_docx(std::span<const std::string> pages, const std::filesystem::path& path) {
    namespace zip = document::package;
    const auto document = docx_document_xml(pages);
    zip::ZipWriter writer;
    for (const auto& [name, bytes] : {std::pair<std::string_view, std::string_view>{"[Content_Types].xml", content_types},
                                      {"_rels/.rels", package_relationships},
                                      {"word/document.xml", document}}) {
        if (auto added = writer.add({.name = name, .bytes = bytes}); !added)
            return fail(CoreError::convert(fmt::format("cannot write {}: {}", path.string(), zip::zip_reason(added.error()))));
    }
    auto archive = std::move(writer).finish();
    if (!archive)
        return fail(CoreError::convert(fmt::format("cannot write {}: {}", path.string(), zip::zip_reason(archive.error()))));
    return disk::replace_file(path, std::as_bytes(std::span(archive->data(), archive->size())));
}

Result<void> write_text(std::span<const std::string> pages, const std::filesystem::path& path) {
    auto file = TRY(disk::OutputFile::open(path));
    for (std::size_t i = 0; i < pages.size(); ++i) {
        // The form feed stands between pages, not after the last: pages a, b and c give two of
        // them.
        if (i > 0)
            TRY(file.write("\f"));
        TRY(file.write(pages[i]));
    }
    // Reached only when each page was written; an earlier failure returns without a commit.
    return file.commit();
}

} // namespace

std::string docx_document_xml(std::span<const std::string> pages) {
    std::string xml = R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
                      "\n"
                      R"(<w:document xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main"><w:body>)";
    for (std::size_t i = 0; i < pages.size(); ++i) {
        // The page break sits in a paragraph of its own, ahead of each page but the first.
        if (i > 0)
            xml += R"(<w:p><w:r><w:br w:type="page"/></w:r></w:p>)";
        std::string_view text = pages[i];
        // A final line break ends the last line; it does not open another one.
        if (!text.empty() && text.back() == '\n')
            text.remove_suffix(1);
        std::size_t start = 0;
        // Runs at least once, so an empty page gives one empty paragraph. "a\nb\n" gives two
        // paragraphs, and "a\n\n" gives one with text and one empty.
        for (;;) {
            auto end = text.find('\n', start);
            append_paragraph(xml, text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
            if (end == std::string_view::npos)
                break;
            start = end + 1;
        }
    }
    xml += "<w:sectPr/></w:body></w:document>";
    return xml;
}

Result<std::filesystem::path> write_pages(std::span<const std::string> pages, Format format,
                                          const std::filesystem::path& path) {
    if (format != Format::Docx && format != Format::Txt)
        return fail(CoreError::convert(fmt::format("cannot write pages as {}", extension(format))));
    // Checked for all pages before writing starts; bytes that are not UTF-8 would make the XML
    // unreadable, and text output keeps to the same rule.
    for (const auto& page : pages)
        if (!text::utf8::is_valid(page))
            return fail(CoreError::convert("the text to write is not UTF-8"));
    TRY(format == Format::Docx ? write_docx(pages, path) : write_text(pages, path));
    return path;
}

} // namespace core::convert
