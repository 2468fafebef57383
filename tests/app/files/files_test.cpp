/*
 * Checks how paths are sorted into kinds, how sizes and names are turned into text, and how output
 * names are chosen without taking one already in use. The naming tests build on one another:
 * portable_name() and unique_path() work out a name, claim_path() also creates it, and output_in()
 * and sibling_output() claim a name derived from a source file. Tests that touch the disk do so in
 * a TempDir of their own, and there the order of calls matters, because a claimed name is taken
 * for the next call.
 */
#include "app/files/files.hpp"

#include <algorithm>
#include <array>
#include <set>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "app/i18n/i18n.hpp"
#include "tests/support/files.hpp"
#include "tests/support/temp_dir.hpp"

namespace app::files {
namespace {

namespace fs = std::filesystem;
using test_support::TempDir;
using test_support::write_file;

TEST(FileKind, ByExtensionWithoutRegardToCase) {
    struct Case {
        const char* path;
        std::optional<FileKind> kind;
    };
    // Just the last extension counts, so archive.pdf.zip has no kind. A name that is nothing but a
    // dot and letters, such as .pdf, has no extension at all, and bytes that are not UTF-8 give no
    // kind instead of an error.
    const Case cases[] = {
        {"Scan.JPEG", FileKind::Image}, {"notes.MD", FileKind::Text},       {"eng.traineddata", FileKind::OcrModel},
        {"a/b/report.pdf", FileKind::Pdf}, {"deck.PpTx", FileKind::Office}, {"uz_UZ.dic", FileKind::Dictionary},
        {"uz_UZ.aff", FileKind::Dictionary}, {"photo.webp", FileKind::Image}, {"book.epub", std::nullopt},
        {"README", std::nullopt},         {"name.", std::nullopt},          {".pdf", std::nullopt},
        {"archive.pdf.zip", std::nullopt}, {"bad.\xff\xfe", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(kind_of(c.path), c.kind) << c.path;

    const std::array pdf_or_text{FileKind::Pdf, FileKind::Text};
    EXPECT_TRUE(is_any("x.PDF", pdf_or_text));
    EXPECT_FALSE(is_any("x.png", pdf_or_text));
    EXPECT_FALSE(is_any("x", pdf_or_text));
}

TEST(FileKind, LabelsFollowTheGivenOrder) {
    i18n::I18n en("en");
    const std::array kinds{FileKind::Image, FileKind::Pdf};
    EXPECT_EQ(labels(en, kinds), (std::vector<std::string>{"Images", "PDF documents"}));
}

TEST(HumanSize, UnitsAndOneDecimal) {
    i18n::I18n en("en");
    struct Case {
        std::uint64_t bytes;
        const char* text;
    };
    // The unit is picked before rounding: 1048575 is one byte short of a megabyte, so it stays in
    // KB and rounds up to 1024.0. GB is the largest unit, which is why 1ull << 40 reads 1024.0 GB.
    const Case cases[] = {
        {0, "0 bytes"},          {1023, "1023 bytes"},      {1024, "1.0 KB"},
        {1536, "1.5 KB"},        {1048575, "1024.0 KB"},    {1048576, "1.0 MB"},
        {5ull << 30, "5.0 GB"},  {1ull << 40, "1024.0 GB"}, {UINT64_MAX, "17179869184.0 GB"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(human_size(en, c.bytes), c.text) << c.bytes;
    EXPECT_EQ(human_size(i18n::I18n("ru"), 1536), "1.5 " + std::string(i18n::I18n("ru").t("units.kb")));
}

TEST(PathParts, NamesStemsParents) {
    EXPECT_EQ(file_name("/home/u/report.docx"), "report.docx");
    // Where the path ends in no real name, as with the root or "..", the whole path comes back, so
    // a label made from it is not blank.
    EXPECT_EQ(file_name("/"), "/");
    EXPECT_EQ(file_name("a/.."), "a/..");
    EXPECT_EQ(file_name(""), "");
    EXPECT_EQ(stem("dir/archive.tar.gz"), "archive.tar");
    EXPECT_EQ(stem(""), "");
    EXPECT_EQ(parent_dir("dir/a.pdf"), fs::path("dir"));
    EXPECT_EQ(parent_dir("a.pdf"), fs::path());
    EXPECT_EQ(parent_dir("/"), fs::path());
    EXPECT_TRUE(has_extension("x.DOCX", "docx"));
    EXPECT_FALSE(has_extension("x", ""));
    EXPECT_FALSE(has_extension("x.docx", "doc"));
}

TEST(PortableName, WindowsForbiddenCharactersAndNames) {
    struct Case {
        const char* in;
        const char* out;
    };
    // Reserved names are matched in any case and up to the first dot, and the underscore goes in
    // right there: Nul.tar.gz becomes Nul_.tar.gz. The match is on the whole part, so console
    // passes. Trailing dots and spaces are cut, and a name with nothing left after that becomes a
    // single underscore.
    const Case cases[] = {
        {"report.docx", "report.docx"},
        {"a:b*c?.txt", "a_b_c_.txt"},
        {"q\"<>|\\.pdf", "q_____.pdf"},
        {"tab\there.txt", "tab_here.txt"},
        {"trailing. . ", "trailing"},
        {"CON", "CON_"},
        {"con.txt", "con_.txt"},
        {"Nul.tar.gz", "Nul_.tar.gz"},
        {"com1.pdf", "com1_.pdf"},
        {"LPT9", "LPT9_"},
        {"com0.pdf", "com0.pdf"},
        {"console.pdf", "console.pdf"},
        {"...", "_"},
        {"O\u02BBzbek hujjat.pdf", "O\u02BBzbek hujjat.pdf"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(portable_name(c.in), c.out) << c.in;
}

TEST(UniquePath, NumbersBetweenStemAndExtension) {
    TempDir dir;
    EXPECT_EQ(unique_path(dir / "free.pdf"), dir / "free.pdf");
    write_file(dir / "a.pdf", "x");
    write_file(dir / "a (2).pdf", "x");
    // Numbering starts at 2 and goes on past names in use: a.pdf and a (2).pdf exist, so 3 is the
    // first free number.
    EXPECT_EQ(unique_path(dir / "a.pdf"), dir / "a (3).pdf");
    write_file(dir / "archive.tar.gz", "x");
    EXPECT_EQ(unique_path(dir / "archive.tar.gz"), dir / "archive.tar (2).gz");
    fs::create_directory(dir / "scan");
    EXPECT_EQ(unique_path(dir / "scan"), dir / "scan (2)");
    // Looking never creates anything.
    EXPECT_FALSE(fs::exists(dir / "a (3).pdf"));
    // A dangling link is taken: writing through it would land elsewhere.
    fs::create_symlink(dir / "nowhere", dir / "link.txt");
    // fs::exists follows links and would report this name as absent, so the lookup has to notice
    // the link itself.
    EXPECT_EQ(unique_path(dir / "link.txt"), dir / "link (2).txt");
}

TEST(ClaimPath, CreatesTheNameExclusively) {
    TempDir dir;
    auto first = claim_path(dir / "out.txt");
    auto second = claim_path(dir / "out.txt");
    EXPECT_EQ(first, dir / "out.txt");
    EXPECT_EQ(second, dir / "out (2).txt");
    EXPECT_TRUE(fs::is_regular_file(first));
    EXPECT_TRUE(fs::is_regular_file(second));
    EXPECT_EQ(claim_path(dir / "pages", Claim::Folder), dir / "pages");
    EXPECT_EQ(claim_path(dir / "pages", Claim::Folder), dir / "pages (2)");
    EXPECT_TRUE(fs::is_directory(dir / "pages (2)"));
    // Where nothing can be created, the name comes back unclaimed for the writer to fail on.
    EXPECT_EQ(claim_path(dir / "missing" / "x.txt"), dir / "missing" / "x.txt");
}

TEST(ClaimPath, EightThreadsGetEightFiles) {
    TempDir dir;
    // Sized before the threads start, so each thread writes an element of its own and the vector
    // is not resized under them. The results are read after the joins.
    std::vector<fs::path> got(8);
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < got.size(); ++i)
        threads.emplace_back([&, i] { got[i] = sibling_output(dir / "scan.pdf", "_ocr", "txt"); });
    for (auto& t : threads)
        t.join();
    std::set<fs::path> distinct(got.begin(), got.end());
    EXPECT_EQ(distinct.size(), 8u);
    EXPECT_TRUE(distinct.contains(dir / "scan_ocr.txt"));
    // Eight distinct names with no gaps: the plain one and the numbers 2 to 8. A thread that loses
    // the race for a name moves on to the next number.
    for (int n = 2; n <= 8; ++n)
        EXPECT_TRUE(distinct.contains(dir / ("scan_ocr (" + std::to_string(n) + ").txt"))) << n;
}

TEST(OutputNames, InAFolderOrBesideTheSource) {
    TempDir dir;
    write_file(dir / "in" / "scan.pdf", "%PDF");
    fs::create_directory(dir / "out");
    EXPECT_EQ(output_in(dir / "out", dir / "in" / "scan.pdf", "_ocr", "txt"), dir / "out" / "scan_ocr.txt");
    EXPECT_EQ(output_in(dir / "out", dir / "in" / "scan.pdf", "_ocr", "txt"), dir / "out" / "scan_ocr (2).txt");
    // Never the source itself.
    EXPECT_EQ(sibling_output(dir / "in" / "scan.pdf", "", "pdf"), dir / "in" / "scan (2).pdf");
    // Still the four bytes of %PDF: with an empty suffix and the same extension the derived name
    // is the source's own, and it counts as taken.
    EXPECT_EQ(fs::file_size(dir / "in" / "scan.pdf"), 4u);
    // A name made here stays valid on Windows.
    EXPECT_EQ(sibling_output(dir / "in" / "a:b.pdf", "", "docx"), dir / "in" / "a_b.docx");
    EXPECT_EQ(sibling_output(dir / "in" / "nul.pdf", "", "txt"), dir / "in" / "nul_.txt");
}

TEST(RecentOf, FiltersInOrderUpToTheLimit) {
    const std::vector<fs::path> recent{"a.pdf", "b.png", "c", "d.PDF", "e.txt", "f.pdf", "g.pdf"};
    const std::array pdf{FileKind::Pdf};
    // The limit counts matches, not entries looked at: the third match is f.pdf, sixth in the
    // list, and g.pdf is left out.
    EXPECT_EQ(recent_of(recent, pdf, 3), (std::vector<fs::path>{"a.pdf", "d.PDF", "f.pdf"}));
    EXPECT_EQ(recent_of(recent, pdf, 1), (std::vector<fs::path>{"a.pdf"}));
    EXPECT_TRUE(recent_of(recent, pdf, 0).empty());
    const std::array ocr{FileKind::OcrModel};
    EXPECT_TRUE(recent_of(recent, ocr, 3).empty());
}

} // namespace
} // namespace app::files
