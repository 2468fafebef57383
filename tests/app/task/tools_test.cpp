/*
 * Runs the PDF page tools on small generated PDFs and reads the results back with pdfinfo,
 * pdftotext and a qpdf check. The fixture puts two inputs of one-word pages in a temporary folder,
 * so the words read from an output show which pages it holds and in what order. Each job test
 * fills a ToolsOptions, sends it with its files through run_tools and examines the returned paths.
 * The last test runs no job: it checks when the ToolsFlow form is ready, which file kinds it
 * accepts and how it takes intents.
 */
#include <chrono>
#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "app/context/app_ctx.hpp"
#include "app/screens/task/task_screen.hpp"
#include "app/screens/task/tools_flow.hpp"
#include "tests/app/support/test_ctx.hpp"
#include "tests/app/support/ui_harness.hpp"
#include "tests/app/task/task_fixtures.hpp"

namespace app::screens::tools {
namespace {

namespace fs = std::filesystem;
using task::Paths;

// Each page's "rot:" as pdfinfo prints it.
std::vector<int> rotations(const fs::path& path) {
    // The page range makes pdfinfo print lines for each page instead of one summary; pages after
    // 99 would not be listed.
    std::istringstream info(fixtures::shell("pdfinfo -f 1 -l 99 '" + path.string() + "'").out);
    std::vector<int> turns;
    // A line such as "Page    2 rot:  270" gives 270, as stoi skips the spaces after the colon.
    // "Pages: 4" also starts with "Page" but has no " rot:", so it is passed over.
    for (std::string line; std::getline(info, line);)
        if (auto at = line.find(" rot:"); line.starts_with("Page") && at != std::string::npos)
            turns.push_back(std::stoi(line.substr(at + 5)));
    return turns;
}

// A failed count becomes -1, which can never equal an expected page count.
int pages_of(const fs::path& path) {
    auto count = core::pdf::pdf_page_count(path);
    return count ? static_cast<int>(*count) : -1;
}

// The words in the order pdftotext finds them, one per page here.
std::vector<std::string> words_of(const fs::path& path) {
    std::vector<std::string> words;
    std::string text = fixtures::pdftotext(path), word;
    // The added space flushes the last word. Any other character that is not a letter or digit,
    // such as the form feed between pages, ends a word too. The cast is needed because isalnum is
    // undefined for negative char values.
    for (char c : text + " ") {
        if (std::isalnum(static_cast<unsigned char>(c))) {
            word += c;
        } else if (!word.empty()) {
            words.push_back(word);
            word.clear();
        }
    }
    return words;
}

// GoogleTest builds a new fixture object for each test, so every test starts with its own folder
// and fresh inputs.
class ToolsJob : public ::testing::Test {
protected:
    void SetUp() override {
        fixtures::bind();
        a = dir.path() / "a.pdf";
        b = dir.path() / "b.pdf";
        fixtures::make_pdf(a, {"alpha", "bravo", "charlie", "delta"});
        fixtures::make_pdf(b, {"echo", "foxtrot"});
    }
    // Gives the paths written or the error, with a context that no test here cancels.
    core::Result<Paths> run(const ToolsOptions& options, const Paths& files) {
        return run_tools(options, files, core::JobContext::silent());
    }
    core::platform::TempDir dir = fixtures::temp();
    fs::path a, b;
};

TEST_F(ToolsJob, EachModeWritesACheckedPdf) {
    // "both" adds b.pdf to the input. An empty word list skips the word check, which the watermark
    // case needs because its stamp mixes with the page text.
    struct Case {
        const char* name;
        ToolsOptions options;
        bool both;
        std::vector<std::string> words;
    };
    auto with = [](Mode mode, auto change) {
        ToolsOptions o;
        o.mode = mode;
        change(o);
        return o;
    };
    const Case cases[] = {
        {"merge", with(Mode::Merge, [](auto&) {}), true, {"alpha", "bravo", "charlie", "delta", "echo", "foxtrot"}},
        {"rotate", with(Mode::Rotate, [](auto& o) { o.pages = "2"; o.angle = 270; }), false,
         {"alpha", "bravo", "charlie", "delta"}},
        {"delete", with(Mode::Delete, [](auto& o) { o.pages = "2-3"; }), false, {"alpha", "delta"}},
        {"reorder", with(Mode::Reorder, [](auto& o) { o.new_order = "4, 1, 3, 2"; }), false,
         {"delta", "alpha", "charlie", "bravo"}},
        {"watermark", with(Mode::Watermark, [](auto& o) { o.watermark_text = "QORALAMA"; }), false, {}},
        {"compress", with(Mode::Compress, [](auto&) {}), false, {"alpha", "bravo", "charlie", "delta"}},
    };
    for (const auto& c : cases) {
        auto written = run(c.options, c.both ? Paths{a, b} : Paths{a});
        // The streamed message is evaluated only when the assertion fails, so error() is not
        // called on a success.
        ASSERT_TRUE(written) << c.name << ": " << written.error().text();
        ASSERT_EQ(written->size(), 1u) << c.name;
        const fs::path& out = written->front();
        // The output belongs beside the input, not in the working directory.
        EXPECT_EQ(out.parent_path(), dir.path()) << c.name;
        EXPECT_TRUE(fixtures::qpdf_check(out)) << c.name;
        if (!c.words.empty()) {
            EXPECT_EQ(words_of(out), c.words) << c.name;
        }
        if (c.options.mode == Mode::Watermark) {
            // Slanted text comes back a letter a line.
            auto raw = fixtures::shell("pdftotext -raw '" + out.string() + "' -").out;
            // Removing all whitespace joins the single letters back into one searchable word.
            std::erase_if(raw, [](unsigned char c) { return std::isspace(c); });
            EXPECT_NE(raw.find("QORALAMA"), std::string::npos) << raw;
            EXPECT_EQ(pages_of(out), 4);
        }
        // Only page 2 was named, so the other three must still read 0.
        if (c.options.mode == Mode::Rotate) {
            EXPECT_EQ(rotations(out), (std::vector<int>{0, 270, 0, 0}));
        }
    }
    // The inputs are untouched.
    EXPECT_EQ(words_of(a), (std::vector<std::string>{"alpha", "bravo", "charlie", "delta"}));
}

TEST_F(ToolsJob, SplitEachOrByRangesIntoAFreshFolder) {
    ToolsOptions each;
    each.mode = Mode::Split;
    auto pages = run(each, {a});
    ASSERT_TRUE(pages) << pages.error().text();
    ASSERT_EQ(pages->size(), 4u);
    EXPECT_EQ(pages->front().parent_path(), dir.path() / "a-split");
    for (const auto& page : *pages) {
        EXPECT_EQ(pages_of(page), 1);
        EXPECT_TRUE(fixtures::qpdf_check(page));
    }
    // The copy keeps Mode::Split, so only the range fields change.
    ToolsOptions ranges = each;
    ranges.split_by_ranges = true;
    // Two ranges give two files: pages 1 and 2 together, then page 4. Page 3 is in neither.
    ranges.ranges = "1-2, 4";
    auto groups = run(ranges, {a});
    ASSERT_TRUE(groups) << groups.error().text();
    ASSERT_EQ(groups->size(), 2u);
    // The first split's folder is kept; the second run claims another.
    EXPECT_EQ(groups->front().parent_path(), dir.path() / "a-split (2)");
    EXPECT_EQ(words_of((*groups)[0]), (std::vector<std::string>{"alpha", "bravo"}));
    EXPECT_EQ(words_of((*groups)[1]), (std::vector<std::string>{"delta"}));
    // The first run's files must still be whole after the second run.
    EXPECT_EQ(pages_of(pages->front()), 1);
}

TEST_F(ToolsJob, ImagesToPdfOnePagePerImage) {
    fs::path one = dir.path() / "one.png", two = dir.path() / "two.png";
    task_fixtures::make_png(one);
    task_fixtures::make_png(two);
    ToolsOptions images;
    images.mode = Mode::Images;
    auto written = run(images, {one, two});
    ASSERT_TRUE(written) << written.error().text();
    // The PDF takes its name from the first image, one.png.
    EXPECT_EQ(written->front(), dir.path() / "one.pdf");
    EXPECT_TRUE(fixtures::qpdf_check(written->front()));
    EXPECT_EQ(pages_of(written->front()), 2);
}

TEST_F(ToolsJob, NeverOverwritesAndLeavesNothingBehindAFailure) {
    // Mode is left at its default, which is Merge.
    ToolsOptions merge;
    auto first = run(merge, {a, b});
    auto second = run(merge, {a, b});
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->front(), dir.path() / "a-merged.pdf");
    EXPECT_EQ(second->front(), dir.path() / "a-merged (2).pdf");
    EXPECT_EQ(words_of(first->front()).front(), "alpha");
    EXPECT_EQ(words_of(second->front()), words_of(first->front()));

    struct Bad {
        Mode mode;
        std::string pages;
    };
    // Page 9 is past the four pages of a.pdf, "2-1" is no full order of them, and " , " names no
    // page.
    for (auto bad : {Bad{Mode::Delete, "9"}, Bad{Mode::Reorder, "2-1"}, Bad{Mode::Delete, " , "}}) {
        ToolsOptions options;
        options.mode = bad.mode;
        // The same text goes into both fields, so one table serves Delete and Reorder.
        options.pages = options.new_order = bad.pages;
        EXPECT_FALSE(run(options, {a})) << bad.pages;
    }
    ToolsOptions split;
    split.mode = Mode::Split;
    split.split_by_ranges = true;
    // The range starts inside the document but ends past page 4; the split must fail, not stop at
    // the last page.
    split.ranges = "3-9";
    EXPECT_FALSE(run(split, {a}));
    auto broken = dir.path() / "broken.pdf";
    // The file has a PDF header but no usable body, so it gets past a check of the first bytes
    // alone.
    std::ofstream(broken) << "%PDF-1.7\nnot really";
    ToolsOptions compress;
    compress.mode = Mode::Compress;
    EXPECT_FALSE(run(compress, {broken}));

    auto cancelled = core::JobContext::silent();
    // Cancelled before the run starts, so the job must report Cancelled and write no third merge.
    cancelled.cancel.cancel();
    auto stopped = run_tools(merge, {a, b}, cancelled);
    ASSERT_FALSE(stopped);
    EXPECT_EQ(stopped.error().kind(), core::ErrorKind::Cancelled);

    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir.path()))
        names.push_back(entry.path().filename().string());
    // Directory order is unspecified, so the names are sorted. A space sorts before a full stop,
    // which puts "a-merged (2).pdf" ahead of "a-merged.pdf". The exact list also proves that the
    // failed split left no folder.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"a-merged (2).pdf", "a-merged.pdf", "a.pdf", "b.pdf", "broken.pdf"}));
}

TEST(ToolsFlowFields, ReadinessAndKinds) {
    ToolsFlow flow;
    Paths one{"/x/a.pdf"}, two{"/x/a.pdf", "/x/b.pdf"};
    EXPECT_FALSE(flow.ready(one)); // merge needs two files
    EXPECT_TRUE(flow.ready(two));
    EXPECT_TRUE(flow.multiple());
    // The same flow is used throughout, so earlier settings stay in place when the mode changes.
    flow.settings.mode = Mode::Delete;
    EXPECT_FALSE(flow.multiple());
    EXPECT_FALSE(flow.ready(one));
    // Blank text counts as no pages.
    flow.settings.pages = "  ";
    EXPECT_FALSE(flow.ready(one));
    flow.settings.pages = "2";
    EXPECT_TRUE(flow.ready(one));
    flow.settings.mode = Mode::Split;
    EXPECT_TRUE(flow.ready(one));
    // The range text is still empty, so splitting by ranges is not ready, though splitting into
    // single pages was.
    flow.settings.split_by_ranges = true;
    EXPECT_FALSE(flow.ready(one));
    EXPECT_EQ(flow.accepts(), std::vector<files::FileKind>{files::FileKind::Pdf});
    flow.settings.mode = Mode::Images;
    EXPECT_EQ(flow.accepts(), std::vector<files::FileKind>{files::FileKind::Image});

    // Intent 6 selects Compress. Neither 8 nor an intent for another screen may change that mode.
    flow.apply_intent({context::Intent::Tools{6}});
    EXPECT_EQ(flow.settings.mode, Mode::Compress);
    flow.apply_intent({context::Intent::Tools{8}});
    flow.apply_intent({context::Intent::Convert{0}});
    EXPECT_EQ(flow.settings.mode, Mode::Compress);
}

} // namespace
} // namespace app::screens::tools
