// Presentations made by other programs, through ravilo-cli as a user runs it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <sstream>

#include <nlohmann/json.hpp>

#include "tests/support/cli.hpp"
#include "tests/support/files.hpp"
#include "tests/support/office_package.hpp"
#include "tests/support/shell.hpp"
#include "tests/support/temp_dir.hpp"

namespace {

// List bullets are drawn, not text of the slide: only words with a letter or
// digit count (the fixtures' words are ASCII).
std::vector<std::string> words(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string word; in >> word;)
        if (std::ranges::any_of(word, [](unsigned char c) { return std::isalnum(c) != 0; })) out.push_back(word);
    std::ranges::sort(out);
    return out;
}

class PptxCli : public ::testing::Test {
protected:
    test_support::TempDir dir;

    int soffice(const std::string& arguments) {
        return test_support::run_in(dir.path(), "soffice -env:UserInstallation=file://" + (dir / "profile").string() +
                                                    " --headless " + arguments + " >/dev/null 2>&1");
    }

    nlohmann::json dump(const std::string& file) {
        const auto run = test_support::run_cli("pptx dump '" + (dir / file).string() + "'");
        EXPECT_EQ(run.status, 0) << run.out;
        return nlohmann::json::parse(run.out, nullptr, false);
    }

    // Each slide's words against the words LibreOffice prints on its page.
    void expect_words_match_pdf(const std::string& file) {
        const auto slides = dump(file)["slides"];
        ASSERT_EQ(soffice("--convert-to pdf '" + file + "'"), 0);
        const std::string pdf = (dir / file).replace_extension(".pdf").string();
        for (std::size_t i = 0; i < slides.size(); ++i) {
            std::string ours;
            for (const auto& text : slides[i]["texts"]) ours += text.get<std::string>() + " ";
            const std::string page = std::to_string(i + 1);
            const auto theirs = test_support::shell("pdftotext -f " + page + " -l " + page + " '" + pdf + "' -");
            EXPECT_EQ(words(ours), words(theirs)) << file << " slide " << page;
        }
    }

    void expect_resave_identical(const std::string& file) {
        const auto in = dir / file;
        const auto out = dir / ("resaved-" + file);
        const auto run = test_support::run_cli("pptx resave '" + in.string() + "' '" + out.string() + "'");
        ASSERT_EQ(run.status, 0) << run.out;
        EXPECT_TRUE(test_support::succeeds("zipcmp '" + in.string() + "' '" + out.string() + "'"));
        EXPECT_EQ(test_support::zipinfo_fields(in), test_support::zipinfo_fields(out));
        EXPECT_EQ(test_support::stored_entries(test_support::read_file(in)),
                  test_support::stored_entries(test_support::read_file(out)));
    }
};

TEST_F(PptxCli, LibreOfficeDeck) {
    std::filesystem::copy_file(RAVILO_SOURCE_DIR "/tests/cli/pptx/deck.fodp", dir / "deck.fodp");
    ASSERT_EQ(soffice("--convert-to pptx deck.fodp"), 0);
    const auto slides = dump("deck.pptx")["slides"];
    ASSERT_EQ(slides.size(), 2u);
    std::vector<std::string> kinds;
    for (const auto& item : slides[1]["items"]) kinds.push_back(item["kind"]);
    EXPECT_EQ(kinds, (std::vector<std::string>{"table", "group", "picture"}));
    EXPECT_EQ(slides[0]["items"][0]["text"], "Quarterly harvest report");
    EXPECT_TRUE(slides[0]["items"][0]["frame"].is_object());
    expect_words_match_pdf("deck.pptx");
    expect_resave_identical("deck.pptx");
    EXPECT_EQ(test_support::run_cli("pptx issues '" + (dir / "deck.pptx").string() + "'").out, "");
}

TEST_F(PptxCli, PandocDeck) {
    test_support::write_file(dir / "talk.md", "# First slide\n\n- one\n- two\n    - deeper\n\n# Second\n\nSome text here\n\n"
                                              "::: notes\nspeaker words\n:::\n");
    ASSERT_EQ(test_support::run_in(dir.path(), "pandoc talk.md -o talk.pptx"), 0);
    const auto slides = dump("talk.pptx")["slides"];
    ASSERT_EQ(slides.size(), 2u);
    EXPECT_EQ(slides[1]["notes"], "speaker words");
    EXPECT_EQ(slides[0]["items"][1]["text"], "one\ntwo\ndeeper");
    EXPECT_EQ(slides[0]["items"][0]["size"], 33.0);
    expect_words_match_pdf("talk.pptx");
    expect_resave_identical("talk.pptx");
}

TEST_F(PptxCli, HostileFiles) {
    const struct {
        const char* name;
        std::string bytes;
        const char* message;
    } cases[] = {
        {"empty.pptx", "", "presentation: not a zip package"},
        {"text.pptx", "hello", "presentation: not a zip package"},
        {"no-types.pptx", test_support::zip_of({{"ppt/presentation.xml", "<p/>"}}), "presentation: missing content types"},
        {"deep.pptx",
         test_support::zip_of({{"[Content_Types].xml", "<Types/>"},
                               {"_rels/.rels", std::string(100000, '<').insert(0, "<a>")}}),
         "presentation:"},
    };
    for (const auto& c : cases) {
        test_support::write_file(dir / c.name, c.bytes);
        const auto run = test_support::run_cli("pptx dump '" + (dir / c.name).string() + "'");
        EXPECT_EQ(run.status, 1) << c.name << ": " << run.out;
        EXPECT_NE(run.out.find(c.message), std::string::npos) << c.name << ": " << run.out;
    }
}

} // namespace
