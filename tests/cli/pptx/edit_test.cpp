// New and edited presentations through ravilo-cli, checked by LibreOffice.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "tests/support/cli.hpp"
#include "tests/support/files.hpp"
#include "tests/support/shell.hpp"
#include "tests/support/temp_dir.hpp"

namespace {

class PptxEditCli : public ::testing::Test {
protected:
    test_support::TempDir dir;

    std::string path(const std::string& name) { return "'" + (dir / name).string() + "'"; }

    test_support::CliRun edit(const std::string& in, const std::string& out, const std::string& script) {
        test_support::write_file(dir / "edits.jsonl", script);
        return test_support::run_cli("pptx edit " + path(in) + " " + path(out) + " --script " + path("edits.jsonl"));
    }

    nlohmann::json dump(const std::string& file) {
        const auto run = test_support::run_cli("pptx dump " + path(file));
        EXPECT_EQ(run.status, 0) << run.out;
        return nlohmann::json::parse(run.out, nullptr, false);
    }

    // LibreOffice's PDF of the file; its path.
    std::string pdf_of(const std::string& file) {
        const int status = test_support::run_in(dir.path(), "soffice -env:UserInstallation=file://" +
                                                                (dir / "profile").string() +
                                                                " --headless --convert-to pdf " + path(file) +
                                                                " >/dev/null 2>&1");
        EXPECT_EQ(status, 0);
        return (dir / file).replace_extension(".pdf").string();
    }
};

TEST_F(PptxEditCli, NewDeckWithTwoMoreLayouts) {
    ASSERT_EQ(test_support::run_cli("pptx new " + path("a.pptx")).status, 0);
    const auto run = edit("a.pptx", "b.pptx",
                          "{\"op\":\"add-slide\",\"after\":0,\"layout\":1}\n\n"
                          "{\"op\":\"add-slide\",\"after\":1,\"layout\":2}\n");
    ASSERT_EQ(run.status, 0) << run.out;
    const auto slides = dump("b.pptx")["slides"];
    ASSERT_EQ(slides.size(), 3u);
    const char* layouts[] = {"Title Slide", "Title and Content", "Section Header"};
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(slides[i]["part"], "ppt/slides/slide" + std::to_string(i + 1) + ".xml");
        EXPECT_EQ(slides[i]["id"], 256 + i);
        EXPECT_EQ(slides[i]["layout"], layouts[i]);
        EXPECT_EQ(slides[i]["items"].size(), 2u);
    }
    EXPECT_EQ(slides[1]["items"][1]["name"], "Content Placeholder 2");
    const std::string info = test_support::shell("pdfinfo '" + pdf_of("b.pptx") + "'");
    EXPECT_NE(info.find("Pages:           3\n"), std::string::npos) << info;
    EXPECT_NE(info.find("Page size:       960.009 x 540 pts"), std::string::npos) << info;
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
        {"not json\n", "line 1: error: conversion error: edit script:"},
        {"{\"op\":\"delete-slide\",\"slide\":\"x\"}\n", "line 1: error: conversion error: edit script:"},
    };
    for (const auto& c : cases) {
        const auto run = edit("a.pptx", "b.pptx", c.script);
        EXPECT_EQ(run.status, 1) << c.script;
        EXPECT_NE(run.out.find(c.message), std::string::npos) << run.out;
        EXPECT_FALSE(std::filesystem::exists(dir / "b.pptx"));
    }
}

} // namespace
