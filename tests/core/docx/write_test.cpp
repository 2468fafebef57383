// Writing DOCX: real files read, written and read again keep their model and
// their untouched entries; a document built here opens in LibreOffice with its
// content in order; edited tables keep every cell's text.
#include <gtest/gtest.h>

#include <fmt/format.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/docx/docx.hpp"
#include "core/package/zip_package.hpp"
#include "docx_fixture.hpp"

namespace core::document::docx {
namespace {

using testing_fixture::as_bytes;

std::string slurp(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

void spit(const std::filesystem::path& path, const Bytes& bytes) {
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

int shell(const std::string& command, std::string* output = nullptr) {
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return -1;
    std::string collected;
    char buffer[4096];
    while (auto n = fread(buffer, 1, sizeof buffer, pipe))
        collected.append(buffer, n);
    int status = pclose(pipe);
    if (output)
        *output = std::move(collected);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string as_text(const Bytes& bytes) { return std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size()); }

Document without_source(Document document) {
    document.source.reset();
    return document;
}

class DocxWrite : public testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (std::filesystem::temp_directory_path() / "ravilo-docxw-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        m_dir = pattern;
    }
    void TearDown() override {
        std::error_code ignored;
        std::filesystem::remove_all(m_dir, ignored);
    }
    std::string soffice() const {
        return fmt::format("soffice -env:UserInstallation=file://{}/profile --headless --norestore", m_dir.string());
    }
    // Every XML entry of the package passes xmllint.
    void expect_wellformed(const std::string& bytes, const std::string& label) {
        auto package = package::Package::open(bytes);
        ASSERT_TRUE(package);
        auto xml_dir = m_dir / ("xml-" + label);
        std::filesystem::create_directories(xml_dir);
        int n = 0;
        for (const auto& name : package->names()) {
            if (!name.ends_with(".xml") && !name.ends_with(".rels"))
                continue;
            auto path = xml_dir / fmt::format("{}.xml", n++);
            std::ofstream(path, std::ios::binary) << **package->read(name);
            EXPECT_EQ(shell(fmt::format("xmllint --noout '{}' 2>&1", path.string())), 0) << label << ": " << name;
        }
    }
    std::string office_text(const std::filesystem::path& file) {
        auto out = m_dir / "txt";
        std::filesystem::create_directories(out);
        EXPECT_EQ(shell(fmt::format("{} --convert-to 'txt:Text (encoded):UTF8' --outdir '{}' '{}' >/dev/null 2>&1", soffice(),
                                    out.string(), file.string())),
                  0);
        return slurp(out / (file.stem().string() + ".txt"));
    }
    std::filesystem::path m_dir;
};

constexpr std::string_view html = R"(<html><head><meta charset="utf-8"></head><body>
<h1>Heading one</h1><p>Paragraph with <b>bold</b>, <i>italic</i> and <a href="https://example.org/x">a link</a>.</p>
<table border="1"><tr><td colspan="2">merged cell</td></tr><tr><td>left</td><td>right</td></tr></table>
<ol><li>first</li><li>second</li></ol><ul><li>apple</li><li>pear</li></ul><p style="text-align:center">Last words.</p></body></html>)";

constexpr std::string_view markdown = R"(# Report title

Some *emphasis* and a note.[^1]

- one
- two

[^1]: The footnote text.
)";

TEST_F(DocxWrite, RealFilesRoundTripAndKeepUntouchedEntries) {
    std::ofstream(m_dir / "doc.html") << html;
    std::ofstream(m_dir / "in.md") << markdown;
    ASSERT_EQ(shell(fmt::format("cd '{}' && {} --convert-to 'docx:MS Word 2007 XML' doc.html >/dev/null 2>&1"
                                " && pandoc in.md -o pandoc.docx",
                                m_dir.string(), soffice())),
              0);
    for (const char* name : {"doc.docx", "pandoc.docx"}) {
        auto source = slurp(m_dir / name);
        auto first = read(as_bytes(source));
        ASSERT_TRUE(first) << first.error().text();
        auto written = write(*first);
        ASSERT_TRUE(written) << written.error().text();
        auto again = read(*written);
        ASSERT_TRUE(again) << again.error().text();
        EXPECT_EQ(without_source(*again), without_source(*first)) << name;

        auto before = *package::Package::open(source);
        auto after = *package::Package::open(as_text(*written));
        for (const auto& entry : before.names()) {
            if (entry == "word/document.xml")
                continue;
            EXPECT_EQ(after.read(entry)->value_or("<missing>"), before.read(entry)->value_or("")) << name << ": " << entry;
        }
        expect_wellformed(as_text(*written), name);
        auto copy = m_dir / fmt::format("copy-{}", name);
        spit(copy, *written);
        EXPECT_EQ(office_text(copy), office_text(m_dir / name)) << name;
    }
}

std::string tiny_png() {
    // 2 x 2 red PNG.
    static constexpr unsigned char png[] = {
        0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x48, 0x44, 0x52, 0x00, 0x00, 0x00,
        0x02, 0x00, 0x00, 0x00, 0x02, 0x08, 0x02, 0x00, 0x00, 0x00, 0xFD, 0xD4, 0x9A, 0x73, 0x00, 0x00, 0x00, 0x12, 0x49,
        0x44, 0x41, 0x54, 0x78, 0x9C, 0x63, 0xF8, 0xCF, 0xC0, 0x00, 0x44, 0x0C, 0x10, 0x0A, 0x00, 0x2F, 0x9E, 0x05, 0xFB,
        0x8D, 0x96, 0x55, 0x41, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4E, 0x44, 0xAE, 0x42, 0x60, 0x82};
    return std::string(reinterpret_cast<const char*>(png), sizeof png);
}

Document built_document() {
    Document document;
    auto heading = Paragraph::plain("Alpha heading");
    heading.format.role = Role::heading(1);
    document.blocks.emplace_back(heading);
    auto intro = Paragraph::plain("Intro text");
    intro.runs.push_back(Run::note_atom(0));
    Run remark = Run::plain(atom_text);
    remark.comment = 0;
    intro.runs.push_back(remark);
    document.blocks.emplace_back(intro);
    for (auto text : {"Bravo item", "Charlie item"}) {
        auto item = Paragraph::plain(text);
        item.format.list = ListItem{ListKind::Numbered, 0};
        document.blocks.emplace_back(item);
    }
    auto table = Table::grid(2, 3);
    const char* cells[] = {"Delta", "Echo", "Foxtrot", "Golf", "Hotel", "India"};
    for (std::size_t i = 0; i < 6; ++i)
        table.rows[i / 3].cells[i % 3].paragraphs = {Paragraph::plain(cells[i])};
    document.blocks.emplace_back(table);
    Paragraph picture;
    picture.runs.push_back(Run::image_atom(0));
    document.blocks.emplace_back(picture);
    document.blocks.emplace_back(Paragraph::plain("Juliet closing"));
    document.images.push_back(Image::from_data(SharedBytes::copy_of(std::string_view(tiny_png())), "png"));
    document.images[0].width = document.images[0].height = 72;
    document.notes.push_back(Note{.paragraphs = {Paragraph::plain("Kilo note")}, .native = {}});
    document.comments.push_back(Comment{.id = "0", .author = "Lima", .date = {}, .text = "Mike remark"});
    document.section.page = PageSetup::of(PaperSize::A4, Orientation::Landscape);
    return document;
}

TEST_F(DocxWrite, BuiltDocumentOpensInOfficeWithContentInOrder) {
    auto document = built_document();
    auto written = write(document);
    ASSERT_TRUE(written) << written.error().text();
    expect_wellformed(as_text(*written), "built");
    auto again = read(*written);
    ASSERT_TRUE(again) << again.error().text();
    // Page sizes travel in twentieths of a point.
    EXPECT_NEAR(again->section.page.width, document.section.page.width, 0.05);
    EXPECT_NEAR(again->section.page.height, document.section.page.height, 0.05);
    EXPECT_EQ(again->notes.size(), 1u);
    ASSERT_EQ(again->comments.size(), 1u);
    EXPECT_EQ(again->comments[0].text, "Mike remark");
    ASSERT_EQ(again->images.size(), 1u);
    EXPECT_EQ(again->images[0].data, document.images[0].data);
    EXPECT_EQ(again->plain_text(), document.plain_text());
    const auto& heading = std::get<Paragraph>(again->blocks[0]);
    EXPECT_EQ(heading.format.role, Role::heading(1));
    EXPECT_EQ(std::get<Paragraph>(again->blocks[2]).format.list, (ListItem{ListKind::Numbered, 0}));

    auto file = m_dir / "built.docx";
    spit(file, *written);

    ASSERT_EQ(shell(fmt::format("cd '{}' && {} --convert-to pdf built.docx >/dev/null 2>&1", m_dir.string(), soffice())), 0);
    std::string text;
    ASSERT_EQ(shell(fmt::format("pdftotext -layout '{}' -", (m_dir / "built.pdf").string()), &text), 0);
    std::size_t at = 0;
    for (auto word : {"Alpha", "Intro", "Bravo", "Charlie", "Delta", "Foxtrot", "India", "Juliet", "Kilo"}) {
        auto found = text.find(word, at);
        ASSERT_NE(found, std::string::npos) << word << " in\n" << text;
        at = found;
    }
}

TEST_F(DocxWrite, RowInsertedIntoMergedTableKeepsEveryCellText) {
    constexpr std::string_view merged = R"(<html><head><meta charset="utf-8"></head><body>
<table border="1"><tr><td rowspan="2">tall</td><td>b1</td></tr><tr><td>b2</td></tr><tr><td>c1</td><td>c2</td></tr></table>
</body></html>)";
    std::ofstream(m_dir / "merged.html") << merged;
    ASSERT_EQ(shell(fmt::format("cd '{}' && {} --convert-to 'docx:MS Word 2007 XML' merged.html >/dev/null 2>&1", m_dir.string(),
                                soffice())),
              0);
    auto source = slurp(m_dir / "merged.docx");
    auto document = read(as_bytes(source));
    ASSERT_TRUE(document) << document.error().text();
    auto table_at = std::ranges::find_if(document->blocks, [](const Block& b) { return std::holds_alternative<Table>(b); });
    ASSERT_NE(table_at, document->blocks.end());
    auto& table = std::get<Table>(*table_at);
    table.insert_row(1);
    for (auto& cell : table.rows[1].cells)
        cell.paragraphs = {Paragraph::plain("new")};
    std::vector<std::string> wanted;
    for (const auto& row : table.rows) {
        for (const auto& cell : row.cells) {
            if (!cell.text().empty())
                wanted.push_back(cell.text());
        }
    }
    auto written = write(*document);
    ASSERT_TRUE(written) << written.error().text();
    auto file = m_dir / "edited.docx";
    spit(file, *written);
    auto text = office_text(file);
    for (const auto& cell : wanted)
        EXPECT_NE(text.find(cell), std::string::npos) << cell << " in\n" << text;
}

} // namespace
} // namespace core::document::docx
