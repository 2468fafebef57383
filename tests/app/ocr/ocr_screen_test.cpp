/*
 * Runs an OCR screen from start to finish on scans drawn during the test, and checks its results
 * against tesseract, poppler, qpdf and LibreOffice. A test opens a file, puts a language choice in
 * the step, starts a run, and then keeps calling poll until busy() turns false. The fixture shares
 * one temporary folder, one app context and one screen among its helpers, so files made by one
 * step stay there for the next and shift the numbers in saved names. The later plain tests cover
 * judging a PDF's own text, button wording, script detection and fetching missing language data.
 */
#include "app/screens/ocr/ocr_screen.hpp"

#include <chrono>
#include <fstream>
#include <regex>
#include <sstream>
#include <thread>
#include <utility>

#include <gtest/gtest.h>

#include "app/i18n/i18n.hpp"
#include "app/ui/basic_widgets.hpp"
#include "app/ui/theme.hpp"
#include "core/pdf/pdf_tools.hpp"
#include "tests/app/ocr/ocr_settings.hpp"
#include "tests/app/support/test_ctx.hpp"
#include "tests/app/support/ui_harness.hpp"
#include "tests/core/ocr/ocr_support.hpp"
#include "tests/core/http/loopback_server.hpp"
#include "tests/support/office_convert.hpp"
#include "tests/support/shell.hpp"
#include "tests/support/words.hpp"

namespace app::screens::ocr {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using core::ocr::PageStatus;
using test_support::shell;


// Binary mode keeps the bytes exact, so two results can be compared for equality. A file that
// cannot be opened reads as an empty string, not as an error.
std::string slurp(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Splits on any whitespace, so line breaks, blank lines and form feeds do not count in a
// comparison: "a b\n\nc" and "a\nb c" both give a, b, c.
std::vector<std::string> words_of(std::string_view text) {
    std::istringstream in{std::string(text)};
    std::vector<std::string> words;
    for (std::string word; in >> word;)
        words.push_back(word);
    return words;
}

// A grey 300 dpi page with one line per entry, drawn by ImageMagick in DejaVu Sans.
using support::make_page;

// Entry i becomes page i + 1. Page 2 is Cyrillic and the other two are Latin, so a run over the
// scan has use for both Uzbek models. Tests rely on there being three entries, through literal
// counts of 3 and indexes up to 2.
const std::vector<std::vector<std::string>> scan_lines{
    {"Oʻzbekiston gʻalaba qoʻshiq", "Bugun havo juda yaxshi"},
    {"Ўзбекистон ғалаба қўшиқ", "Бугун ҳаво жуда яхши"},
    {"Kitob oʻqish foydali", "Maktab bogʻi katta"},
};

// Debian's language data installed as the program would keep it.
void install_models(const core::paths::AppPaths& paths, std::initializer_list<std::string_view> codes) {
    // The folder name has to match the "best" variant that the settings and the choices name.
    fs::create_directories(paths.tessdata() / "best");
    for (auto code : codes) {
        auto name = std::string(code) + ".traineddata";
        // Overwriting lets a repeated install succeed. Without the option, copy_file throws when
        // the target exists; a missing source throws either way.
        fs::copy_file(support::tessdata / name, paths.tessdata() / "best" / name, fs::copy_options::overwrite_existing);
    }
}

// Common ground for the screen tests: an app context with language data in its store, one screen,
// and helpers that wait for its background jobs. Helpers that use ASSERT leave only themselves on
// failure, so the calling test still runs its next line.
class OcrScreenTest : public ::testing::Test {
protected:
    // The store gets eng besides the two languages in the settings, because some tests switch
    // their choice to English later.
    OcrScreenTest()
        : m_app(testing::ocr_settings({"uzb", "uzb_cyrl"}),
                [](const core::paths::AppPaths& paths) { install_models(paths, {"uzb", "uzb_cyrl", "eng"}); }) {
        support::bind();
    }

    context::AppCtx& ctx() { return m_app.ctx; }
    fs::path folder() { return m_app.dir.path(); }

    // The 3-page scan and its page images.
    fs::path make_scan() {
        std::vector<fs::path> images;
        for (std::size_t i = 0; i < scan_lines.size(); ++i) {
            // The images stay in the folder next to the PDF, and page1.png later serves as a
            // second file to open.
            images.push_back(folder() / ("page" + std::to_string(i + 1) + ".png"));
            make_page(images.back(), scan_lines[i]);
        }
        auto scan = folder() / "scan.pdf";
        auto made = core::pdf::images_to_pdf(images, scan, core::JobContext::silent());
        // The message is evaluated only when the check fails, so error() is not called on a good
        // result.
        EXPECT_TRUE(made) << made.error().text();
        EXPECT_TRUE(fs::exists(scan));
        return scan;
    }

    // Frames of the screen's polling until `done` holds; fails after 60 s.
    template <typename Done>
    void until(Done done) {
        // A steady clock keeps the limit right even if the system time is changed during the run.
        auto give_up = std::chrono::steady_clock::now() + 60s;
        while (!done()) {
            ASSERT_LT(std::chrono::steady_clock::now(), give_up) << "the screen's jobs did not finish";
            std::this_thread::sleep_for(10ms);
            // Only the fixture's own screen is polled here. A test with a screen of its own has to
            // poll it inside the predicate it passes.
            screen.poll(ctx());
        }
    }
    // Meant for a screen without unsaved work; with such work open_files only notes the file as
    // pending, and the old document would satisfy the last check.
    void open(const fs::path& path) {
        screen.open_files({path}, ctx());
        until([&] { return !screen.busy(); });
        ASSERT_TRUE(screen.document().has_value());
    }
    // Sets the choice without starting anything. It counts from the next open, start or rerun, so
    // a test that is about a PDF's own text has to call this before opening the file.
    void choose(std::vector<std::string> languages, std::uint32_t dpi = 300) {
        screen.step().selection = kit::OcrChoice{std::move(languages), "best", dpi};
    }
    void recognize_all() {
        screen.start(ctx());
        until([&] { return !screen.busy(); });
    }

    // Declared before the screen so that it is destroyed after it: the screen's jobs may still
    // need the context and the folder while they wind down.
    testing::TestCtx m_app;
    OcrScreen screen;
};

TEST_F(OcrScreenTest, PagesArriveOneByOneWithTheWordsOfTheTesseractProgram) {
    auto scan = make_scan();
    open(scan);
    ASSERT_EQ(screen.document()->pages().size(), 3u);
    EXPECT_EQ(screen.text_layer_pages(), 0u);
    choose({"uzb", "uzb_cyrl"});
    // Called directly, not through recognize_all, because the states in the middle of the run are
    // what is checked.
    screen.start(ctx());
    EXPECT_TRUE(screen.recognizing());
    EXPECT_TRUE(screen.has_unsaved_changes()) << "a running recognition is work a close would lose";
    // Each page is shown as soon as it is done, in order, before the run ends.
    std::vector<std::size_t> done_counts;
    // The predicate runs once before the first poll, so the count before any result is taken is
    // recorded too. Only changes are kept: 0, 0, 1, 1, 2, 3 is stored as 0, 1, 2, 3.
    until([&] {
        auto done = screen.document()->done_count();
        if (done_counts.empty() || done_counts.back() != done)
            done_counts.push_back(done);
        return !screen.busy();
    });
    EXPECT_EQ(done_counts.front(), 0u);
    EXPECT_EQ(done_counts.back(), 3u);
    // Three different counts are enough, because two pages may finish between two polls: 0, 1, 3
    // passes, while 0, 3 would mean that the pages came in one lump.
    EXPECT_GE(done_counts.size(), 3u) << "pages should come one at a time";
    // Starting a run also confirms the choice for the session and writes its languages to the
    // settings.
    EXPECT_EQ(ctx().confirmed_ocr, (kit::OcrChoice{{"uzb", "uzb_cyrl"}, "best", 300}));
    EXPECT_EQ(ctx().settings.ocr.languages, (std::vector<std::string>{"uzb", "uzb_cyrl"}));

    for (std::size_t page = 0; page < 3; ++page) {
        // The program reads the page as the screen does: rendered at 300 dpi.
        auto prefix = folder() / ("rendered" + std::to_string(page));
        // pdftoppm counts pages from 1, hence page + 1 as both first and last page. With
        // -singlefile the output is named after the prefix alone, without a page number, which is
        // the .pgm read next.
        ASSERT_TRUE(test_support::succeeds(fmt::format("pdftoppm -r 300 -gray -f {0} -l {0} -singlefile '{1}' '{2}'",
                                                       page + 1, scan.string(), prefix.string())));
        // The dash sends the text to standard output. The languages are joined in the order they
        // were chosen, as tesseract treats the first one as the main language.
        auto expected = shell(fmt::format("tesseract '{}.pgm' - -l uzb+uzb_cyrl --psm 3 --dpi 300", prefix.string()));
        const auto& got = screen.document()->pages()[page];
        EXPECT_EQ(got.status, PageStatus::Done);
        EXPECT_EQ(words_of(got.text), words_of(expected)) << "page " << page + 1;
        EXPECT_FALSE(got.text.empty());
    }
    EXPECT_TRUE(screen.has_unsaved_changes()) << "recognised pages are lost on close until saved";
    // The quit guard's Save keeps them beside the input.
    screen.save_unsaved(ctx());
    until([&] { return !screen.busy(); });
    // Stops the test here if nothing was saved, since back() on an empty list is undefined.
    ASSERT_FALSE(screen.saved().empty());
    EXPECT_EQ(screen.saved().back(), folder() / "scan.docx");
    EXPECT_FALSE(screen.has_unsaved_changes());
}

TEST_F(OcrScreenTest, ACancelKeepsThePagesDoneAndTheNextRunFinishesTheRest) {
    open(make_scan());
    choose({"uzb", "uzb_cyrl"});
    screen.start(ctx());
    // The second condition ends the wait when the run stops early, so the next check reports that
    // at once instead of after a minute's timeout.
    until([&] { return screen.document()->done_count() >= 1 || !screen.busy(); });
    ASSERT_TRUE(screen.recognizing()) << "the run ended before page 2";
    // Pages are counted from 0 here, so 1 is the second page.
    EXPECT_EQ(screen.running_page(), 1u);
    screen.cancel();
    until([&] { return !screen.busy(); });
    // A reference into the document, so the checks after the failing run below see the pages as
    // they are then.
    const auto& pages = screen.document()->pages();
    // A copy, because a reference would compare the page's later text with itself.
    auto first = pages[0].text;
    EXPECT_EQ(pages[0].status, PageStatus::Done);
    EXPECT_FALSE(first.empty());
    // Page 2 may have finished while the cancel waited for the next check; page 3 never runs.
    EXPECT_EQ(pages[2].status, PageStatus::Pending);
    EXPECT_LT(screen.document()->done_count(), 3u);
    EXPECT_TRUE(screen.has_unsaved_changes()) << "the pages a cancelled run finished are kept as work";

    // A run that fails (here: a language no source has) loses nothing either.
    auto done = screen.document()->done_count();
    choose({"uzb", "nosuch"});
    recognize_all();
    EXPECT_EQ(screen.document()->done_count(), done);
    EXPECT_EQ(pages[0].text, first);
    EXPECT_EQ(pages[2].status, PageStatus::Pending);

    // Starting again goes on with the pages still pending; the text page 1 had before the cancel
    // must come through unchanged.
    choose({"uzb", "uzb_cyrl"});
    recognize_all();
    EXPECT_TRUE(screen.document()->is_complete());
    EXPECT_EQ(screen.document()->pages()[0].text, first);
}

TEST_F(OcrScreenTest, AnEditIsUnsavedAndAnotherFileWaitsForTheUsersWord) {
    auto scan = make_scan();
    open(scan);
    choose({"uzb", "uzb_cyrl"});
    recognize_all();
    // The text is changed in place, as an editor bound to the page would do it.
    auto& page = screen.document()->pages()[1];
    page.text += "\nqoʻshimcha";
    EXPECT_TRUE(screen.has_unsaved_changes());

    auto other = folder() / "page1.png";
    // The DOCX is passed over and the image behind it becomes the pending file. notes.docx is
    // never created, so the refusal cannot come from reading it.
    screen.open_files({folder() / "notes.docx", other}, ctx());
    EXPECT_EQ(screen.pending_open(), other);
    EXPECT_EQ(screen.document()->pages().size(), 3u) << "nothing is opened before the user agrees";
    EXPECT_TRUE(screen.has_unsaved_changes());

    // Nothing but PDFs and images is taken.
    OcrScreen fresh;
    fresh.open_files({folder() / "notes.docx"}, ctx());
    EXPECT_FALSE(fresh.busy());
}

TEST_F(OcrScreenTest, AFileThatDoesNotOpenShowsItsErrorUntilTheNext) {
    // An empty file, a PDF cut off before its cross-reference table, a PNG name over one repeated
    // byte, and a JPEG's first bytes followed by plain text.
    struct Case {
        std::string name;
        std::string bytes;
    } cases[] = {
        {"empty.pdf", ""},
        {"truncated.pdf", "%PDF-1.7\n1 0 obj\n<< /Type /Catalog /Pages 2 0 R"},
        {"noise.png", std::string(4096, '\x5a')},
        {"fake.jpg", "\xFF\xD8\xFF\xE0 not really a picture"},
    };
    for (const auto& c : cases) {
        // The temporary stream closes at the end of the statement, so the bytes are on disk before
        // the screen opens the file.
        std::ofstream(folder() / c.name, std::ios::binary) << c.bytes;
        // A new screen for each case, so an error left over from the case before cannot make this
        // one pass.
        OcrScreen fresh;
        fresh.open_files({folder() / c.name}, ctx());
        until([&] {
            // until() polls the fixture's screen, so this one has to be polled here or its job
            // would never be seen to end.
            fresh.poll(ctx());
            return !fresh.busy();
        });
        EXPECT_NE(fresh.open_error(), nullptr) << c.name;
        EXPECT_FALSE(fresh.document().has_value()) << c.name;
    }
    // The same screen now fails first and then opens a good image, which has to clear the stored
    // error.
    std::ofstream(folder() / "broken.pdf", std::ios::binary) << "%PDF-1.4 nothing else";
    screen.open_files({folder() / "broken.pdf"}, ctx());
    until([&] { return !screen.busy(); });
    ASSERT_NE(screen.open_error(), nullptr);
    auto image = folder() / "page.png";
    make_page(image, {"Bugun havo juda yaxshi"});
    open(image);
    EXPECT_EQ(screen.open_error(), nullptr);
}

TEST_F(OcrScreenTest, SavesAreNewFilesBesideTheInputThatReadBack) {
    auto scan = make_scan();
    open(scan);
    choose({"uzb", "uzb_cyrl"});
    recognize_all();
    // Holds the whole content of the input, not a hash, for the comparison after the saves.
    auto input_digest = slurp(scan);
    // Saves, waits, and returns the newest saved path. An empty path stands for nothing saved, so
    // the comparison with the expected name fails cleanly.
    auto save = [&](SaveFormat format) {
        screen.save(ctx(), format);
        until([&] { return !screen.busy(); });
        return screen.saved().empty() ? fs::path() : screen.saved().back();
    };
    // An edit made before the first save, so the files must carry the text as edited and not only
    // as it was recognised.
    screen.document()->pages()[0].text += "\ntahrir";
    auto txt = save(SaveFormat::Txt);
    EXPECT_EQ(txt, folder() / "scan.txt");
    EXPECT_EQ(slurp(txt), screen.document()->full_text());
    EXPECT_FALSE(screen.has_unsaved_changes());
    // The number goes before the extension and starts at 2, since the plain name counts as the
    // first.
    EXPECT_EQ(save(SaveFormat::Txt), folder() / "scan (2).txt") << "an existing file is never replaced";
    EXPECT_EQ(slurp(folder() / "scan.txt"), screen.document()->full_text());

    auto docx = save(SaveFormat::Docx);
    EXPECT_EQ(docx, folder() / "scan.docx");
    // The result goes to a folder of its own, because scan.docx converts to scan.txt, a name
    // already taken beside the input.
    auto converted = test_support::soffice_convert(folder() / "soffice", docx, "txt:Text", "txt", folder() / "converted");
    ASSERT_TRUE(converted) << "LibreOffice could not read the DOCX";
    auto converted_text = slurp(*converted);
    // LibreOffice starts its text with a byte order mark.
    if (converted_text.starts_with("\xEF\xBB\xBF"))
        converted_text.erase(0, 3);
    auto docx_words = words_of(converted_text);
    // The words of the pages in order as one list, because the converted text need not keep the
    // line and page breaks.
    std::vector<std::string> page_words;
    for (const auto& text : screen.document()->texts())
        for (auto& word : words_of(text))
            page_words.push_back(word);
    EXPECT_EQ(docx_words, page_words);

    auto pdf = save(SaveFormat::Pdf);
    // The input itself is scan.pdf, so even the first PDF save gets a number.
    EXPECT_EQ(pdf, folder() / "scan (2).pdf");
    EXPECT_TRUE(test_support::succeeds("qpdf --check '" + pdf.string() + "'"));
    auto layer = shell("pdftotext '" + pdf.string() + "' -");
    // Page 3 is the one without an edit here. Its words are looked up one by one anywhere in the
    // extracted text, so a different line order does no harm.
    for (const auto& word : words_of(screen.document()->pages()[2].received))
        EXPECT_NE(layer.find(word), std::string::npos) << word;
    EXPECT_EQ(slurp(scan), input_digest) << "the input is never touched";
    // The searchable PDF's own text suits the languages: it is shown as is.
    OcrScreen again;
    // The choice is set before opening, because the languages chosen at that moment decide whether
    // the PDF's own text is accepted.
    again.step().selection = kit::OcrChoice{{"uzb", "uzb_cyrl"}, "best", 300};
    again.open_files({pdf}, ctx());
    until([&] { again.poll(ctx()); return !again.busy(); });
    ASSERT_TRUE(again.document());
    EXPECT_EQ(again.text_layer_pages(), 3u);
    EXPECT_TRUE(again.document()->is_complete());
}

// Each word of a PDF as pdftotext places it: per page, its text and the
// centre of its box in points.
struct Placed {
    std::string text;
    double x = 0;
    double y = 0;
};
// Turns pdftotext's box listing into one list per page. A page without words still gets an empty
// list, so index i stays page i + 1.
std::vector<std::vector<Placed>> placed_words(const fs::path& pdf) {
    auto html = shell("pdftotext -bbox '" + pdf.string() + "' -");
    // The groups are xMin, yMin, xMax, yMax and the text. The pattern contains a closing bracket
    // followed by a quote, which would end a plain raw string, hence the re delimiter. Being
    // static, it is compiled once.
    static const std::regex word(R"re(<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>)re");
    std::vector<std::vector<Placed>> pages;
    // The space after the tag name ties the search to an opening tag with attributes, and at + 1
    // moves past the one just handled.
    for (std::size_t at = html.find("<page "); at != std::string::npos; at = html.find("<page ", at + 1)) {
        auto end = html.find("</page>", at);
        pages.emplace_back();
        // Cuts out one page so that its words cannot run into the next. It has to be a named
        // string, as the regex iterators point into it.
        auto body = html.substr(at, end - at);
        for (std::sregex_iterator it(body.begin(), body.end(), word), stop; it != stop; ++it) {
            const auto& m = *it;
            // The middle of the box: an xMin of 40 and an xMax of 60 give x = 50.
            pages.back().push_back({m[5].str(), (std::stod(m[1].str()) + std::stod(m[3].str())) / 2,
                                    (std::stod(m[2].str()) + std::stod(m[4].str())) / 2});
        }
    }
    return pages;
}

TEST_F(OcrScreenTest, APdfSaveDrawsEachPageAtTheResolutionItWasRecognisedAt) {
    auto scan = make_scan();
    open(scan);
    choose({"uzb", "uzb_cyrl"});
    recognize_all();
    auto save_pdf = [&] {
        screen.save(ctx(), SaveFormat::Pdf);
        until([&] { return !screen.busy(); });
        return screen.saved().empty() ? fs::path() : screen.saved().back();
    };
    // The reference, with the three pages recognised in one run at 300 dpi. It is saved as scan
    // (2).pdf, which is why the later save is number 3.
    auto one_run = placed_words(save_pdf());

    // Page 1 again at 200 dpi, then page 2 at 300 in a run of its own.
    choose({"uzb", "uzb_cyrl"}, 200);
    // rerun counts pages from 0 and repeats a page that is already done, which start would leave
    // alone.
    screen.rerun(ctx(), 0);
    until([&] { return !screen.busy(); });
    choose({"uzb", "uzb_cyrl"}, 300);
    screen.rerun(ctx(), 1);
    until([&] { return !screen.busy(); });
    ASSERT_TRUE(screen.document()->is_complete());
    auto mixed_pdf = save_pdf();
    ASSERT_EQ(mixed_pdf, folder() / "scan (3).pdf");
    EXPECT_TRUE(test_support::succeeds("qpdf --check '" + mixed_pdf.string() + "'"));
    // A page drawn at 200 dpi keeps its size, give or take a pixel's rounding.
    auto page_size = shell("pdfinfo -f 1 -l 1 '" + mixed_pdf.string() + "' | sed -n 's/^Page *1 size: *//p'");
    double width = 0, height = 0;
    ASSERT_EQ(std::sscanf(page_size.c_str(), "%lf x %lf", &width, &height), 2) << page_size;
    // A width of 297.6 points is 1240 pixels at 300 dpi. At 200 dpi it would be 826.67, and
    // rounding to 827 gives 297.72 points. One pixel at 200 dpi is 0.36 points, so 0.5 leaves room
    // for the rounding but not for a wrong scale.
    EXPECT_NEAR(width, 297.6, 0.5);
    EXPECT_NEAR(height, 144, 0.5);

    // A word stands where the one-run save has it, within a few points
    // (recognition at another resolution draws slightly other boxes).
    auto mixed = placed_words(mixed_pdf);
    // Both sizes are asserted first, because the loop indexes the two lists with the same page
    // number.
    ASSERT_EQ(mixed.size(), 3u);
    ASSERT_EQ(one_run.size(), 3u);
    for (std::size_t page = 0; page < 3; ++page) {
        std::size_t compared = 0;
        for (const auto& word : mixed[page]) {
            auto same = [&](const Placed& other) { return other.text == word.text; };
            // Only a word found exactly once in both saves has a clear partner. A repeated word,
            // or one read differently at the other resolution, is skipped.
            if (std::ranges::count_if(one_run[page], same) != 1 || std::ranges::count_if(mixed[page], same) != 1)
                continue;
            // Cannot return the end iterator, as the count above was exactly one.
            const auto& reference = *std::ranges::find_if(one_run[page], same);
            EXPECT_NEAR(word.x, reference.x, 3.0) << "page " << page + 1 << ": " << word.text;
            EXPECT_NEAR(word.y, reference.y, 3.0) << "page " << page + 1 << ": " << word.text;
            ++compared;
        }
        // Keeps the skipping from emptying the test: the pages are drawn with six or seven words,
        // and at least four of them must have been compared.
        EXPECT_GE(compared, 4u) << "page " << page + 1;
    }
}

TEST_F(OcrScreenTest, AFailedSaveLeavesNoFileBehind) {
    auto scan = make_scan();
    open(scan);
    choose({"uzb", "uzb_cyrl"});
    recognize_all();
    // Text that is not UTF-8 cannot go into a DOCX part.
    screen.document()->pages()[0].text = "\xff\xfe broken";
    screen.save(ctx(), SaveFormat::Docx);
    until([&] { return !screen.busy(); });
    EXPECT_TRUE(screen.saved().empty());
    // Neither the final name nor the .part name may remain, and the pages must still count as
    // unsaved so that the user can try again.
    EXPECT_FALSE(fs::exists(folder() / "scan.docx"));
    EXPECT_FALSE(fs::exists(folder() / "scan.docx.part"));
    EXPECT_TRUE(screen.has_unsaved_changes());
}

TEST_F(OcrScreenTest, ChangingTheScriptCanBeUndoneAndTranslateCarriesTheText) {
    auto image = folder() / "page1.png";
    make_page(image, scan_lines[0]);
    open(image);
    // Puts a known text on the page without recognition, so the expected Cyrillic can be compared
    // letter by letter. Text received this way does not count as unsaved work, which the check
    // after the undo relies on.
    screen.document()->receive_text_layer(0, "Bugun havo juda yaxshi");
    screen.transliterate(ctx());
    until([&] { return !screen.busy(); });
    EXPECT_EQ(screen.document()->pages()[0].text, "Бугун ҳаво жуда яхши");
    EXPECT_TRUE(screen.has_unsaved_changes());
    // Undo restores the text and the unsaved state together: back at the received text, there is
    // nothing left to save.
    EXPECT_TRUE(screen.undo());
    EXPECT_EQ(screen.document()->pages()[0].text, "Bugun havo juda yaxshi");
    EXPECT_FALSE(screen.has_unsaved_changes());

    screen.translate(ctx());
    // The screen does not switch by itself but leaves a request in the context. It is asserted
    // before it is dereferenced.
    ASSERT_TRUE(ctx().pending_nav.has_value());
    EXPECT_EQ(ctx().pending_nav->route, route::Route::TextTranslate);
    ASSERT_TRUE(ctx().pending_nav->intent.has_value());
    // get_if gives null when the intent holds another kind of value, which the next line turns
    // into a clear failure.
    auto* text = std::get_if<context::Intent::Text>(&ctx().pending_nav->intent->value);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->text, "Bugun havo juda yaxshi");
}

// A one-page PDF whose only content is `text` in Helvetica, its bytes taken as WinAnsi.
void write_text_pdf(const fs::path& path, std::string_view text) {
    // The text goes between the brackets as it is, so it must not contain brackets or backslashes,
    // which have a meaning of their own in a PDF string.
    std::string content = fmt::format("BT /F1 18 Tf 40 700 Td ({}) Tj ET", text);
    // Entry i is written as object i + 1, and references such as "4 0 R" count on that order.
    std::vector<std::string> objects{
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R /Resources << /Font << /F1 5 0 R >> >> >>",
        fmt::format("<< /Length {} >>\nstream\n{}\nendstream", content.size(), content),
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
    };
    std::string pdf = "%PDF-1.4\n";
    std::vector<std::size_t> offsets;
    for (std::size_t i = 0; i < objects.size(); ++i) {
        // Noted before the object is appended, so it is the byte position where the object begins.
        // The header is 9 bytes long, so the first offset is 9.
        offsets.push_back(pdf.size());
        pdf += fmt::format("{} 0 obj\n{}\nendobj\n", i + 1, objects[i]);
    }
    auto xref = pdf.size();
    // Five objects and the free entry 0 make a table of 6. An entry must be exactly 20 bytes long,
    // so the space before the newline is needed.
    pdf += fmt::format("xref\n0 {}\n0000000000 65535 f \n", objects.size() + 1);
    for (auto offset : offsets)
        pdf += fmt::format("{:010} 00000 n \n", offset);
    pdf += fmt::format("trailer\n<< /Size {} /Root 1 0 R >>\nstartxref\n{}\n%%EOF\n", objects.size() + 1, xref);
    // Binary mode matters here: a translated newline would shift the offsets just written.
    std::ofstream(path, std::ios::binary) << pdf;
}

// The page editor and the buttons beside it stand out from the panel they are drawn on.
TEST_F(OcrScreenTest, ThePageEditorAndItsButtonsAreOutlined) {
    auto image = folder() / "page.png";
    make_page(image, {"Bugun havo juda yaxshi"});
    open(image);
    // The image holds Latin text, and eng is in the store although the settings do not name it.
    choose({"eng"});
    recognize_all();
    testing::UiHarness harness;
    // A window with a fixed place and size and no decoration, so the screen's own widgets are what
    // gets measured.
    auto scene = [&](ui::Ui& ui) {
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(ImVec2(1000, 800));
        ImGui::Begin("ocr", nullptr, ImGuiWindowFlags_NoDecoration);
        screen.show(ui, ctx());
        ImGui::End();
    };
    harness.settle(scene);
    // Taken from the theme and not written as a number, so a change of palette does not break the
    // test.
    const ImU32 outline = widgets::packed(theme::visuals(false).control_border.colour);
    for (std::string_view id : {"ocr.page.0.text", "ocr.undo", "ocr.save_txt"}) {
        // A null probe means that the widget was not drawn at all, which is reported separately
        // from a missing outline.
        const auto* probe = harness.probes().find(id);
        ASSERT_NE(probe, nullptr) << id;
        EXPECT_TRUE(testing::drawn_in(harness.draw_data(), probe->rect, outline)) << id;
    }
}

TEST_F(OcrScreenTest, AGarbageTextLayerIsRecognisedAgain) {
    // Mojibake of a broken font encoding: Latin-1 symbols where letters should be.
    std::string garbage;
    for (int i = 0; i < 8; ++i)
        garbage += "\xC3\xA4\xC2\xA9\xC3\xB6\xC2\xAE\xC3\xBC\xC2\xB1 ";
    auto pdf = folder() / "garbage.pdf";
    // The font takes one character per byte, so each two-byte sequence above comes back from the
    // PDF as two symbols.
    write_text_pdf(pdf, garbage);
    open(pdf);
    EXPECT_EQ(screen.text_layer_pages(), 0u);
    // The rejected layer is counted as mismatched and its page stays undone, which is what lets
    // the next run pick it up.
    EXPECT_EQ(screen.mismatched_pages(), 1u);
    EXPECT_EQ(screen.document()->done_count(), 0u);
    choose({"uzb", "uzb_cyrl"});
    recognize_all();
    const auto& page = screen.document()->pages()[0];
    ASSERT_TRUE(page.source.has_value());
    // The page's source tells recognised text from a text layer, so this shows that the PDF's own
    // text was not used after all.
    EXPECT_TRUE(std::holds_alternative<core::ocr::Recognized>(*page.source));
}

TEST_F(OcrScreenTest, ALibreOfficePdfOfUzbekTextIsShownAsIs) {
    std::string uzbek;
    for (int i = 0; i < 3; ++i)
        uzbek += "Oʻzbekiston Respublikasining poytaxti Toshkent shahri boʻlib, u mamlakatning eng katta shahri. ";
    auto text = folder() / "letter.txt";
    std::ofstream(text, std::ios::binary) << uzbek << "\n";
    auto pdf = test_support::soffice_convert(folder() / "soffice", text, "pdf", "pdf");
    ASSERT_TRUE(pdf) << "LibreOffice could not write the PDF";
    // Chosen before opening, so the text is judged as Uzbek while the file opens, and no run is
    // needed to complete the page.
    choose({"uzb"});
    open(*pdf);
    EXPECT_EQ(screen.text_layer_pages(), 1u);
    EXPECT_EQ(screen.mismatched_pages(), 0u);
    ASSERT_TRUE(screen.document()->is_complete());
    EXPECT_EQ(test_support::words(screen.document()->pages()[0].text), test_support::words(uzbek));
}

TEST_F(OcrScreenTest, TheLanguagesChosenAtTheStartDecideWhetherOwnTextServes) {
    std::string english;
    // One sentence has 56 letters, so four give 224, above the 200 from which the telling letters
    // are counted.
    for (int i = 0; i < 4; ++i)
        english += "The quick brown fox jumps over the lazy dog while the farmer watches. ";
    auto pdf = folder() / "english.pdf";
    write_text_pdf(pdf, english);
    choose({"uzb"});
    open(pdf);
    // Long text without one letter only Uzbek data would give does not pass for Uzbek.
    EXPECT_EQ(screen.text_layer_pages(), 0u);
    EXPECT_EQ(screen.mismatched_pages(), 1u);
    choose({"eng"});
    // Starting judges the PDF's own text again by the new languages. The page is then filled from
    // its text layer, so no recognition begins.
    screen.start(ctx());
    EXPECT_FALSE(screen.recognizing()) << "nothing is left to recognise";
    const auto& page = screen.document()->pages()[0];
    ASSERT_TRUE(page.source.has_value());
    EXPECT_TRUE(std::holds_alternative<core::ocr::TextLayer>(*page.source));
    EXPECT_EQ(words_of(page.text), words_of(english));
    EXPECT_EQ(screen.text_layer_pages(), 1u);
}

TEST(OcrLayers, OwnTextCountsOnlyWhereItSuitsTheLanguages) {
    // Short texts always pass; these are over the 200 letters where the telling letters count.
    std::string uzbek, english;
    for (int i = 0; i < 4; ++i) {
        uzbek += "Oʻzbekiston Respublikasining poytaxti Toshkent shahri boʻlib, u mamlakatning eng katta shahri. ";
        english += "The quick brown fox jumps over the lazy dog while the farmer watches from the field. ";
    }
    std::string garbage = "Ã¤Ã¶Ã¼Â©Â®Ã¤Ã¶Ã¼Â©Â®Ã¤Ã¶Ã¼Â©Â®Ã¤Ã¶Ã¼Â©Â®";
    // The empty and the whitespace-only text count neither as fitting nor as mismatched: for uzb,
    // five texts give one fitting, two mismatched and two left out.
    std::vector<std::string> texts{uzbek, "", english, garbage, "  \n"};
    std::vector<std::string> uzb{"uzb"};
    auto judged = judge_layers(texts, uzb);
    EXPECT_EQ(judged.fitting, (std::vector<std::size_t>{0}));
    EXPECT_EQ(judged.mismatched, 2u);
    std::vector<std::string> eng{"eng"};
    judged = judge_layers(texts, eng);
    // The Uzbek text passes for eng as well, so only the garbage is left as a mismatch.
    EXPECT_EQ(judged.fitting, (std::vector<std::size_t>{0, 2}));
    EXPECT_EQ(judged.mismatched, 1u);
}

// Buttons shown side by side must not read alike: the question before another
// file opens, an undo that must not pass for Cancel, the assistant's answers.
TEST(OcrTexts, ButtonsShownTogetherReadDifferently) {
    // These are message keys. Two keys may share a wording in just one language, so the pairs are
    // compared in each of the four below.
    const std::pair<const char*, const char*> pairs[] = {
        {"ocr.discard", "common.cancel"},    {"ocr.undo", "common.cancel"},
        {"assist.discard", "common.cancel"}, {"assist.discard", "assist.stop"},
        {"editor.undo", "common.cancel"},    {"editor.undo", "editor.redo"},
        {"office_editor.undo", "office_editor.redo"},
    };
    for (auto code : {"uz", "kaa", "ru", "en"}) {
        i18n::I18n i18n(code);
        for (auto [a, b] : pairs)
            EXPECT_NE(i18n.t(a), i18n.t(b)) << code << ": " << a << " and " << b;
    }
}

TEST(OcrScript, DirectionFollowsTheTextAndTheChosenModels) {
    using core::translate::Script;
    using core::translate::ScriptLanguage;
    // Five Cyrillic letters stand against four Latin ones. In the next line nine Latin letters
    // outweigh four Cyrillic, and text without letters falls back to Latin.
    EXPECT_EQ(dominant_script(std::vector<std::string>{"Бугун havo"}), Script::Cyrillic);
    EXPECT_EQ(dominant_script(std::vector<std::string>{"Bugun ҳаво juda"}), Script::Latin);
    EXPECT_EQ(dominant_script(std::vector<std::string>{"", "123"}), Script::Latin);
    // A Karakalpak model decides even when it is not first in the list. Without one the answer is
    // Uzbek, also when Russian is among the models.
    EXPECT_EQ(script_language(std::vector<std::string>{"eng", "kaa_Latn"}), ScriptLanguage::Karakalpak);
    EXPECT_EQ(script_language(std::vector<std::string>{"uzb_cyrl", "rus"}), ScriptLanguage::Uzbek);
}

// A language whose data is missing is fetched from the configured source
// first, with download progress, before its pages are recognised.
TEST(OcrDownload, MissingDataIsFetchedFirst) {
    test_support::LoopbackServer server([](httplib::Server& http, const test_support::LoopbackServer&) {
        // The bracketed part of the route is the language code, so a request for rus is answered
        // with rus.traineddata from the system's data.
        http.Get(R"(/best/(\w+)\.traineddata)", [](const httplib::Request& request, httplib::Response& response) {
            auto file = support::tessdata / (request.matches[1].str() + ".traineddata");
            if (!fs::exists(file)) {
                response.status = 404;
                return;
            }
            response.set_content(slurp(file), "application/octet-stream");
        });
    });
    auto settings = testing::ocr_settings({"rus"});
    // {code} stands for the language, so rus is fetched from /best/rus.traineddata on the loopback
    // server.
    settings.models.sources = {{"loopback", "best", server.url("/best/{code}.traineddata")}};
    // The empty callback installs nothing, unlike the fixture's, so the store starts without the
    // data.
    testing::TestCtx app(settings, [](const core::paths::AppPaths&) {});
    app.ctx.system_tessdata.clear(); // the store alone, so the data has to be fetched
    support::bind();
    auto image = app.dir.path() / "page.png";
    make_page(image, {"Привет мир"});
    OcrScreen screen;
    screen.open_files({image}, app.ctx);
    // The fixture's until() is not available in a plain TEST. This one simply returns after 60
    // seconds and leaves it to the checks that follow to report the failure.
    auto wait = [&](auto done) {
        auto give_up = std::chrono::steady_clock::now() + 60s;
        while (!done() && std::chrono::steady_clock::now() < give_up) {
            std::this_thread::sleep_for(5ms);
            screen.poll(app.ctx);
        }
    };
    wait([&] { return !screen.busy(); });
    ASSERT_TRUE(screen.document());
    screen.step().selection = kit::OcrChoice{{"rus"}, "best", 300};
    screen.start(app.ctx);
    bool downloading = false;
    wait([&] {
        auto progress = screen.run_progress();
        // Once seen, the flag stays true, because the progress changes its kind when recognition
        // takes over from the download.
        downloading = downloading || (progress && progress->kind == core::ProgressKind::Download);
        return !screen.busy();
    });
    EXPECT_TRUE(downloading) << "the download reports its progress";
    // The fetched data must end up in the store, not just in memory.
    EXPECT_TRUE(fs::exists(app.ctx.paths.tessdata() / "best" / "rus.traineddata"));
    ASSERT_TRUE(screen.document()->is_complete());
    EXPECT_EQ(words_of(screen.document()->pages()[0].text), (std::vector<std::string>{"Привет", "мир"}));
}

} // namespace
} // namespace app::screens::ocr
