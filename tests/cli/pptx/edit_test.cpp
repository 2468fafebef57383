// New and edited presentations through ravilo-cli, checked by LibreOffice.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "tests/support/cli.hpp"
#include "tests/support/files.hpp"
#include "tests/support/office_convert.hpp"
#include "tests/support/shell.hpp"
#include "tests/support/temp_dir.hpp"
#include "tests/support/tiny_png.hpp"

namespace {

// Makes and edits decks through the command line, working in a temporary directory that GoogleTest
// gives afresh to each test with its fixture. A test first creates a.pptx with "pptx new", then
// passes a script of JSON lines to edit(), which writes the script to disk and asks for b.pptx.
// Results are judged by exit status and printed text, by the JSON that dump() parses, and by a PDF
// that LibreOffice makes of the deck. The helpers take bare file names and resolve them against
// the shared directory.
class PptxEditCli : public ::testing::Test {
protected:
    test_support::TempDir dir;

    // The quotes keep a path with spaces one shell argument, so the name itself must hold no
    // single quote.
    std::string path(const std::string& name) { return "'" + (dir / name).string() + "'"; }

    // The script goes to the same edits.jsonl on each call, so the loop over failing scripts
    // relies on write_file replacing the old content.
    test_support::CliRun edit(const std::string& in, const std::string& out, const std::string& script) {
        test_support::write_file(dir / "edits.jsonl", script);
        return test_support::run_cli("pptx edit " + path(in) + " " + path(out) + " --script " + path("edits.jsonl"));
    }

    nlohmann::json dump(const std::string& file) {
        const auto run = test_support::run_cli("pptx dump " + path(file));
        // EXPECT and not ASSERT, since GoogleTest's fatal assertions work only in functions that
        // return void.
        EXPECT_EQ(run.status, 0) << run.out;
        // The last argument turns parse exceptions off: malformed output yields a discarded value
        // here instead of a parse error thrown from the parser.
        return nlohmann::json::parse(run.out, nullptr, false);
    }

    // LibreOffice's conversion of the file; empty when it failed.
    std::string converted(const std::string& file, const std::string& filter, const std::string& extension) {
        auto out = test_support::soffice_convert(dir.path(), dir / file, filter, extension);
        EXPECT_TRUE(out) << file << " to " << filter;
        return out ? out->string() : std::string();
    }
};

TEST_F(PptxEditCli, NewDeckWithTwoMoreLayouts) {
    ASSERT_EQ(test_support::run_cli("pptx new " + path("a.pptx")).status, 0);
    // Edits apply in order, so "after":1 in the second one means the slide the first has just
    // added. The blank line between them has to be skipped without an error.
    const auto run = edit("a.pptx", "b.pptx",
                          "{\"op\":\"add-slide\",\"after\":0,\"layout\":1}\n\n"
                          "{\"op\":\"add-slide\",\"after\":1,\"layout\":2}\n");
    ASSERT_EQ(run.status, 0) << run.out;
    const auto slides = dump("b.pptx")["slides"];
    // One slide from "pptx new" and two from the script; ASSERT guards the indexing below.
    ASSERT_EQ(slides.size(), 3u);
    const char* layouts[] = {"Title Slide", "Title and Content", "Section Header"};
    for (std::size_t i = 0; i < 3; ++i) {
        // Part names count from 1 while the slide index counts from 0: index 2 is slide3.xml.
        EXPECT_EQ(slides[i]["part"], "ppt/slides/slide" + std::to_string(i + 1) + ".xml");
        // 256 is the smallest slide id PresentationML allows, so the three slides carry 256, 257
        // and 258.
        EXPECT_EQ(slides[i]["id"], 256 + i);
        EXPECT_EQ(slides[i]["layout"], layouts[i]);
        EXPECT_EQ(slides[i]["items"].size(), 2u);
    }
    EXPECT_EQ(slides[1]["items"][1]["name"], "Content Placeholder 2");
    // A second reader confirms the slide count, so a deck that only our own dump understands would
    // fail here.
    const std::string info = test_support::shell("pdfinfo '" + converted("b.pptx", "pdf", ".pdf") + "'");
    EXPECT_NE(info.find("Pages:           3\n"), std::string::npos) << info;
    // At 72 points to the inch this is about 13.33 by 7.5 inches, a 16:9 page. The match is on
    // pdfinfo's printed text, padding and decimals included.
    EXPECT_NE(info.find("Page size:       960.009 x 540 pts"), std::string::npos) << info;
}

// A picture that does not decode is refused by name, and the deck is not written.
TEST_F(PptxEditCli, RefusesAPictureThatDoesNotDecode) {
    ASSERT_EQ(test_support::run_cli("pptx new " + path("a.pptx")).status, 0);
    // A PNG's signature and header chunk take 8 + 25 = 33 bytes, so 50 bytes still look like a PNG
    // and the data breaks off only after the header. That reaches the decoder, not the check of
    // the image type.
    test_support::write_file(dir / "cut.png", test_support::tiny_png().substr(0, 50));
    const std::string cut = (dir / "cut.png").string();
    const auto run = edit("a.pptx", "b.pptx", "{\"op\":\"insert-image\",\"slide\":0,\"file\":\"" + cut + "\"}\n");
    EXPECT_EQ(run.status, 1) << run.out;
    // The whole output is compared, so a further message or a second error line would fail the
    // test too.
    EXPECT_EQ(run.out, "line 1: error: conversion error: " + cut +
                           ": presentation: image does not decode: the file ends early\n");
    EXPECT_FALSE(std::filesystem::exists(dir / "b.pptx"));
}

TEST_F(PptxEditCli, ReportsTheLineOfAFailedEdit) {
    ASSERT_EQ(test_support::run_cli("pptx new " + path("a.pptx")).status, 0);
    const struct {
        const char* script;
        const char* message;
    } cases[] = {
        {"{\"op\":\"add-slide\",\"layout\":0}\n{\"op\":\"move-slide\",\"from\":0,\"to\":2}\n",
         "line 2: error: conversion error: presentation: no slide 2"},
        {"{\"op\":\"add-slide\",\"layout\":9}\n", "line 1: error: conversion error: presentation: no layout 9"},
        {"{\"op\":\"teleport\"}\n", "line 1: error: conversion error: edit script: unknown edit \"teleport\""},
        {"not json\n", "line 1: error: conversion error: edit script: parse error at line 1, column 2"},
        {"{\"op\":\"delete-slide\",\"slide\":\"x\"}\n", "line 1: error: conversion error: edit script:"},
        {"{\"op\":\"insert-image\",\"slide\":0,\"file\":\"" RAVILO_SOURCE_DIR "/tests/cli/pptx/deck.fodp\"}\n",
         "line 1: error: conversion error: " RAVILO_SOURCE_DIR
         "/tests/cli/pptx/deck.fodp: presentation: only PNG and JPEG images can be inserted"},
        {"{\"op\":\"format-text\",\"slide\":0,\"target\":{\"shape\":0},\"color\":\"red\"}\n",
         "line 1: error: conversion error: edit script: a colour is six hex digits"},
        {"{\"op\":\"format-text\",\"slide\":0,\"target\":{\"shape\":0},\"size\":1e300}\n",
         "line 1: error: conversion error: edit script: a size is 1 to 4000 points"},
        {"{\"op\":\"set-frame\",\"slide\":0,\"item\":0,\"frame\":{\"x\":1e300,\"y\":0,\"cx\":1,\"cy\":1}}\n",
         "line 1: error: conversion error: edit script: x is not a length in EMU"},
        // Past what OOXML lets a coordinate be, or a size below zero: refused by name, not clamped.
        {"{\"op\":\"set-frame\",\"slide\":0,\"item\":0,\"frame\":{\"x\":0,\"y\":0,\"cx\":-5,\"cy\":1}}\n",
         "line 1: error: conversion error: edit script: cx must be from 0 to 27273042316900 EMU, not -5"},
        {"{\"op\":\"set-frame\",\"slide\":0,\"item\":0,\"frame\":{\"x\":9200000000000000000,\"y\":0,\"cx\":1,\"cy\":1}}\n",
         "line 1: error: conversion error: edit script: x must be from -27273042329600 to 27273042316900 EMU"},
        {"{\"op\":\"set-frame\",\"slide\":0,\"item\":0,\"frame\":{\"x\":0,\"y\":-9200000000000000000,\"cx\":1,\"cy\":1}}\n",
         "line 1: error: conversion error: edit script: y must be from -27273042329600"},
        {"{\"op\":\"delete-slide\",\"slide\":-1}\n", "line 1: error: conversion error: edit script: slide is not an index"},
        // A missing key is named, and where it was looked for.
        {"{\"op\":\"add-slide\",\"layout\":0}\n\n{\"op\":\"set-text\",\"slide\":0,\"text\":\"x\"}\n",
         "line 3: error: conversion error: edit script: missing key \"target\"\n"},
        {"{\"op\":\"set-text\",\"slide\":0,\"target\":{\"table\":0,\"column\":0},\"text\":\"x\"}\n",
         "line 1: error: conversion error: edit script: missing key \"row\" in \"target\"\n"},
        {"{\"op\":\"append-text\",\"slide\":0,\"target\":7,\"text\":\"x\"}\n",
         "line 1: error: conversion error: edit script: \"target\" is not an object\n"},
        {"{\"op\":\"set-text\",\"slide\":0,\"target\":{\"shape\":0}}\n",
         "line 1: error: conversion error: edit script: missing key \"text\"\n"},
        {"{\"slide\":0}\n", "line 1: error: conversion error: edit script: missing key \"op\"\n"},
        {"[1, 2]\n", "line 1: error: conversion error: edit script: a line is one JSON object\n"},
        {"{\"op\":\"set-frame\",\"slide\":0,\"item\":0,\"frame\":{\"x\":0,\"y\":0,\"cx\":1}}\n",
         "line 1: error: conversion error: edit script: missing key \"cy\" in \"frame\"\n"},
        {"{\"op\":\"set-text\",\"slide\":0,\"target\":{\"table\":0,\"row\":0,\"column\":0},\"text\":\"x\"}\n",
         "line 1: error: conversion error: presentation: no text target Cell { table: 0, row: 0, column: 0 } on slide 0"},
    };
    // The cases share one a.pptx and one output name. No case may write b.pptx, not even after a
    // first edit that succeeded; if one did, the cases after it would fail as well.
    for (const auto& c : cases) {
        const auto run = edit("a.pptx", "b.pptx", c.script);
        EXPECT_EQ(run.status, 1) << c.script;
        EXPECT_NE(run.out.find(c.message), std::string::npos) << run.out;
        EXPECT_FALSE(std::filesystem::exists(dir / "b.pptx"));
    }
}

} // namespace
