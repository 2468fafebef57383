// Presentations made by other programs, through ravilo-cli as a user runs it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <sstream>

#include <nlohmann/json.hpp>

#include "core/package/xml_element.hpp"
#include "core/presentation/presentation.hpp"
#include "core/presentation/runs.hpp"
#include "tests/core/presentation/deck_fixture.hpp"
#include "tests/support/cli.hpp"
#include "tests/support/files.hpp"
#include "tests/support/office_package.hpp"
#include "tests/support/office_convert.hpp"
#include "tests/support/shell.hpp"
#include "tests/support/temp_dir.hpp"

namespace {

namespace presentation = core::document::presentation;
namespace xml = core::document::xml;

// The first paragraph below `element` whose text is `text`.
xml::Element* paragraph_with(xml::Element& element, const std::string& text) {
    // Depth first in document order, testing a child before what lies below it; `element` itself
    // is not tested. The text must match as a whole, and the pointer leads into the caller's tree,
    // so it can be used to rewrite the paragraph in place.
    for (xml::Element& child : element.elements_mut()) {
        if (child.is("p") && presentation::runs::paragraph_text(child) == text) return &child;
        if (xml::Element* found = paragraph_with(child, text)) return found;
    }
    // In a nested call this null only sends the caller on to its next child; the outermost call
    // returns it once the whole tree has been searched.
    return nullptr;
}

// List bullets are drawn, not text of the slide: only words with a letter or
// digit count (the fixtures' words are ASCII).
std::vector<std::string> words(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    // A word made only of a bullet sign has no letter or digit and is dropped: "• one" gives just
    // "one". The lambda takes unsigned char because isalnum is undefined for negative values,
    // which UTF-8 bytes may have as plain char.
    for (std::string word; in >> word;)
        if (std::ranges::any_of(word, [](unsigned char c) { return std::isalnum(c) != 0; })) out.push_back(word);
    // Sorting makes the comparison blind to the order in which the shapes' text comes out.
    // Duplicates stay, so a word printed twice must also occur twice in the dump.
    std::ranges::sort(out);
    return out;
}

// Keeps a test's files in one temporary directory, where LibreOffice, pandoc and the command line
// in turn read and write them. The expect_ helpers compare a deck with its PDF and with its own
// resaved copy; both take a bare file name in that directory.
class PptxCli : public ::testing::Test {
protected:
    test_support::TempDir dir;

    // Runs inside the directory, so arguments may use bare file names and converted files land
    // beside their source. The output is thrown away, which leaves the exit status as the one sign
    // of failure.
    int soffice(const std::string& arguments) {
        return test_support::run_in(dir.path(), test_support::soffice(dir.path()) + " " + arguments + " >/dev/null 2>&1");
    }

    nlohmann::json dump(const std::string& file) {
        const auto run = test_support::run_cli("pptx dump '" + (dir / file).string() + "'");
        EXPECT_EQ(run.status, 0) << run.out;
        return nlohmann::json::parse(run.out, nullptr, false);
    }

    // Each slide's words against the words LibreOffice prints on its page.
    void expect_words_match_pdf(const std::string& file) {
        const auto slides = dump(file)["slides"];
        // A fatal failure here returns from this helper only; the calling test carries on.
        ASSERT_EQ(soffice("--convert-to pdf '" + file + "'"), 0);
        // LibreOffice names the result after the source, so deck.pptx becomes deck.pdf.
        const std::string pdf = (dir / file).replace_extension(".pdf").string();
        for (std::size_t i = 0; i < slides.size(); ++i) {
            std::string ours;
            // The space keeps the last word of one text from joining the first word of the next.
            for (const auto& text : slides[i]["texts"]) ours += text.get<std::string>() + " ";
            const std::string page = std::to_string(i + 1);
            // Pages count from 1, so slide 0 is compared with page 1. The closing dash sends the
            // text to standard output instead of a file.
            const auto theirs = test_support::shell("pdftotext -f " + page + " -l " + page + " '" + pdf + "' -");
            EXPECT_EQ(words(ours), words(theirs)) << file << " slide " << page;
        }
    }

    // Three comparisons from loose to strict: zipcmp on the archives' contents, then the fields
    // zipinfo lists, then the entries as stored. A resave that merely compressed the same data
    // anew could satisfy the first alone.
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
    // The order counts too: the dump lists a slide's items in the sequence they have in the deck.
    EXPECT_EQ(kinds, (std::vector<std::string>{"table", "group", "picture"}));
    EXPECT_EQ(slides[0]["items"][0]["text"], "Quarterly harvest report");
    EXPECT_TRUE(slides[0]["items"][0]["frame"].is_object());
    expect_words_match_pdf("deck.pptx");
    expect_resave_identical("deck.pptx");
    // A sound deck gives no output at all, not a line saying that nothing was found.
    EXPECT_EQ(test_support::run_cli("pptx issues '" + (dir / "deck.pptx").string() + "'").out, "");
}

// A title rewritten through the run editor touches nothing but its slide,
// and LibreOffice shows the new words.
TEST_F(PptxCli, OneRunRewrittenAndSaved) {
    std::filesystem::copy_file(RAVILO_SOURCE_DIR "/tests/cli/pptx/deck.fodp", dir / "deck.fodp");
    ASSERT_EQ(soffice("--convert-to pptx deck.fodp"), 0);
    auto deck = presentation::Presentation::open(dir / "deck.pptx");
    ASSERT_TRUE(deck) << deck.error().text();
    // The pointer leads into the slide's own tree, so writing through it changes the deck in
    // memory.
    xml::Element* title = paragraph_with(deck->slides[0].root, "Quarterly harvest report");
    ASSERT_NE(title, nullptr);
    presentation::runs::write_paragraph(*title, "Quarterly grain harvest report");
    // Has to follow the write and come before the views are copied: that copy is later compared
    // with the views of the saved file, which show the new title.
    deck->touch(0);
    // A copy by value, so it stays as it was whatever save does to the deck.
    const auto edited = deck->views;
    ASSERT_TRUE(deck->save(dir / "edited.pptx"));

    const auto before = test_support::stored_entries(test_support::read_file(dir / "deck.pptx"));
    const std::string saved = test_support::read_file(dir / "edited.pptx");
    const auto after = test_support::stored_entries(saved);
    ASSERT_EQ(before.size(), after.size());
    // Entries are compared in archive order, so a reordered package fails on the names. The loop
    // would pass if nothing had changed; the check of the reloaded title below rules that out.
    for (std::size_t i = 0; i < before.size(); ++i) {
        ASSERT_EQ(before[i].name, after[i].name);
        if (before[i] == after[i]) continue;
        EXPECT_EQ(after[i].name, "ppt/slides/slide1.xml");
        // The changed entry is written out by itself because xmllint reads a file; with --noout it
        // reports only whether the XML is well formed.
        test_support::write_file(dir / "written.xml", test_support::entry_data(saved, after[i].name));
        EXPECT_TRUE(test_support::succeeds("xmllint --noout '" + (dir / "written.xml").string() + "'")) << after[i].name;
    }

    auto reloaded = presentation::Presentation::open(dir / "edited.pptx");
    ASSERT_TRUE(reloaded) << reloaded.error().text();
    // Equal sizes are required before the loop uses one index for both lists.
    ASSERT_EQ(reloaded->views.size(), edited.size());
    for (std::size_t i = 0; i < edited.size(); ++i)
        EXPECT_EQ(presentation::slide_signature(reloaded->views[i]), presentation::slide_signature(edited[i]));
    EXPECT_EQ(reloaded->views[0].shapes.at(0).text(), "Quarterly grain harvest report");

    // Last, the saved file goes through another program, so an error that our writer and reader
    // share would still show.
    ASSERT_EQ(soffice("--convert-to pdf edited.pptx"), 0);
    const auto page = test_support::shell("pdftotext -f 1 -l 1 '" + (dir / "edited.pdf").string() + "' -");
    EXPECT_NE(page.find("Quarterly grain harvest report"), std::string::npos) << page;
}

TEST_F(PptxCli, PandocDeck) {
    // Each top heading starts a slide, the indented item is a nested bullet, and the notes block
    // becomes speaker notes.
    test_support::write_file(dir / "talk.md", "# First slide\n\n- one\n- two\n    - deeper\n\n# Second\n\nSome text here\n\n"
                                              "::: notes\nspeaker words\n:::\n");
    ASSERT_EQ(test_support::run_in(dir.path(), "pandoc talk.md -o talk.pptx"), 0);
    const auto slides = dump("talk.pptx")["slides"];
    ASSERT_EQ(slides.size(), 2u);
    EXPECT_EQ(slides[1]["notes"], "speaker words");
    // Paragraphs are joined by a newline whatever their list level: "deeper" carries no indent or
    // bullet.
    EXPECT_EQ(slides[0]["items"][1]["text"], "one\ntwo\ndeeper");
    EXPECT_EQ(slides[0]["items"][0]["size"], 33.0);
    expect_words_match_pdf("talk.pptx");
    expect_resave_identical("talk.pptx");
}

TEST_F(PptxCli, IssuesOfABrokenDeckInByteOrder) {
    // Each defect planted below should give one line of the report. Targets resolve against the
    // slide's folder, so "../media/gone.png" is reported as ppt/media/gone.png.
    deck::Deck d;
    d.add_slide(1, deck::sp("T", "", "", deck::para("Hi")),
                deck::rel("rId2", "slide", "slide9.xml") + deck::rel("rId3", "image", "../media/gone.png"));
    d.parts["ppt/orphan.bin"] = "x";
    // This part has no line in the expected report: upper case in a folder or extension is not an
    // issue.
    d.parts["ppt/Media/b.PNG"] = "x";
    // The tag is cut short, so the part cannot be parsed and is reported as unreadable.
    d.parts["ppt/slides/_rels/broken.xml.rels"] = "<Relationships";
    d.overrides += "<Override PartName=\"/ppt/slides/slide7.xml\" ContentType=\"x\"/>";
    test_support::write_file(dir / "broken.pptx", d.zip());
    const auto run = test_support::run_cli("pptx issues '" + (dir / "broken.pptx").string() + "'");
    // Finding issues is a successful run; the status stays 0 and the findings are in the output.
    EXPECT_EQ(run.status, 0);
    // Lines are sorted as a whole, not by when the defect was added: the slide9.xml relationship
    // comes first in the deck but prints after gone.png, because "ppt/media" sorts before
    // "ppt/slides".
    EXPECT_EQ(run.out, "content type for missing ppt/slides/slide7.xml\n"
                       "no content type for ppt/orphan.bin\n"
                       "ppt/slides/_rels/slide1.xml.rels points to missing ppt/media/gone.png\n"
                       "ppt/slides/_rels/slide1.xml.rels points to missing ppt/slides/slide9.xml\n"
                       "unreadable ppt/slides/_rels/broken.xml.rels\n");
}

TEST_F(PptxCli, HostileFiles) {
    // The cases fail at successive stages: two are no zip at all, one is a zip without
    // [Content_Types].xml, and the last has a relationships part of "<a>" followed by 100000
    // opening brackets. For that one only the start of the message is fixed, so the parser may
    // word its complaint freely.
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
        // Exactly 1 and not just nonzero, so that a run ending with some other status does not
        // pass for a refusal.
        EXPECT_EQ(run.status, 1) << c.name << ": " << run.out;
        EXPECT_NE(run.out.find(c.message), std::string::npos) << c.name << ": " << run.out;
    }
}

} // namespace
