// Real DOCX files made here by pandoc and LibreOffice, and python-docx's
// template: our reader's text must hold the same words, in the same order,
// as pandoc's own plain-text rendering (list numbers and note marks aside).
#include <gtest/gtest.h>

#include <fmt/format.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/docx/docx.hpp"
#include "docx_fixture.hpp"

namespace core::document::docx {
namespace {

std::string slurp(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

int run(const std::string& command, std::string* output = nullptr) {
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

// Words of letters (any script) and digits; tokens that are only digits are
// left out, since pandoc prints list numbers and note marks as text.
std::vector<std::string> words(std::string_view text) {
    std::vector<std::string> out;
    std::string current;
    auto flush = [&] {
        bool digits_only = !current.empty() && current.find_first_not_of("0123456789") == std::string::npos;
        if (!current.empty() && !digits_only)
            out.push_back(current);
        current.clear();
    };
    for (unsigned char c : text) {
        if (c >= 0x80 || std::isalnum(c))
            current += static_cast<char>(c);
        else
            flush();
    }
    flush();
    return out;
}

std::string document_text(const Document& document) {
    std::string text = document.plain_text();
    for (const auto& note : document.notes) {
        for (const auto& paragraph : note.paragraphs)
            text += "\n" + paragraph.text();
    }
    return text;
}

class DocxCorpus : public testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (std::filesystem::temp_directory_path() / "ravilo-docx-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        m_dir = pattern;
    }
    void TearDown() override {
        std::error_code ignored;
        std::filesystem::remove_all(m_dir, ignored);
    }
    std::filesystem::path m_dir;
};

constexpr std::string_view markdown = R"(# Report title

Some *emphasis*, **strong** text, a [link](https://example.org/) and a note.[^1]

1. first item
2. second item
   - nested bullet

| Name | Value |
|------|-------|
| alpha | one |
| beta | two |

Closing paragraph with O‘zbekcha matn and Кириллица.

[^1]: The footnote text.
)";

constexpr std::string_view html = R"(<html><head><meta charset="utf-8"></head><body>
<h1>Heading one</h1><p>Paragraph with <b>bold</b> and <a href="https://example.org/x">a link</a>.</p>
<table border="1"><tr><td colspan="2">merged cell</td></tr><tr><td>left</td><td>right</td></tr></table>
<ul><li>apple</li><li>pear</li></ul><p>Last words.</p></body></html>)";

TEST_F(DocxCorpus, TextMatchesPandocForRealFiles) {
    {
        std::ofstream(m_dir / "in.md") << markdown;
        std::ofstream(m_dir / "doc.html") << html;
    }
    auto soffice = fmt::format("soffice -env:UserInstallation=file://{}/profile --headless --norestore", m_dir.string());
    auto commands = fmt::format(
        "cd '{0}' && pandoc in.md -o pandoc.docx && cp /usr/lib/python3/dist-packages/docx/templates/default.docx template.docx"
        " && {1} --convert-to 'docx:MS Word 2007 XML' doc.html >/dev/null 2>&1",
        m_dir.string(), soffice);
    ASSERT_EQ(run(commands), 0);
    for (const char* name : {"pandoc.docx", "doc.docx", "template.docx"}) {
        ASSERT_TRUE(std::filesystem::exists(m_dir / name)) << name;
        auto bytes = slurp(m_dir / name);
        auto document = read(testing_fixture::as_bytes(bytes));
        ASSERT_TRUE(document) << name << ": " << document.error().text();
        std::string reference;
        ASSERT_EQ(run(fmt::format("pandoc -f docx -t plain '{}'", (m_dir / name).string()), &reference), 0);
        EXPECT_EQ(words(document_text(*document)), words(reference)) << name;
        EXPECT_EQ(document->source, SharedBytes::copy_of(std::string_view(bytes)));
    }
}

} // namespace
} // namespace core::document::docx
