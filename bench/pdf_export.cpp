// PDF export of a 100-page document, beside LibreOffice converting the same
// text to PDF. The text goes to LibreOffice as a plain-text file, so both
// sides typeset the same paragraphs.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <fmt/format.h>

#include "core/document/model.hpp"
#include "core/docx/docx.hpp"
#include "core/package/zip_writer.hpp"
#include "core/fonts/font_catalog.hpp"
#include "core/pdf_export/pdf_export.hpp"

namespace {
namespace doc = core::document;
namespace fs = std::filesystem;

// The running index makes each entry different. 2,300 paragraphs over 100 pages is 23 a page, and
// at two lines each that gives the 46 or so lines an A4 page holds.
std::vector<std::string> sample_lines() {
    std::vector<std::string> lines;
    // About 45 lines of two paragraphs each fill an A4 page at 11 points.
    for (int i = 0; i < 2300; ++i)
        lines.push_back(fmt::format("{}: O‘zbekiston Respublikasi hisobot matni, Ўзбекистон Республикаси ҳисобот "
                                    "матни, отчёт о проделанной работе.",
                                    i));
    return lines;
}

doc::Document sample_document(const std::vector<std::string>& lines) {
    std::vector<doc::Paragraph> paragraphs;
    for (const auto& line : lines)
        paragraphs.push_back(doc::Paragraph::plain(line));
    return doc::Document::from_paragraphs(std::move(paragraphs));
}

// The process id keeps two runs at the same time apart. Rows of one run get the same folder: an
// existing one is accepted, and each row removes it after its loop, so the next row starts empty.
fs::path work_dir() {
    fs::path dir = fs::temp_directory_path() / fmt::format("ravilo-bench-pdf-{}", ::getpid());
    fs::create_directories(dir);
    return dir;
}

void BM_ExportHundredPages(benchmark::State& state) {
    auto document = sample_document(sample_lines());
    const auto& catalog = core::fonts::FontCatalog::shared();
    fs::path target = work_dir() / "export.pdf";
    for (auto _ : state)
        if (!core::pdf_export::export_document(document, catalog, target))
            state.SkipWithError("export failed");
    fs::remove_all(target.parent_path());
}
// Wall time, to compare with the LibreOffice row, whose work is done in another process.
BENCHMARK(BM_ExportHundredPages)->Unit(benchmark::kMillisecond)->UseRealTime();

// Megabytes of text in few paragraphs, as a small DOCX can unpack to: time must grow with the size only.
void BM_ExportLongParagraphs(benchmark::State& state) {
    std::string words;
    // The argument is in MiB, and the last phrase may overshoot it. For 1, the 27-byte phrase is
    // added 38,837 times, which gives 1,048,599 bytes against the 1,048,576 wanted.
    while (words.size() < static_cast<std::size_t>(state.range(0)) << 20)
        words += "lorem ipsum dolor sit amet ";
    // Four copies of the first quarter, not four successive quarters. The division drops up to
    // three bytes and may cut a word: 1,048,599 / 4 gives paragraphs of 262,149 bytes.
    std::vector<doc::Paragraph> paragraphs(4, doc::Paragraph::plain(words.substr(0, words.size() / 4)));
    auto document = doc::Document::from_paragraphs(std::move(paragraphs));
    const auto& catalog = core::fonts::FontCatalog::shared();
    fs::path target = work_dir() / "long.pdf";
    for (auto _ : state)
        if (!core::pdf_export::export_document(document, catalog, target))
            state.SkipWithError("export failed");
    // With bytes counted, linear export shows as about the same rate for both arguments.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * words.size()));
    fs::remove_all(target.parent_path());
}
BENCHMARK(BM_ExportLongParagraphs)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();

// Thousands of different characters that no face has (private use): the face
// search for them must stay bounded.
void BM_ExportUncoveredCharacters(benchmark::State& state) {
    std::string text;
    for (char32_t c = 0xF0000; c < 0xF0000 + 3000; ++c) {
        // UTF-8 by hand, in the four-byte form that code points from U+10000 up take: 3 bits in
        // the lead byte, then 6 in each of the others. 0xF0000 becomes F3 B0 80 80, and the last
        // one, 0xF0BB7, becomes F3 B0 AE B7.
        text += static_cast<char>(0xF0 | (c >> 18));
        text += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        text += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        text += static_cast<char>(0x80 | (c & 0x3F));
        // The space makes each character a word of its own, so lines can break between them.
        text += ' ';
    }
    auto document = doc::Document::from_paragraphs({doc::Paragraph::plain(text)});
    const auto& catalog = core::fonts::FontCatalog::shared();
    fs::path target = work_dir() / "uncovered.pdf";
    for (auto _ : state)
        if (!core::pdf_export::export_document(document, catalog, target))
            state.SkipWithError("export failed");
    fs::remove_all(target.parent_path());
}
BENCHMARK(BM_ExportUncoveredCharacters)->Unit(benchmark::kMillisecond)->UseRealTime();

// One row of many narrow cells: placing a row must grow with its cells, not their square.
void BM_ExportWideTable(benchmark::State& state) {
    auto columns = static_cast<std::size_t>(state.range(0));
    doc::Table table = doc::Table::grid(4, columns);
    // Assigning to paragraphs[0] relies on the grid having given each cell a paragraph already.
    for (auto& row : table.rows)
        for (auto& cell : row.cells)
            cell.paragraphs[0] = doc::Paragraph::plain("x");
    auto document = doc::Document::from_paragraphs({doc::Paragraph::plain("before")});
    // The table goes in as a block after the text, because from_paragraphs takes paragraphs alone.
    document.blocks.push_back(std::move(table));
    const auto& catalog = core::fonts::FontCatalog::shared();
    fs::path target = work_dir() / "wide.pdf";
    for (auto _ : state)
        if (!core::pdf_export::export_document(document, catalog, target))
            state.SkipWithError("export failed");
    state.SetComplexityN(state.range(0));
    fs::remove_all(target.parent_path());
}
// Four times the columns means four times the cells, so linear placing takes about four times as
// long in the second row and quadratic placing about sixteen.
BENCHMARK(BM_ExportWideTable)->Arg(2048)->Arg(8192)->Unit(benchmark::kMillisecond)->UseRealTime();

// A small DOCX whose document part unpacks to megabytes of plain text in
// paragraphs of ten sentences (range 0) or in one paragraph (range 1), read
// and exported as `doc pdf` does.
std::string packed_text_docx(std::size_t megabytes, bool one_paragraph) {
    const std::string sentence = "lorem ipsum dolor sit amet consectetur adipiscing elit ";
    std::string body;
    const std::string open = "<w:p><w:r><w:t xml:space=\"preserve\">", close = "</w:t></w:r></w:p>";
    std::string paragraph;
    for (int i = 0; i < 10; ++i)
        paragraph += sentence;
    if (one_paragraph)
        body += open;
    // Only the text is counted, not the tags, so both shapes hold the same amount. A paragraph is
    // 10 sentences of 55 bytes; 12 MiB takes 22,879 rounds of 550 bytes, either each in its own
    // tags or all inside the one pair written before and after the loop.
    for (std::size_t size = 0; size < megabytes << 20; size += paragraph.size())
        body += one_paragraph ? paragraph : open + paragraph + close;
    if (one_paragraph)
        body += close;
    namespace package = core::document::package;
    package::ZipWriter zip;
    const std::string types =
        R"(<?xml version="1.0" encoding="UTF-8"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">)"
        R"(<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>)"
        R"(<Default Extension="xml" ContentType="application/xml"/><Override PartName="/word/document.xml" )"
        R"(ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"/></Types>)";
    // The relationship leads a reader from the package to the main part. Its target, the
    // Override's part name and the name given to zip.add below must all mean word/document.xml.
    const std::string rels =
        R"(<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
        R"(<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" )"
        R"(Target="word/document.xml"/></Relationships>)";
    // The body goes in without escaping, which holds as long as the sentence has no markup
    // characters.
    const std::string document = R"(<?xml version="1.0" encoding="UTF-8"?><w:document )"
                                 R"(xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main"><w:body>)" +
                                 body + "</w:body></w:document>";
    // The first part that cannot be added ends the work. An empty string stands for failure here
    // and when finish fails.
    if (!zip.add({.name = "[Content_Types].xml", .bytes = types}) || !zip.add({.name = "_rels/.rels", .bytes = rels}) ||
        !zip.add({.name = "word/document.xml", .bytes = document}))
        return {};
    auto bytes = std::move(zip).finish();
    return bytes ? *bytes : std::string();
}

void BM_DocxToPdf(benchmark::State& state) {
    std::string docx = packed_text_docx(static_cast<std::size_t>(state.range(0)), state.range(1) != 0);
    const auto& catalog = core::fonts::FontCatalog::shared();
    fs::path target = work_dir() / "docx.pdf";
    for (auto _ : state) {
        // Reading is inside the loop and so is timed with the export; packing the DOCX above is
        // not.
        auto document = core::document::docx::read(std::as_bytes(std::span(docx)));
        if (!document || !core::pdf_export::export_document(*document, catalog, target))
            state.SkipWithError("read or export failed");
    }
    // The rate is over the unpacked text asked for, not the much smaller packed file.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * (state.range(0) << 20)));
    fs::remove_all(target.parent_path());
}
BENCHMARK(BM_DocxToPdf)->Args({12, 0})->Args({12, 1})->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_LibreOfficeHundredPages(benchmark::State& state) {
    fs::path dir = work_dir();
    {
        // The inner block closes the stream, so the whole text is on disk before soffice opens it.
        std::ofstream text(dir / "sample.txt");
        for (const auto& line : sample_lines())
            text << line << "\n";
    }
    // A profile inside the scratch folder keeps the run apart from the user's own LibreOffice and
    // its settings. It does not exist at first, so the first conversion also creates it.
    std::string command = fmt::format("soffice -env:UserInstallation=file://{}/profile --headless --convert-to pdf "
                                      "--outdir '{}' '{}' >/dev/null 2>&1",
                                      dir.string(), dir.string(), (dir / "sample.txt").string());
    for (auto _ : state)
        if (std::system(command.c_str()) != 0 || !fs::exists(dir / "sample.pdf"))
            state.SkipWithError("soffice is not available");
    fs::remove_all(dir);
}
// A fixed three rounds, since each one starts the whole program.
BENCHMARK(BM_LibreOfficeHundredPages)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

} // namespace
