/*
 * Runs the command-line program's `doc convert`, `doc dump` and `doc pdf` on small documents made
 * on the spot and checks the exit status, the printed text and the files written. A test writes
 * its inputs into a directory of its own, runs commands through run_cli, then reads the result
 * back with a second command, as raw bytes, or by opening the package and searching its XML.
 * Directories named with a random number keep parallel runs apart and are removed by the test's
 * last statement, which a failing ASSERT returns before reaching; the last test holds a TempDir
 * instead.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>

#include "core/document/io.hpp"
#include "core/docx/docx.hpp"
#include "core/package/zip_package.hpp"
#include "tests/support/cli.hpp"
#include "tests/support/compound_file.hpp"
#include "tests/support/temp_dir.hpp"

namespace {

// Reduces the shared helper's result to the exit status. The call inside must stay qualified,
// since a bare run_cli would name this function. When `text` is given it is overwritten, not
// appended to, so one string can serve several commands in a row and holds the output of the
// latest.
int run_cli(const std::string& arguments, std::string* text = nullptr) {
    auto run = test_support::run_cli(arguments);
    if (text)
        *text = run.out;
    return run.status;
}

TEST(CliDocConvert, WritesDocxAndRefusesUnknownTargets) {
    using namespace core::document;
    std::random_device device;
    auto dir = std::filesystem::temp_directory_path() / ("ravilo-cli-convert-" + std::to_string(device()));
    std::filesystem::create_directories(dir);
    // The level given here is what the dump must print back as "[heading 2]", so the role has to
    // survive writing the input, converting it and reading the copy.
    auto heading = Paragraph::plain("Converted heading");
    heading.format.role = Role::heading(2);
    auto bytes = docx::write(Document::from_paragraphs({heading, Paragraph::plain("body words")}));
    ASSERT_TRUE(bytes);
    // The stream is a temporary that is destroyed at the end of the statement, which flushes and
    // closes the file before the command below opens it. The other inputs written this way rely on
    // the same thing.
    std::ofstream(dir / "in.docx", std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes->data()), static_cast<std::streamsize>(bytes->size()));

    // The target's extension is in capitals, so the format has to be chosen without regard to
    // case.
    ASSERT_EQ(run_cli("doc convert " + (dir / "in.docx").string() + " " + (dir / "OUT.DOCX").string()), 0);
    std::string dump;
    ASSERT_EQ(run_cli("doc dump " + (dir / "OUT.DOCX").string(), &dump), 0);
    EXPECT_NE(dump.find("[heading 2] Converted heading"), std::string::npos) << dump;
    EXPECT_NE(dump.find("body words"), std::string::npos) << dump;

    std::string error;
    // An extension that names no format must fail before anything is created, so the absence of
    // the file is checked as well as the status.
    EXPECT_NE(run_cli("doc convert " + (dir / "in.docx").string() + " " + (dir / "out.xyz").string(), &error), 0);
    EXPECT_FALSE(std::filesystem::exists(dir / "out.xyz"));
    // With no output path the command has to fail too, rather than pick a name.
    EXPECT_NE(run_cli("doc convert " + (dir / "in.docx").string()), 0);
    std::filesystem::remove_all(dir);
}

// Control characters a text file may hold cannot go into DOCX; the save
// says how many it left out.
TEST(CliDocConvert, SayingHowManyCharactersTheFormatCannotHold) {
    std::random_device device;
    auto dir = std::filesystem::temp_directory_path() / ("ravilo-cli-dropped-" + std::to_string(device()));
    std::filesystem::create_directories(dir);
    // The literal is split after \x0b because a hex escape takes every hex digit that follows, and
    // the "be" of "beta" would be read into it. The two characters counted below are \x0b and
    // \x1b; the line feeds are ordinary text, and "[0m" after the escape stays.
    std::ofstream(dir / "log.txt", std::ios::binary) << "alpha\x0b" "beta\n\x1b[0mdone\n";
    std::string out;
    ASSERT_EQ(run_cli("doc convert " + (dir / "log.txt").string() + " " + (dir / "log.docx").string(), &out), 0) << out;
    EXPECT_NE(out.find("warning: 2 characters the format cannot hold were left out"), std::string::npos) << out;
    ASSERT_EQ(run_cli("doc dump " + (dir / "log.docx").string(), &out), 0) << out;
    // The vertical tab is dropped with nothing put in its place, so the words on either side of it
    // join up.
    EXPECT_NE(out.find("alphabeta"), std::string::npos) << out;
    // The first DOCX no longer holds the two characters, so converting it again has nothing to
    // leave out and must print no warning.
    ASSERT_EQ(run_cli("doc convert " + (dir / "log.docx").string() + " " + (dir / "again.docx").string(), &out), 0) << out;
    EXPECT_EQ(out.find("warning"), std::string::npos) << out;
    std::filesystem::remove_all(dir);
}

// A KOI8-R page whose references name characters KOI8-R lacks: text goes
// back in KOI8-R with "?" for those and the save says how many; Markdown
// keeps them as references.
TEST(CliDocConvert, ALegacyEncodingWritesWhatItCannotHoldAsQuestionMarks) {
    std::random_device device;
    auto dir = std::filesystem::temp_directory_path() / ("ravilo-cli-koi8-" + std::to_string(device()));
    std::filesystem::create_directories(dir);
    // The six raw bytes are a Russian word in KOI8-R, which the meta tag declares. The four
    // references after it, two guillemets, a dash and the numero sign, are the characters the
    // warning has to count.
    std::ofstream(dir / "page.html", std::ios::binary)
        << "<html><head><meta charset=\"koi8-r\"></head><body><p>\xf0\xd2\xc9\xd7\xc5\xd4 &laquo;&mdash;&raquo; &#x2116;</p></body></html>";
    const struct {
        std::string name;
        std::string text;
        bool warns;
    } cases[] = {
        {"page.txt", "\xf0\xd2\xc9\xd7\xc5\xd4 ??? ?", true},
        {"page.md", "\xf0\xd2\xc9\xd7\xc5\xd4 &#171;&#8212;&#187; &#8470;", false},
    };
    for (const auto& c : cases) {
        std::string out;
        ASSERT_EQ(run_cli("doc convert " + (dir / "page.html").string() + " " + (dir / c.name).string(), &out), 0) << out;
        // Comparing the search result with `warns` checks both ways: the warning must be there for
        // text and must be missing for Markdown, where nothing is lost.
        EXPECT_EQ(out.find("warning: 4 characters the encoding cannot hold were written as \"?\"") != std::string::npos, c.warns)
            << c.name << ": " << out;
        // Read as raw bytes, since the output is expected in KOI8-R and not in UTF-8.
        std::ifstream in(dir / c.name, std::ios::binary);
        std::string written((std::istreambuf_iterator<char>(in)), {});
        EXPECT_NE(written.find(c.text), std::string::npos) << c.name << ": " << written;
    }
    std::filesystem::remove_all(dir);
}

// Sizes and lengths past what the formats hold come out at their bounds.
TEST(CliDocConvert, HugeSizesAndLengthsAreBounded) {
    std::random_device device;
    auto dir = std::filesystem::temp_directory_path() / ("ravilo-cli-huge-" + std::to_string(device()));
    std::filesystem::create_directories(dir);
    // The indents and the spacing do not fit in 32 bits, while the font size is the largest signed
    // 32-bit value, so both overflow while reading and bounding of a readable number are
    // exercised.
    std::ofstream(dir / "big.rtf", std::ios::binary)
        << "{\\rtf1\\ansi\\pard\\li99999999999\\fi-99999999999\\sb99999999999{\\fs2147483647 Big}\\par}";
    ASSERT_EQ(run_cli("doc convert " + (dir / "big.rtf").string() + " " + (dir / "big.docx").string()), 0);
    auto docx = core::document::read_file(dir / "big.docx").value();
    auto body = core::document::package::Package::open(docx).value().read("word/document.xml").value().value();
    // RTF and DOCX both measure these in twentieths of a point, and 31680 of them are 1584 points
    // or 22 inches. The negative first-line indent is bounded in size and comes out as a positive
    // hanging indent.
    EXPECT_NE(body.find(R"(<w:spacing w:before="31680"/><w:ind w:left="31680" w:hanging="31680"/>)"), std::string::npos) << body;
    EXPECT_NE(body.find(R"(<w:sz w:val="3276"/>)"), std::string::npos) << body;
    ASSERT_EQ(run_cli("doc convert " + (dir / "big.rtf").string() + " " + (dir / "big.odt").string()), 0);
    auto odt = core::document::read_file(dir / "big.odt").value();
    auto content = core::document::package::Package::open(odt).value().read("content.xml").value().value();
    // The same bounds in points: w:sz counts half-points, so 3276 is 1638pt, and 31680 twentieths
    // are 1584pt.
    EXPECT_NE(content.find(R"(fo:font-size="1638pt")"), std::string::npos) << content;
    EXPECT_NE(content.find(R"(fo:margin-left="1584pt")"), std::string::npos) << content;
    std::filesystem::remove_all(dir);
}

// An OpenDocument endnote's text reaches every other format after the body.
TEST(CliDocConvert, EndnotesFromOpenDocumentReachEveryFormat) {
    std::random_device device;
    auto dir = std::filesystem::temp_directory_path() / ("ravilo-cli-endnote-" + std::to_string(device()));
    std::filesystem::create_directories(dir);
    // A flat OpenDocument file, the whole document in one XML file with no package around it. The
    // note sits in the middle of a sentence, so its text has to be lifted out of the paragraph.
    std::ofstream(dir / "notes.fodt", std::ios::binary)
        << R"(<?xml version="1.0" encoding="UTF-8"?><office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0")"
           R"( xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" office:version="1.3" office:mimetype="application/vnd.oasis.opendocument.text">)"
           R"(<office:body><office:text><text:p>Body<text:note text:id="e1" text:note-class="endnote"><text:note-citation>i</text:note-citation>)"
           R"(<text:note-body><text:p>Endnote text</text:p></text:note-body></text:note> here.</text:p></office:text></office:body></office:document>)";
    for (std::string extension : {"docx", "rtf", "html", "md", "txt"}) {
        auto out = dir / ("notes." + extension);
        // The prefix keeps the text read back apart from the converted file, which for "txt" also
        // ends in .txt.
        auto text = dir / ("back-" + extension + ".txt");
        ASSERT_EQ(run_cli("doc convert " + (dir / "notes.fodt").string() + " " + out.string()), 0) << extension;
        ASSERT_EQ(run_cli("doc convert " + out.string() + " " + text.string()), 0) << extension;
        std::ifstream in(text, std::ios::binary);
        std::string written((std::istreambuf_iterator<char>(in)), {});
        // The "i" is the note's own citation mark, so the label as well as the text must survive
        // both conversions.
        EXPECT_NE(written.find("[i] Endnote text"), std::string::npos) << extension << ": " << written;
    }
    std::filesystem::remove_all(dir);
}

// Only a content-types part and a main part whose one cell spans a billion
// columns: saving it or laying it out once took 4 GB and minutes.
TEST(CliDocConvert, HugeCellSpanConvertsAndExportsInsideTheWidestGrid) {
    std::random_device device;
    auto dir = std::filesystem::temp_directory_path() / ("ravilo-cli-span-" + std::to_string(device()));
    std::filesystem::create_directories(dir);
    core::document::package::Package package;
    package.put("[Content_Types].xml",
                R"(<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types"><Default Extension="xml" ContentType="application/xml"/><Override PartName="/word/document.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"/></Types>)");
    package.put("word/document.xml",
                R"(<w:document xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main"><w:body><w:tbl><w:tr><w:tc><w:tcPr><w:gridSpan w:val="1000000000"/></w:tcPr><w:p><w:r><w:t>wide</w:t></w:r></w:p></w:tc><w:tc><w:p><w:r><w:t>next</w:t></w:r></w:p></w:tc></w:tr></w:tbl></w:body></w:document>)");
    // finish() is called on the package as an rvalue, so `package` is used up here and must not be
    // touched afterwards.
    auto bytes = *std::move(package).finish();
    std::ofstream(dir / "span.docx", std::ios::binary) << bytes;

    std::string out;
    ASSERT_EQ(run_cli("doc convert " + (dir / "span.docx").string() + " " + (dir / "out.docx").string(), &out), 0) << out;
    ASSERT_EQ(run_cli("doc dump " + (dir / "out.docx").string(), &out), 0) << out;
    // The billion-column cell must read back from the saved copy with a span of 1.
    EXPECT_NE(out.find("span 1: wide"), std::string::npos) << out;
    // The PDF is made from the original file, not from the converted copy, so that layout meets
    // the huge span itself.
    EXPECT_EQ(run_cli("doc pdf " + (dir / "span.docx").string() + " " + (dir / "out.pdf").string(), &out), 0) << out;
    EXPECT_TRUE(std::filesystem::exists(dir / "out.pdf"));
    std::filesystem::remove_all(dir);
}

// A password-protected Word file is a compound file, whatever its name: each
// command says it is password-protected, not that it is no document.
TEST(CliDocConvert, APasswordProtectedFileIsNamedSo) {
    test_support::TempDir dir;
    // Both streams hold only filler, so the file has to be recognised without reading valid
    // encryption data from them.
    const std::string locked =
        test_support::compound_file({{"EncryptionInfo", std::string(200, 'i')}, {"EncryptedPackage", std::string(5000, 'x')}});
    // Also a compound file, but with a Word 97 stream and no encryption streams.
    const std::string legacy = test_support::compound_file({{"WordDocument", std::string(600, 'w')}});
    for (const char* name : {"locked.docx", "locked.doc", "locked"}) {
        SCOPED_TRACE(name);
        std::ofstream(dir / name, std::ios::binary) << locked;
        const std::string in = (dir / name).string();
        for (const std::string& command : {"doc dump " + in, "doc convert " + in + " " + (dir / "out.odt").string(),
                                           "doc pdf " + in + " " + (dir / "out.pdf").string()}) {
            std::string out;
            // The status must be exactly 1 and the message must begin with the path as it was
            // given, for all three names and all three commands.
            EXPECT_EQ(run_cli(command, &out), 1) << command;
            EXPECT_NE(out.find(in + " is password-protected (encrypted); remove the password in the program that set it"), std::string::npos)
                << command << ": " << out;
            EXPECT_EQ(out.find("not a document"), std::string::npos) << out;
        }
        EXPECT_FALSE(std::filesystem::exists(dir / "out.odt"));
    }
    // A legacy compound document is not taken for one.
    std::ofstream(dir / "old.doc", std::ios::binary) << legacy;
    std::string out;
    // The old format is still refused, but the message must not send the user looking for a
    // password.
    EXPECT_NE(run_cli("doc dump " + (dir / "old.doc").string(), &out), 0);
    EXPECT_EQ(out.find("password"), std::string::npos) << out;
}

} // namespace
