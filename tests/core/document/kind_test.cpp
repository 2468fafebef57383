/*
 * Checks how a path is turned into a DocumentKind: conclusive bytes win, and the file name settles
 * what the bytes leave open. The detection tests build their inputs in a TempDir, from literal
 * bytes, from the zip tool or from real converters, and then call detect on the finished path.
 * Names are often chosen to contradict the content, which shows which of the two has the last
 * word. The converter test runs soffice, qpdf, convert and cjb2 as commands, and a failed one ends
 * it before anything is detected. The last test needs no files and pins the lookup tables, names
 * and numbers.
 */
#include "core/document/kind.hpp"

#include <gtest/gtest.h>

#include "core/text/unicode_codecs.hpp"
#include "tests/support/files.hpp"
#include "tests/support/office_convert.hpp"
#include "tests/support/shell.hpp"
#include "tests/support/temp_dir.hpp"

namespace core::document {
namespace {

using test_support::succeeds;
using test_support::TempDir;
using test_support::write_file;
using K = DocumentKind;
using namespace std::string_literals;

// The length comes from the buffer, not from a terminator, because UTF-16 text in the Latin range
// has a zero in every second byte.
std::string utf16le(std::string_view text) {
    auto bytes = text::unicode::utf8_to_utf16(text, text::unicode::ByteOrder::Little);
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// Only the compound file signature followed by zeros, with no stream names to look at. The same
// bytes therefore give a workbook under sheet.xls and a Word document under notes.txt.
std::string ole_magic() { return "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1" + std::string(64, '\0'); }

// The label also names the directory that holds the file, so cases sharing a file name such as
// a.docx keep separate files. The bytes are a std::string because several cases contain zeros.
struct BytesCase {
    const char* label;
    const char* name;
    std::string bytes;
    DocumentKind kind;
};

// The first two cases fix the edge of the PDF search: the five characters "%PDF-" starting at 1019
// end exactly at byte 1024 and are found, while at 1020 they end one byte later and are not.
// Literals with inner zeros need an explicit length or the s suffix, or the string would stop at
// the first zero. Empty content follows the name where text is possible, so a.md is Markdown, but
// an empty a.docx is unknown.
std::vector<BytesCase> bytes_cases() {
    return {
        {"pdf_marker_at_1019", "a.pdf", std::string(1019, 'x') + "%PDF-1.7\n", K::pdf()},
        {"pdf_marker_at_1020", "a.pdf", std::string(1020, 'x') + "%PDF-1.7\n", K::unknown()},
        {"rtf_named_doc", "report.doc", "{\\rtf1\\ansi hi}", K::word(DocFormat::Rtf)},
        {"compound_xls", "sheet.xls", ole_magic(), K::workbook(OfficeFamily::Binary)},
        {"compound_txt", "notes.txt", ole_magic(), K::legacy_word(LegacyWordKind::Doc)},
        {"text_named_docx", "a.docx", "just some text", K::unknown()},
        {"text_unknown_extension", "a.qqq", "just some text", K::text()},
        {"empty_md", "a.md", "", K::word(DocFormat::Markdown)},
        {"empty_docx", "a.docx", "", K::unknown()},
        {"empty_no_extension", "README", "", K::text()},
        {"html_after_prolog", "page.xml", "<?xml version=\"1.0\"?>\n<!-- made by hand -->\n<HTML><body/></HTML>",
         K::word(DocFormat::Html)},
        {"doctype", "page.txt", "\xEF\xBB\xBF  <!DOCTYPE html><html></html>", K::word(DocFormat::Html)},
        {"flat_spreadsheet", "book.xml",
         "<?xml version=\"1.0\"?><office:document office:mimetype=\"application/vnd.oasis.opendocument.spreadsheet\">",
         K::workbook(OfficeFamily::Odf)},
        {"abiword", "a.xml", "<?xml version=\"1.0\"?><abiword version=\"3\">", K::legacy_word(LegacyWordKind::AbiWord)},
        {"wordperfect", "a.bin", "\xFFWPC" + std::string(20, 'x'), K::legacy_word(LegacyWordKind::WordPerfect)},
        {"upper_case_extension", "SCAN.JPG", "\xFF\xD8\xFF\xE0", K::image()},
        {"short_jpeg", "x", "\xFF\xD8\xFF", K::image()},
        {"tiff", "x.dat", std::string("II*\0", 4) + "rest", K::image()},
        {"bmp", "x.dat", std::string("BM\x10\0\0\0\0\0\0\0", 10), K::image()},
        {"webp", "x.dat", "RIFF\x10\0\0\0WEBPVP8 "s, K::image()},
        {"djvu", "x.dat", "AT&TFORM\0\0\0\0DJVUINFO"s, K::djvu()},
        {"binary_txt", "a.txt", std::string("\x01\x02\x03\x00\x05\x06", 6), K::unknown()},
        // One zero byte in text named as text leaves it text; unnamed, it is still taken for binary.
        {"txt_with_a_zero_byte", "notes.txt", std::string("first line\nsecond\0line\nthird line\n", 34), K::text()},
        {"log_with_a_zero_byte", "app.log", std::string("12:00 start\n\0\n12:01 stop\n", 25), K::text()},
        {"zero_byte_unnamed", "x.dat", std::string("first line\nsecond\0line\n", 23), K::unknown()},
        {"binary_csv_legacy_verdict_kept", "a.xls", std::string("\x01\x02\x00\x05", 4), K::workbook(OfficeFamily::Binary)},
        {"utf16_cyrillic_txt", "a.txt", utf16le("Привет, мир.\nЎзбек тили ҳақида."), K::text()},
        {"utf16_cyrillic_no_extension", "notes", utf16le("Ўзбекистон Республикаси"), K::text()},
        {"utf16_html", "x.dat", std::string("\xFF\xFE<\0h\0t\0m\0l\0>\0", 14), K::word(DocFormat::Html)},
        {"broken_zip_pptx", "a.pptx", "PK\x03\x04garbage", K::presentation(OfficeFamily::Ooxml)},
        {"broken_zip_docx", "a.docx", "PK\x03\x04garbage", K::unknown()},
    };
}

// Comparing the debug strings makes a mismatch print both kinds in readable form, and the label
// tells which row failed.
TEST(DocumentKindDetect, DecidesByBytesThenExtension) {
    TempDir dir;
    for (const auto& c : bytes_cases()) {
        auto path = dir / c.label;
        std::filesystem::create_directory(path);
        write_file(path / c.name, c.bytes);
        EXPECT_EQ(K::detect(path / c.name).debug(), c.kind.debug()) << c.label;
    }
}

// Builds a zip with the named entries through the zip tool.
void make_zip(const std::filesystem::path& target, std::vector<std::pair<std::string, std::string>> entries) {
    // The entries are first written as ordinary files, since zip packs what it finds on disk.
    TempDir staging;
    for (const auto& [name, content] : entries) {
        // An entry such as word/document.xml needs its word directory before it can be written.
        // For a top-level entry the parent is the staging directory itself, which already exists.
        std::filesystem::create_directories((staging / name).parent_path());
        write_file(staging / name, content);
    }
    // Changing into the staging directory makes zip store word/document.xml without the staging
    // path in front, and detection depends on those exact entry names. The target must be
    // absolute, as a relative one would land in the staging directory. A failed ASSERT_TRUE
    // returns from this helper only, not from the calling test.
    ASSERT_TRUE(succeeds("cd " + staging.path().string() + " && zip -q -r " + target.string() + " ."));
}

// A readable package is judged by its mimetype entry or its entry names, and the extension matters
// only where these do not settle the kind.
TEST(DocumentKindDetect, PackagesByMimetypeThenEntryNames) {
    TempDir dir;
    // The space before the type and the newline after it must be ignored, and a template counts as
    // the document format it is a template for.
    make_zip(dir / "t.zip", {{"mimetype", " application/vnd.oasis.opendocument.text-template\n"}});
    EXPECT_EQ(K::detect(dir / "t.zip"), K::word(DocFormat::Odt));
    // When entries of two formats are present, the Word part wins over the presentation part.
    make_zip(dir / "both.bin", {{"word/document.xml", "<w/>"}, {"ppt/presentation.xml", "<p/>"}});
    EXPECT_EQ(K::detect(dir / "both.bin"), K::word(DocFormat::Docx));
    // The entry name marks the package as iWork but the extension makes it a workbook. Index.zip
    // under a neutral name falls back to Pages below.
    make_zip(dir / "x.numbers", {{"Index/Document.iwa", "x"}});
    EXPECT_EQ(K::detect(dir / "x.numbers"), K::workbook(OfficeFamily::Iwork));
    make_zip(dir / "x.zip", {{"Index.zip", "x"}});
    EXPECT_EQ(K::detect(dir / "x.zip"), K::legacy_word(LegacyWordKind::Pages));
    // A valid zip without any telling entry is not accepted as docx, yet the same content named
    // xlsx is still a workbook. The broken zips in bytes_cases show the same split between docx
    // and pptx.
    make_zip(dir / "plain.docx", {{"notes.txt", "x"}});
    EXPECT_EQ(K::detect(dir / "plain.docx"), K::unknown());
    make_zip(dir / "plain.xlsx", {{"notes.txt", "x"}});
    EXPECT_EQ(K::detect(dir / "plain.xlsx"), K::workbook(OfficeFamily::Ooxml));
}

// The rtfd extension alone proves nothing: an empty story.rtfd is unknown, whereas a directory
// with any name is a bundle once it holds TXT.rtf. A path that does not exist gives unknown, even
// with a pdf extension.
TEST(DocumentKindDetect, DirectoriesAreBundlesOnlyWithTheirText) {
    TempDir dir;
    std::filesystem::create_directory(dir / "story.rtfd");
    EXPECT_EQ(K::detect(dir / "story.rtfd"), K::unknown());
    std::filesystem::create_directory(dir / "any");
    write_file(dir / "any" / "TXT.rtf", "{\\rtf1}");
    EXPECT_EQ(K::detect(dir / "any"), K::word(DocFormat::Rtfd));
    EXPECT_EQ(K::detect(dir / "missing.pdf"), K::unknown());
}

// Reduces the optional result to a bool, so the calling test can stop at the first failed
// conversion. Results are expected in the out directory.
bool soffice_convert(const TempDir& dir, const std::string& format, const std::string& input) {
    return test_support::soffice_convert(dir.path(), dir / input, format, format, dir / "out").has_value();
}

TEST(DocumentKindDetect, RealFilesFromTheirProducers) {
    TempDir dir;
    write_file(dir / "a.txt", "hello\nworld\n");
    write_file(dir / "s.csv", "a,b\n1,2\n");
    // A flat presentation serves as the source for the pptx, because plain text would open as a
    // text document. It is also detected itself at the end of the test.
    write_file(dir / "d.fodp",
               "<?xml version=\"1.0\" encoding=\"UTF-8\"?><office:document "
               "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
               "xmlns:draw=\"urn:oasis:names:tc:opendocument:xmlns:drawing:1.0\" office:version=\"1.2\" "
               "office:mimetype=\"application/vnd.oasis.opendocument.presentation\"><office:body>"
               "<office:presentation><draw:page draw:name=\"p1\"/></office:presentation></office:body>"
               "</office:document>");
    for (const char* format : {"docx", "odt", "doc", "rtf"})
        ASSERT_TRUE(soffice_convert(dir, format, "a.txt")) << format;
    ASSERT_TRUE(soffice_convert(dir, "xlsx", "s.csv"));
    ASSERT_TRUE(soffice_convert(dir, "pptx", "d.fodp"));
    // create_directory just returns false when the directory is already there, so this line holds
    // whether or not the conversions made it.
    std::filesystem::create_directory(dir / "out");
    ASSERT_TRUE(succeeds("qpdf --empty " + (dir / "out" / "e.pdf").string()));
    auto out = dir / "out";
    ASSERT_TRUE(succeeds("convert -size 64x32 xc:white -fill black -draw 'rectangle 4,4 40,20' " + (out / "p.png").string()));
    ASSERT_TRUE(succeeds("convert " + (out / "p.png").string() + " " + (out / "p.jpg").string()));
    ASSERT_TRUE(succeeds("convert " + (out / "p.png").string() + " " + (out / "p.tif").string()));
    // cjb2 reads bitonal images, so the PNG goes through PBM before it can become DjVu. The PNG
    // has to exist before all of these steps.
    ASSERT_TRUE(succeeds("convert " + (out / "p.png").string() + " " + (out / "p.pbm").string()));
    ASSERT_TRUE(succeeds("cjb2 " + (out / "p.pbm").string() + " " + (out / "p.djvu").string()));

    const std::pair<const char*, DocumentKind> expected[] = {
        {"a.docx", K::word(DocFormat::Docx)}, {"a.odt", K::word(DocFormat::Odt)},
        {"a.doc", K::legacy_word(LegacyWordKind::Doc)}, {"a.rtf", K::word(DocFormat::Rtf)},
        {"s.xlsx", K::workbook(OfficeFamily::Ooxml)}, {"d.pptx", K::presentation(OfficeFamily::Ooxml)},
        {"e.pdf", K::pdf()}, {"p.png", K::image()}, {"p.jpg", K::image()}, {"p.tif", K::image()},
        {"p.djvu", K::djvu()},
    };
    // Each file is detected twice, under its own extension and as a .bin copy, which takes the
    // hint of the name away. The existence check separates a converter that wrote nothing from a
    // wrong verdict.
    for (const auto& [name, kind] : expected) {
        ASSERT_TRUE(std::filesystem::exists(out / name)) << name;
        EXPECT_EQ(K::detect(out / name).debug(), kind.debug()) << name;
        // The bytes decide wherever they are conclusive, whatever the name says.
        std::filesystem::copy_file(out / name, out / (std::string(name) + ".bin"));
        EXPECT_EQ(K::detect(out / (std::string(name) + ".bin")).debug(), kind.debug()) << name;
    }
    EXPECT_EQ(K::detect(dir / "d.fodp"), K::presentation(OfficeFamily::Odf));

    // Look-alikes: a name promising a format the bytes do not confirm.
    std::filesystem::copy_file(dir / "a.txt", out / "fake.pdf");
    std::filesystem::copy_file(dir / "a.txt", out / "fake.docx");
    // Here the bytes are conclusive, so the docx name is overruled and the result is an image,
    // unlike the two text copies, which end as unknown.
    std::filesystem::copy_file(out / "p.png", out / "picture.docx");
    EXPECT_EQ(K::detect(out / "fake.pdf"), K::unknown());
    EXPECT_EQ(K::detect(out / "fake.docx"), K::unknown());
    EXPECT_EQ(K::detect(out / "picture.docx"), K::image());
}

// The count together with the first and last entries pins the extension table, so adding an
// extension means updating the count here. Extensions are looked up without a dot, and a mimetype
// outside the table gives nullopt.
TEST(DocumentKind, TablesAndNames) {
    auto extensions = open_extensions();
    ASSERT_EQ(extensions.size(), 101u);
    EXPECT_EQ(extensions.front(), "pdf");
    EXPECT_EQ(extensions.back(), "nfo");
    EXPECT_EQ(extension_kind("dotm"), K::word(DocFormat::Docx));
    EXPECT_EQ(extension_kind("key"), K::presentation(OfficeFamily::Iwork));
    EXPECT_EQ(mimetype_kind("application/vnd.sun.xml.calc.template"), K::workbook(OfficeFamily::StarOffice));
    EXPECT_EQ(mimetype_kind("text/plain"), std::nullopt);
    EXPECT_EQ(K::word(DocFormat::Docx).debug(), "Word(Docx)");
    // The number of the kind and the number of the sub kind come from separate calls. Both are 5
    // for this value, so renumbering either one fails here.
    EXPECT_EQ(K::legacy_word(LegacyWordKind::StarWriter).kind_number(), 5);
    EXPECT_EQ(K::legacy_word(LegacyWordKind::StarWriter).sub_kind_number(), 5);
}

} // namespace
} // namespace core::document
