#include "core/convert/write_pages.hpp"

#include <cstdio>
#include <memory>
#include <string_view>
#include <utility>

#include <fmt/format.h>

#include "core/package/zip_writer.hpp"
#include "core/platform/pending.hpp"
#include "core/text/utf8.hpp"

namespace core::convert {
namespace {

constexpr std::string_view content_types =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
    "\n"
    R"(<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">)"
    R"(<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>)"
    R"(<Default Extension="xml" ContentType="application/xml"/>)"
    R"(<Override PartName="/word/document.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"/>)"
    R"(</Types>)";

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
            if (static_cast<unsigned char>(c) >= 0x20)
                out += c;
        }
    }
}

void append_paragraph(std::string& xml, std::string_view line) {
    if (!line.empty() && line.back() == '\r')
        line.remove_suffix(1);
    if (line.empty()) {
        xml += "<w:p/>";
        return;
    }
    xml += "<w:p><w:r>";
    std::size_t start = 0;
    while (start <= line.size()) {
        auto tab = line.find('\t', start);
        auto piece = line.substr(start, tab == std::string_view::npos ? std::string_view::npos : tab - start);
        if (!piece.empty()) {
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

Result<void> write_docx(std::span<const std::string> pages, const std::filesystem::path& part) {
    namespace zip = document::package;
    const auto document = docx_document_xml(pages);
    zip::ZipWriter writer;
    for (const auto& [name, bytes] : {std::pair<std::string_view, std::string_view>{"[Content_Types].xml", content_types},
                                      {"_rels/.rels", package_relationships},
                                      {"word/document.xml", document}}) {
        if (auto added = writer.add({.name = name, .bytes = bytes}); !added)
            return fail(CoreError::convert(fmt::format("cannot write {}: {}", part.string(), zip::zip_reason(added.error()))));
    }
    auto archive = std::move(writer).finish();
    if (!archive)
        return fail(CoreError::convert(fmt::format("cannot write {}: {}", part.string(), zip::zip_reason(archive.error()))));
    std::unique_ptr<std::FILE, decltype(&std::fclose)> file(std::fopen(part.c_str(), "wb"), &std::fclose);
    if (!file || std::fwrite(archive->data(), 1, archive->size(), file.get()) != archive->size() ||
        std::fclose(file.release()) != 0)
        return fail(CoreError::io_errno(part));
    return {};
}

Result<void> write_text(std::span<const std::string> pages, const std::filesystem::path& part) {
    std::unique_ptr<std::FILE, decltype(&std::fclose)> file(std::fopen(part.c_str(), "wb"), &std::fclose);
    if (!file)
        return fail(CoreError::io_errno(part));
    for (std::size_t i = 0; i < pages.size(); ++i) {
        if (i > 0 && std::fputc('\f', file.get()) == EOF)
            return fail(CoreError::io_errno(part));
        if (std::fwrite(pages[i].data(), 1, pages[i].size(), file.get()) != pages[i].size())
            return fail(CoreError::io_errno(part));
    }
    if (std::fclose(file.release()) != 0)
        return fail(CoreError::io_errno(part));
    return {};
}

} // namespace

std::string docx_document_xml(std::span<const std::string> pages) {
    std::string xml = R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
                      "\n"
                      R"(<w:document xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main"><w:body>)";
    for (std::size_t i = 0; i < pages.size(); ++i) {
        if (i > 0)
            xml += R"(<w:p><w:r><w:br w:type="page"/></w:r></w:p>)";
        std::string_view text = pages[i];
        // A final line break ends the last line; it does not open another one.
        if (!text.empty() && text.back() == '\n')
            text.remove_suffix(1);
        std::size_t start = 0;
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
    for (const auto& page : pages)
        if (!text::utf8::is_valid(page))
            return fail(CoreError::convert("the text to write is not UTF-8"));
    auto part = path;
    part += ".part";
    const platform::Pending pending(part);
    auto written = format == Format::Docx ? write_docx(pages, part) : write_text(pages, part);
    std::error_code ec;
    if (!written) {
        std::filesystem::remove(part, ec);
        return fail(written.error());
    }
    std::filesystem::rename(part, path, ec);
    if (ec) {
        auto error = CoreError::io(path, ec);
        std::filesystem::remove(part, ec);
        return fail(error);
    }
    return path;
}

} // namespace core::convert
