// Real DOCX files made here by pandoc and LibreOffice, and python-docx's
// template: our reader's text must hold the same words, in the same order,
// as pandoc's own plain-text rendering (list numbers and note marks aside),
// and each file saved unchanged keeps its model and its other entries.
#include <gtest/gtest.h>

#include <fmt/format.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/docx/docx.hpp"
#include "docx_fixture.hpp"
#include "office_fixture.hpp"
#include "tests/support/shell.hpp"

namespace core::document::docx {
namespace {

// Reads in binary mode, since the bytes are compared with the source the document keeps. A file
// that cannot be opened gives an empty string, which is why the test checks that each file exists
// first.
std::string slurp(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// Gives back the shell status and hands over the captured output only when the caller asks for it.
int run(const std::string& command, std::string* output = nullptr) {
    auto ran = test_support::run_shell(command);
    if (output)
        *output = std::move(ran.out);
    return ran.status;
}

// Words of letters (any script) and digits; tokens that are only digits are
// left out, since pandoc prints list numbers and note marks as text.
std::vector<std::string> words(std::string_view text) {
    std::vector<std::string> out;
    std::string current;
    // Ends the current word. A token such as "12" is dropped while "c1" is kept, and the buffer is
    // cleared in either case so that dropped digits do not leak into the next word.
    auto flush = [&] {
        bool digits_only = !current.empty() && current.find_first_not_of("0123456789") == std::string::npos;
        if (!current.empty() && !digits_only)
            out.push_back(current);
        current.clear();
    };
    // The unsigned type matters: a plain char may be negative for non-ASCII bytes, which would
    // fail the 0x80 test and is not a valid argument for isalnum.
    for (unsigned char c : text) {
        // Bytes from 0x80 up always belong to a word, which keeps multi-byte UTF-8 letters whole
        // without decoding them. Non-ASCII punctuation therefore sticks to its word too:
        // "O‘zbekcha" is one word, where an ASCII apostrophe would make two.
        if (c >= 0x80 || std::isalnum(c))
            current += static_cast<char>(c);
        else
            flush();
    }
    // Text that ends in a letter has no separator after it, so the last word is still waiting
    // here.
    flush();
    return out;
}

// Notes come after the body because pandoc's plain text prints them at the end, and the word lists
// are compared in order. The newline keeps a note's first word from running into the text before
// it. Comments, headers and footers are not added.
std::string document_text(const Document& document) {
    std::string text = document.plain_text();
    for (const auto& note : document.notes) {
        for (const auto& paragraph : note.paragraphs)
            text += "\n" + paragraph.text();
    }
    return text;
}

using DocxCorpus = testing_fixture::OfficeFixture;

// Becomes pandoc.docx. The list numbers and the note mark are the digit-only tokens that words()
// leaves out, and the last paragraph brings in letters outside ASCII.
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

// Becomes doc.docx through LibreOffice, with a cell merged over two columns above a row of two
// single cells.
constexpr std::string_view html = R"(<html><head><meta charset="utf-8"></head><body>
<h1>Heading one</h1><p>Paragraph with <b>bold</b> and <a href="https://example.org/x">a link</a>.</p>
<table border="1"><tr><td colspan="2">merged cell</td></tr><tr><td>left</td><td>right</td></tr></table>
<ul><li>apple</li><li>pear</li></ul><p>Last words.</p></body></html>)";

// Header and footer, a footnote, a comment, a tracked insertion, a list and
// a spanning cell, written by LibreOffice from flat ODF.
constexpr std::string_view flat_odt = R"FODT(<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0" xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0" xmlns:dc="http://purl.org/dc/elements/1.1/" xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0" office:version="1.3" office:mimetype="application/vnd.oasis.opendocument.text">
<office:automatic-styles><style:page-layout style:name="pm1"><style:page-layout-properties fo:page-width="21cm" fo:page-height="29.7cm"/></style:page-layout></office:automatic-styles>
<office:master-styles><style:master-page style:name="Standard" style:page-layout-name="pm1"><style:header><text:p>Header words</text:p></style:header><style:footer><text:p>Footer words</text:p></style:footer></style:master-page></office:master-styles>
<office:body><office:text>
<text:tracked-changes><text:changed-region text:id="ct1"><text:insertion><office:change-info><dc:creator>Ann</dc:creator><dc:date>2024-01-01T00:00:00</dc:date></office:change-info></text:insertion></text:changed-region></text:tracked-changes>
<text:h text:outline-level="1">Chapter heading</text:h>
<text:p>Body text<text:note text:id="n1" text:note-class="footnote"><text:note-citation>1</text:note-citation><text:note-body><text:p>Footnote body</text:p></text:note-body></text:note> with a comment<office:annotation><dc:creator>Bo</dc:creator><text:p>Comment words</text:p></office:annotation> and <text:change-start text:change-id="ct1"/>inserted words<text:change-end text:change-id="ct1"/>.</text:p>
<text:list><text:list-item><text:p>item one</text:p></text:list-item><text:list-item><text:p>item two</text:p></text:list-item></text:list>
<table:table><table:table-column table:number-columns-repeated="2"/><table:table-row><table:table-cell table:number-columns-spanned="2"><text:p>spanning</text:p></table:table-cell><table:covered-table-cell/></table:table-row><table:table-row><table:table-cell><text:p>c1</text:p></table:table-cell><table:table-cell><text:p>c2</text:p></table:table-cell></table:table-row></table:table>
</office:text></office:body></office:document>
)FODT";

// Builds four files with different writers, then takes each through reading, a comparison with
// pandoc and an unchanged save. The review file gets further checks, as it alone is made to hold a
// comment, a tracked insertion, a header and a footer.
TEST_F(DocxCorpus, TextMatchesPandocForRealFiles) {
    {
        // These streams are temporaries, closed at the end of their statements, so the files are
        // complete before the converters open them.
        std::ofstream(m_dir / "in.md") << markdown;
        std::ofstream(m_dir / "doc.html") << html;
        std::ofstream(m_dir / "review.fodt") << flat_odt;
    }
    const auto soffice = test_support::soffice(m_dir);
    // The steps are chained with &&, so the first failure stops the rest and shows in the status.
    // The converters write to the current folder and keep the base name: doc.html gives doc.docx
    // and review.fodt gives review.docx.
    auto commands = fmt::format(
        "cd '{0}' && pandoc in.md -o pandoc.docx && cp /usr/lib/python3/dist-packages/docx/templates/default.docx template.docx"
        " && {1} --convert-to 'docx:MS Word 2007 XML' doc.html review.fodt >/dev/null 2>&1",
        m_dir.string(), soffice);
    ASSERT_EQ(run(commands), 0);
    for (const char* name : {"pandoc.docx", "doc.docx", "template.docx", "review.docx"}) {
        // An exit status of zero does not prove that LibreOffice wrote a file, so each one is
        // looked for by name.
        ASSERT_TRUE(std::filesystem::exists(m_dir / name)) << name;
        auto bytes = slurp(m_dir / name);
        auto document = read(testing_fixture::as_bytes(bytes));
        ASSERT_TRUE(document) << name << ": " << document.error().text();
        std::string reference;
        // pandoc reads the same DOCX file that our reader does, not the markdown or HTML it came
        // from, so anything lost in conversion is missing from both sides.
        ASSERT_EQ(run(fmt::format("pandoc -f docx -t plain '{}'", (m_dir / name).string()), &reference), 0);
        // Comparing words leaves out line wrapping, table rules and bullets, which the two
        // renderings draw differently.
        EXPECT_EQ(words(document_text(*document)), words(reference)) << name;
        // The document must keep the whole input, byte for byte, as its source.
        EXPECT_EQ(document->source, SharedBytes::copy_of(std::string_view(bytes)));
        auto copy = saved_unchanged(bytes, name);
        if (std::string_view(name) == "review.docx") {
            ASSERT_EQ(document->notes.size(), 1u);
            ASSERT_EQ(document->comments.size(), 1u);
            EXPECT_EQ(document->comments[0].text, "Comment words");
            // at() throws when the header is empty, so a missing band fails the test instead of
            // reading past the end.
            EXPECT_EQ(document->section.bands.header.at(0).text(), "Header words");
            EXPECT_EQ(document->section.bands.footer.at(0).text(), "Footer words");
            // The writer may divide the inserted words over several runs, so one run marked as an
            // insertion and containing "inserted" is enough.
            bool inserted = false;
            for (const auto* paragraph : document->body_paragraphs()) {
                for (const auto& run : paragraph->runs)
                    inserted |= run.revision && run.revision->kind == RevisionKind::Insertion && run.text.find("inserted") != std::string::npos;
            }
            EXPECT_TRUE(inserted);
            auto path = m_dir / "review-copy.docx";
            // The temporary stream is closed at the end of this statement, so the copy is fully
            // written before it is opened below.
            std::ofstream(path, std::ios::binary) << copy;
            // Reads the saved copy and the original in the same way, so the check does not rely on
            // our own reader alone.
            EXPECT_EQ(office_text(path), office_text(m_dir / name));
        }
    }
}

} // namespace
} // namespace core::document::docx
