/*
 * Tests document translation from opening a file to the copy written beside it, mostly against a
 * loopback service that answers in capitals, so translated text differs from the original by case.
 * A panel begins preparing its file when it is built, settle polls until that job ends, start
 * launches the run, and a second settle brings either a result or an error reported to the host.
 * The UI tests take the same path by clicking probes in a drawn scene, and some hold the server to
 * look at a run in progress. Smaller tests cover labels, previews, name suffixes and the prepare
 * step alone.
 */
#include "app/doc_translate/doc_translate_panel.hpp"

#include <functional>
#include <thread>

#include <gtest/gtest.h>
#include <httplib.h>
#include <nlohmann/json.hpp>

#include "app/doc_translate/ctx_host.hpp"
#include "app/testing/fed_job.hpp"
#include "app/widgets/source_chip.hpp"
#include "app/ui/layout.hpp"
#include "tests/app/support/test_ctx.hpp"
#include "tests/app/support/ui_harness.hpp"
#include "tests/app/translate/doc_host.hpp"
#include "tests/support/files.hpp"
#include "tests/support/office_convert.hpp"
#include "tests/support/office_package.hpp"
#include "tests/support/temp_dir.hpp"

namespace app::doc_translate {
namespace {

namespace fs = std::filesystem;
using Section = doc::locate::Section;
using doc::format::DocFormat;
using testing::english;
using testing::CapitalsServer;
using testing::write_deck;
using testing::write_two_slide_deck;
using testing::write_book;
using testing::deck_xml;
using FakeHost = testing::FakeDocHost;

// Polls until neither job runs (the jobs are real; only waiting is bounded).
void settle(DocTranslatePanel& panel, PanelHost& host) {
    // At most 3000 rounds of 5 ms, about 15 seconds. On a timeout it simply returns, so callers
    // assert on the extraction or result afterwards. The panel takes in a finished job only
    // through poll, so sleeping alone would not end the loop.
    for (int i = 0; i < 3000 && (panel.preparing() || panel.job()); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        panel.poll(host);
    }
}

// Joins the three parts that hold text, so one search covers the body, header and footnotes.
std::string document_xml(const fs::path& docx) {
    const auto bytes = test_support::read_file(docx);
    return test_support::entry_data(bytes, "word/document.xml") + test_support::entry_data(bytes, "word/header1.xml") +
           test_support::entry_data(bytes, "word/footnotes.xml");
}

// A report with a header and a footnote, made from its parts.
fs::path write_report(const fs::path& path) {
    using namespace test_support;
    // The relationships tie the header and footnote parts to the main document.
    const auto rels = relationships(relationship("rId1", "header", "header1.xml") +
                                    relationship("rId2", "footnotes", "footnotes.xml"));
    // Four paragraphs in all: two in the body, the second of them bold, one in the header and one
    // in the footnote. The tests below rely on this when they expect four segments.
    test_support::write_file(
        path, zip_of({{"_rels/.rels", package_rels},
                      {"word/document.xml",
                       word_document(word_paragraph("salom dunyo") + "<w:p><w:r><w:rPr><w:b/></w:rPr><w:t>qalin</w:t>"
                                                                      "</w:r></w:p>")},
                      {"word/_rels/document.xml.rels", rels},
                      {"word/header1.xml", word_part("w:hdr", word_paragraph("sarlavha"))},
                      {"word/footnotes.xml",
                       word_part("w:footnotes", "<w:footnote w:id=\"1\">" + word_paragraph("izoh") + "</w:footnote>")}}));
    return path;
}

TEST(DocTranslateLabels, SectionsUnitsProgressAndPreviews) {
    EXPECT_EQ(section_label(english(), Section{Section::Header{2}}), "Header 2");
    EXPECT_EQ(section_label(english(), Section{Section::Notes{3}}), "Notes 3");
    EXPECT_EQ(section_label(english(), Section{Section::Sheet{"Hisob"}}), "Sheet «Hisob»");
    EXPECT_EQ(section_label(english(), Section{Section::Body{}}), "Main text");
    EXPECT_EQ(unit_count(english(), DocFormat::Presentation, 1), "1 slide");
    // Zero takes the plural form.
    EXPECT_EQ(unit_count(english(), DocFormat::Presentation, 0), "0 slides");
    EXPECT_EQ(unit_count(english(), DocFormat::Spreadsheet, 4), "4 sheets");
    // An expected nullopt means that no progress text is shown.
    struct Case {
        std::uint64_t done, total;
        core::ProgressKind kind;
        std::optional<std::string> expected;
    };
    // A part counts as 1000 steps. So 2999 of 3000 is still in part 3, 2000 of 2000 stays at part
    // 2 and does not run on to a third, and a total of 999 makes no whole part and gives no text.
    // Download progress never reads as parts.
    const Case cases[] = {
        {0, 0, core::ProgressKind::Step, std::nullopt},
        {0, 999, core::ProgressKind::Step, std::nullopt},
        {0, 3000, core::ProgressKind::Download, std::nullopt},
        {0, 3000, core::ProgressKind::Step, "Translating part 1 of 3"},
        {2999, 3000, core::ProgressKind::Step, "Translating part 3 of 3"},
        {2000, 2000, core::ProgressKind::Step, "Translating part 2 of 2"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(unit_progress(english(), DocFormat::Word, core::Progress{"", c.done, c.total, c.kind}), c.expected)
            << c.done << "/" << c.total;
    // Ninety characters fit uncut. With 91 the first 90 stay and an ellipsis follows; the leading
    // space is trimmed first and does not count.
    EXPECT_EQ(segment_preview(std::string(90, 'x')), std::string(90, 'x'));
    EXPECT_EQ(segment_preview(" " + std::string(91, 'x')), std::string(90, 'x') + "\u2026");
    // Each run of spaces, tabs and line breaks becomes one space, and the ends are trimmed.
    EXPECT_EQ(segment_preview(" a \t\n b "), "a b");
    // The extension is matched without regard to case.
    EXPECT_EQ(format_of("/d/REPORT.DOCX"), DocFormat::Word);
    EXPECT_EQ(format_of("/d/old.pps"), DocFormat::Presentation);
    // The suffix names the script written, not the one read: Cyrillic input gives "kaa_latin". The
    // target language "ru" plays no part in a script conversion.
    EXPECT_EQ(suffix_code(core::translate::Transliteration{core::translate::ScriptLanguage::Karakalpak,
                                                           core::translate::Script::Cyrillic},
                          "ru"),
              "kaa_latin");
}

TEST(DocTranslatePanelTest, TranslatesADocxWithHeaderAndFootnotesIntoNumberedCopies) {
    test_support::TempDir dir;
    CapitalsServer server;
    FakeHost host(dir, server.url());
    const auto report = write_report(dir / "report.docx");
    DocTranslatePanel panel(report, host);
    // The target is set as soon as the panel is built, before any poll, and it becomes the "kaa"
    // in the output name.
    EXPECT_EQ(panel.target, "kaa");
    settle(panel, host);
    ASSERT_TRUE(panel.extraction()) << ::testing::PrintToString(host.reports);
    // Everything is selected once preparing ends, so a run without further choices translates the
    // whole document.
    EXPECT_EQ(panel.selected().size(), panel.extraction()->segments.size());
    EXPECT_EQ(panel.extraction()->segments.size(), 4u);

    panel.start(host);
    settle(panel, host);
    ASSERT_TRUE(panel.result()) << ::testing::PrintToString(host.reports);
    EXPECT_EQ(panel.result()->output, dir / "report.kaa.docx");
    EXPECT_EQ(panel.result()->report.translated, 4u);
    EXPECT_EQ(panel.result()->source, std::optional<core::hybrid::Source>(core::hybrid::Online{}));
    // Finding the bold tag along with the capitals shows that the text changed while its
    // formatting stayed.
    const auto xml = document_xml(panel.result()->output);
    for (const char* text : {"SALOM DUNYO", "QALIN", "SARLAVHA", "IZOH", "<w:b/>"})
        EXPECT_NE(xml.find(text), std::string::npos) << text;
    // The source document keeps its own text.
    EXPECT_EQ(document_xml(report).find("SALOM"), std::string::npos);
    EXPECT_EQ(host.documents, 1);

    panel.start(host);
    // Starting again drops the old result at once, before the new job has been polled.
    EXPECT_FALSE(panel.result());
    settle(panel, host);
    ASSERT_TRUE(panel.result());
    // The name from the first run is taken, so the second copy gets a number.
    EXPECT_EQ(panel.result()->output, dir / "report.kaa (2).docx");
    // No partial file may stay beside the finished copy.
    EXPECT_FALSE(fs::exists(dir / "report.kaa (2).docx.part"));
}

TEST(DocTranslatePanelTest, OnlyTheSelectedSectionIsSentAndAChangedFileIsRefused) {
    test_support::TempDir dir;
    CapitalsServer server;
    FakeHost host(dir, server.url());
    const auto report = write_report(dir / "report.docx");
    DocTranslatePanel panel(report, host);
    settle(panel, host);
    ASSERT_TRUE(panel.extraction());
    // Preparing selected all four segments, so the selection is emptied before the header's ids
    // are put in.
    panel.selected().clear();
    for (const auto& group : panel.extraction()->groups)
        if (std::holds_alternative<Section::Header>(group.section.value))
            panel.selected().insert(group.ids.begin(), group.ids.end());
    panel.start(host);
    settle(panel, host);
    ASSERT_TRUE(panel.result());
    // The header holds one segment and each segment is one request, so a higher count would mean
    // that unselected text was sent.
    EXPECT_EQ(server.requests, 1);
    const auto xml = document_xml(panel.result()->output);
    EXPECT_NE(xml.find("SARLAVHA"), std::string::npos);
    // Unselected text is still in the copy, in its original form.
    EXPECT_NE(xml.find("salom dunyo"), std::string::npos);

    // Edited on disk after preparing: the old selection no longer names its segments.
    test_support::write_file(report, test_support::read_file(report) + " ");
    // The space added at the end changes the file's bytes but none of its text, and that is enough
    // for the run to be refused.
    panel.start(host);
    settle(panel, host);
    EXPECT_FALSE(panel.result());
    // The only report comes from this second run; the first one succeeded without any.
    ASSERT_EQ(host.reports.size(), 1u);
    EXPECT_NE(host.reports[0].find("open it again"), std::string::npos) << host.reports[0];
}

TEST(DocTranslatePanelTest, CancelledOrFailedRunsWriteNothing) {
    test_support::TempDir dir;
    FakeHost host(dir, "http://127.0.0.1:9"); // nothing listens there
    const auto report = write_report(dir / "report.docx");
    DocTranslatePanel panel(report, host);
    // Preparing works from the file alone, so it succeeds even though no service answers.
    settle(panel, host);
    panel.start(host);
    settle(panel, host);
    EXPECT_FALSE(panel.result());
    EXPECT_EQ(host.reports.size(), 1u);
    EXPECT_FALSE(fs::exists(dir / "report.kaa.docx"));

    // Latin is the script read here, so the copy is written in Cyrillic.
    panel.transliteration = core::translate::Transliteration{core::translate::ScriptLanguage::Uzbek,
                                                             core::translate::Script::Latin};
    panel.start(host);
    // Cancelled straight after the start, before any poll could take in a result.
    panel.job()->cancel();
    settle(panel, host);
    EXPECT_FALSE(panel.result());
    EXPECT_FALSE(fs::exists(dir / "report.uz_cyrillic.docx"));
    // The count rises when a conversion starts, so the cancelled run is included.
    EXPECT_EQ(host.transliterations, 1);

    // The same panel can run again after a cancel, with its settings kept.
    panel.start(host);
    settle(panel, host);
    ASSERT_TRUE(panel.result());
    EXPECT_EQ(panel.result()->output, dir / "report.uz_cyrillic.docx");
    // A script conversion uses no translation engine, so it has no source and succeeds without the
    // service.
    EXPECT_EQ(panel.result()->source, std::nullopt);
    EXPECT_NE(document_xml(panel.result()->output).find("салом дунё"), std::string::npos);
}

TEST(DocTranslatePanelUi, FilterAndSectionBoxSelectOnlyTheShownSegmentsThenTheRunWritesTheCopy) {
    test_support::TempDir dir;
    CapitalsServer server;
    FakeHost host(dir, server.url());
    DocTranslatePanel panel(write_report(dir / "report.docx"), host);
    testing::UiHarness harness;
    bool open = true;
    // Draws one frame of the side panel. ui() returns whether the panel stays open, which the last
    // check reads after the close click.
    auto scene = [&](ui::Ui& ui) {
        ui::begin_panel(ui, "side", ImRect(ImVec2(0, 0), ImVec2(420, 820)), {IM_COL32(255, 255, 255, 255), 0, 0, 12});
        open = panel.ui(ui, host, false);
        ui::end_panel();
    };
    // Two kinds of settling alternate: the harness draws frames, while the free function polls the
    // jobs. The second drawing is needed for the probes to show what the polling brought in.
    harness.settle(scene);
    settle(panel, host);
    harness.settle(scene);
    EXPECT_EQ(harness.probes().find("doc-translate.count")->label, "4 of 4 selected");
    ASSERT_NE(harness.probes().find("doc-translate.group.0"), nullptr);
    // The number is the group's segment count: two of the four are in the body.
    EXPECT_EQ(harness.probes().find("doc-translate.group.0")->label, "Main text  (2)");
    EXPECT_TRUE(harness.probes().find("doc-translate.group.0")->selected);

    harness.click("doc-translate.none", scene);
    EXPECT_EQ(harness.probes().find("doc-translate.count")->label, "0 of 4 selected");
    // With nothing selected the run button is disabled.
    EXPECT_FALSE(harness.probes().find("doc-translate.run")->enabled);
    harness.click("doc-translate.filter", scene);
    // Typed in capitals, it still finds "salom dunyo", so the filter ignores case.
    harness.type("SALOM", scene);
    harness.frame(scene);
    // The group now counts only what the filter shows, and groups without a match are gone.
    EXPECT_EQ(harness.probes().find("doc-translate.group.0")->label, "Main text  (1)");
    EXPECT_EQ(harness.probes().find("doc-translate.group.1"), nullptr);
    // The box takes in only the shown segment; the hidden "qalin" must stay unselected.
    harness.click("doc-translate.group.0", scene);
    EXPECT_EQ(panel.selected(), (doc::Selection{doc::SegmentId{0}}));

    harness.click("doc-translate.run", scene);
    ASSERT_TRUE(panel.job());
    settle(panel, host);
    harness.frame(scene);
    ASSERT_NE(harness.probes().find("doc-translate.result"), nullptr);
    EXPECT_NE(harness.probes().find("doc-translate.result")->label.find("report.kaa.docx"), std::string::npos);
    EXPECT_EQ(harness.probes().find("doc-translate.report")->label, "Translated 1 \u00B7 simplified 0 \u00B7 skipped 0");
    const auto xml = document_xml(dir / "report.kaa.docx");
    EXPECT_NE(xml.find("SALOM DUNYO"), std::string::npos);
    // Still in small letters, as it was never sent.
    EXPECT_NE(xml.find("qalin"), std::string::npos);
    harness.click("doc-translate.close", scene);
    EXPECT_FALSE(open);
}

TEST(DocTranslatePanelTest, TranslatesADeckWithNotesKeepingItsFormatting) {
    test_support::TempDir dir;
    CapitalsServer server;
    FakeHost host(dir, server.url());
    DocTranslatePanel panel(write_deck(dir.path()), host);
    settle(panel, host);
    ASSERT_TRUE(panel.extraction()) << ::testing::PrintToString(host.reports);
    // Only sections with text form groups, so the deck's empty third slide is missing from this
    // list. The notes follow their own slide.
    std::vector<std::string> sections;
    for (const auto& group : panel.extraction()->groups)
        sections.push_back(section_label(english(), group.section));
    EXPECT_EQ(sections, (std::vector<std::string>{"Slide 1", "Notes 1", "Slide 2"}));
    panel.start(host);
    settle(panel, host);
    ASSERT_TRUE(panel.result()) << ::testing::PrintToString(host.reports);
    EXPECT_EQ(panel.result()->output, dir / "deck.kaa.pptx");
    const auto xml = deck_xml(dir / "deck.kaa.pptx");
    // The last string is the bold attribute that write_deck set, which must outlive the
    // translation.
    for (const char* text : {"SALOM DUNYO", "ESLATMA MATNI", "IKKINCHI SLAYD", "b=\"1\""})
        EXPECT_NE(xml.find(text), std::string::npos) << text;
    panel.start(host);
    settle(panel, host);
    ASSERT_TRUE(panel.result());
    EXPECT_EQ(panel.result()->output, dir / "deck.kaa (2).pptx");
}

TEST(DocTranslatePanelTest, ALegacyDeckGoesThroughLibreOfficeFirst) {
    test_support::TempDir dir;
    CapitalsServer server;
    FakeHost host(dir, server.url());
    // Clears the unusable path that the fake host sets; this test needs a working LibreOffice.
    host.m_kit.settings.tools.soffice_path.reset();
    // The old-format deck goes to its own folder, which shows below where the output is placed.
    const auto ppt = test_support::soffice_convert(dir.path(), write_deck(dir.path()), "ppt:MS PowerPoint 97", "ppt",
                                                   dir / "legacy");
    ASSERT_TRUE(ppt);
    DocTranslatePanel panel(*ppt, host);
    settle(panel, host);
    ASSERT_TRUE(panel.prepared()) << ::testing::PrintToString(host.reports);
    EXPECT_EQ(panel.prepared()->extension(), ".pptx");
    // The converted copy is kept in the program's data folder, not beside the user's file.
    EXPECT_TRUE(panel.prepared()->string().starts_with((dir / "data" / "imported").string()));
    panel.start(host);
    settle(panel, host);
    ASSERT_TRUE(panel.result()) << ::testing::PrintToString(host.reports);
    // The output still goes beside the original deck and takes its name, though the text was read
    // from the imported copy.
    EXPECT_EQ(panel.result()->output, dir / "legacy" / "deck.kaa.pptx");
    EXPECT_NE(deck_xml(panel.result()->output).find("SALOM DUNYO"), std::string::npos);
}

// The full-page form in a 900-point page, over the capitals service.
class DocTranslatePageUi : public ::testing::Test {
protected:
    std::string label(std::string_view id) const {
        const auto* probe = harness.probes().find(id);
        return probe ? probe->label : std::string("<none>");
    }

    test_support::TempDir dir;
    CapitalsServer server;
    // Declared after dir and server because its initializer uses both.
    FakeHost host{dir, server.url()};
    testing::UiHarness harness;
    // Optional so that a test can swap in a panel for another file. It must be filled before the
    // scene is drawn, since the scene dereferences it.
    std::optional<DocTranslatePanel> panel;
    PageAction action = PageAction::None;
    // Looks the panel up on each call, so the same scene serves every panel placed there. action
    // is overwritten in each frame.
    std::function<void(ui::Ui&)> scene = [this](ui::Ui& ui) {
        ui::begin_panel(ui, "page", ImRect(ImVec2(0, 0), ImVec2(900, 820)), {IM_COL32(255, 255, 255, 255), 0, 0, 24});
        action = panel->page_ui(ui, host);
        ui::end_panel();
    };
};

TEST_F(DocTranslatePageUi, TheCardNamesTheFileAndItsFormatAndItsButtonsWaitForARun) {

    // A legacy workbook: its icon and kind without a part count, and the note on LibreOffice.
    test_support::write_file(dir / "report.xls", "legacy bytes");
    panel.emplace(dir / "report.xls", host);
    // Drawn before the jobs are polled, so the card has to show the name and format without
    // waiting for the extraction.
    harness.settle(scene);
    EXPECT_EQ(label("doc-translate.format-icon"), "\uEB22");
    EXPECT_EQ(label("doc-translate.file"), "report.xls");
    EXPECT_EQ(label("doc-translate.kind"), "Excel workbook");
    EXPECT_NE(label("doc-translate.legacy"), "<none>");
    // Lets the preparing job end before the next emplace destroys this panel.
    settle(*panel, host);

    // A file of no known format shows its name only.
    panel.emplace(dir / "notes.txt", host);
    harness.settle(scene);
    EXPECT_EQ(label("doc-translate.file"), "notes.txt");
    EXPECT_EQ(label("doc-translate.format-icon"), "<none>");
    EXPECT_EQ(label("doc-translate.kind"), "<none>");
    EXPECT_EQ(label("doc-translate.legacy"), "<none>");
    settle(*panel, host);

    panel.emplace(write_deck(dir.path()), host);
    settle(*panel, host);
    harness.settle(scene);
    EXPECT_EQ(label("doc-translate.format-icon"), "\uEB20");
    // The third slide is the blank deck's empty title slide.
    EXPECT_EQ(label("doc-translate.kind"), "PowerPoint presentation \u00B7 3 slides");
    EXPECT_EQ(label("doc-translate.legacy"), "<none>");
    EXPECT_EQ(label("doc-translate.count"), "3 of 3 selected") << "the body follows the card";
    harness.click("doc-translate.another", scene);
    EXPECT_EQ(action, PageAction::Another);
    // An action lasts for one frame only; the next frame resets it.
    harness.frame(scene);
    EXPECT_EQ(action, PageAction::None);

    // Held so that the run is surely unfinished while the buttons are examined.
    server.hold();
    harness.click("doc-translate.run", scene);
    ASSERT_TRUE(panel->job());
    harness.frame(scene);
    EXPECT_FALSE(harness.probes().find("doc-translate.card-close")->enabled);
    EXPECT_FALSE(harness.probes().find("doc-translate.another")->enabled);
    // A click on the disabled button must do nothing.
    harness.click("doc-translate.card-close", scene);
    EXPECT_EQ(action, PageAction::None);
    // Without the release the run could not end, and settle would use up its whole wait.
    server.release();
    settle(*panel, host);
    harness.frame(scene);
    ASSERT_TRUE(panel->result()) << ::testing::PrintToString(host.reports);
    harness.click("doc-translate.card-close", scene);
    EXPECT_EQ(action, PageAction::Close);
}

// The card counts the document's slides or sheets, and otherwise the parts a
// run goes through; a run counts the units it translates, a slide with its
// notes being one. Caught: a word-processing card read "0 parts".
TEST_F(DocTranslatePageUi, TheCardAndTheRunCountPartsAlike) {
    // write_deck uses fixed file names, so each deck needs a folder of its own.
    const auto folder = [&](const char* name) {
        fs::create_directories(dir / name);
        return dir / name;
    };
    const auto two_slides = write_two_slide_deck(folder("two"));
    struct Case {
        fs::path file;
        std::string kind, progress;
    };
    // The files are written while this table is built. If the odp conversion fails, a file name
    // that does not exist takes its place, and that case then fails at its extraction check. The
    // deck with three slides shows the two counts apart: the card says 3, while the run says 2
    // because the empty slide has nothing to send.
    const Case cases[] = {
        // Main text, header 1 and the footnotes.
        {write_report(dir / "report.docx"), "Word document \u00B7 3 parts", "Translating part 1 of 3"},
        // The third slide is empty: a slide of the deck that a run has nothing to send of.
        {write_deck(folder("deck")), "PowerPoint presentation \u00B7 3 slides", "Translating slide 1 of 2"},
        {two_slides, "PowerPoint presentation \u00B7 2 slides", "Translating slide 1 of 2"},
        {write_book(folder("book")), "Excel workbook \u00B7 2 sheets", "Translating sheet 1 of 2"},
        // LibreOffice's copy of the two-slide deck: its notes page still goes with its slide.
        {test_support::soffice_convert(dir.path(), two_slides, "odp", "odp", dir / "odp").value_or("missing.odp"),
         "OpenDocument file \u00B7 2 parts", "Translating part 1 of 2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file.string());
        panel.emplace(c.file, host);
        settle(*panel, host);
        harness.settle(scene);
        ASSERT_TRUE(panel->extraction()) << ::testing::PrintToString(host.reports);
        EXPECT_EQ(label("doc-translate.kind"), c.kind);
        server.hold();
        harness.click("doc-translate.run", scene);
        ASSERT_TRUE(panel->job());
        // Waits up to about 15 seconds for the first request to reach the held service. From then
        // on the run stands at its first unit, so the text read below cannot have moved on.
        for (int i = 0; i < 3000 && server.waiting == 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        harness.frame(scene);
        EXPECT_EQ(label("doc-translate.job.text"), c.progress);
        // Must come before settle, as the held run cannot finish. The next case holds the server
        // again.
        server.release();
        settle(*panel, host);
        ASSERT_TRUE(panel->result()) << ::testing::PrintToString(host.reports);
    }
}

// The card names the engine the run's chain says served it; a script
// conversion has no engine and no chip.
TEST(DocTranslatePanelUi, TheResultCardNamesTheEngineThatServedTheRun) {
    CapitalsServer server;
    auto settings = testing::test_settings();
    settings.translate.base_url = server.url();
    testing::TestCtx t(settings);
    // Uses the host built on an application context instead of the fake one, so the chip's source
    // comes from that host's own chain.
    CtxPanelHost host(t.ctx);
    DocTranslatePanel panel(write_report(t.dir / "report.docx"), host);
    testing::UiHarness harness;
    auto scene = [&](ui::Ui& ui) {
        ui::begin_panel(ui, "side", ImRect(ImVec2(0, 0), ImVec2(420, 820)), {IM_COL32(255, 255, 255, 255), 0, 0, 12});
        panel.ui(ui, host, false);
        ui::end_panel();
    };
    harness.settle(scene);
    settle(panel, host);
    harness.settle(scene);
    harness.click("doc-translate.run", scene);
    ASSERT_TRUE(panel.job());
    settle(panel, host);
    harness.frame(scene);
    // Errors reach the user as toasts here, so the last toast explains a failed run.
    ASSERT_TRUE(panel.result()) << (t.ctx.toasts.list().empty() ? "" : t.ctx.toasts.list().back().text);
    EXPECT_EQ(server.requests, 4) << "one request a segment, all to the loopback service";
    ASSERT_NE(harness.probes().find("doc-translate.source-chip"), nullptr);
    // The label is an icon, two spaces and the translated word for online.
    EXPECT_EQ(harness.probes().find("doc-translate.source-chip")->label,
              "\uE1AA  " + std::string(t.ctx.i18n.t("hybrid.online")));

    harness.click("doc-translate.mode-menu", scene);
    // Picking a direction in the menu sets the panel's transliteration, which turns the next run
    // into a script conversion.
    harness.click("doc-translate.direction.0", scene);
    ASSERT_TRUE(panel.transliteration);
    harness.click("doc-translate.run", scene);
    EXPECT_EQ(harness.probes().find("doc-translate.source-chip"), nullptr) << "the last result went with its start";
    settle(panel, host);
    harness.frame(scene);
    ASSERT_TRUE(panel.result());
    // The result card is back, but without a chip, since no engine served this run.
    EXPECT_NE(harness.probes().find("doc-translate.result"), nullptr);
    EXPECT_EQ(harness.probes().find("doc-translate.source-chip"), nullptr);
}

// The side panel at its least width cut "None" off at its edge.
TEST(DocTranslatePanelUi, TheSelectionRowWrapsInANarrowPanel) {
    test_support::TempDir dir;
    // No run is started, so the address is never needed.
    FakeHost host(dir, "http://127.0.0.1:9");
    DocTranslatePanel panel(write_report(dir / "report.docx"), host);
    settle(panel, host);
    ASSERT_TRUE(panel.extraction());
    for (const float width : {250.0f, 420.0f}) {
        SCOPED_TRACE(width);
        // A new harness for each width, so no layout carries over from the one before.
        testing::UiHarness harness;
        auto scene = [&](ui::Ui& ui) {
            ui::begin_panel(ui, "side", ImRect(ImVec2(0, 0), ImVec2(width, 820)),
                            {IM_COL32(255, 255, 255, 255), 0, 0, 12});
            panel.ui(ui, host, false);
            ui::end_panel();
        };
        harness.settle(scene);
        // These refer to the probes of the last frame drawn, so no frame may be drawn while they
        // are in use.
        const auto& filter = harness.probes().find("doc-translate.filter")->rect;
        const auto& none = harness.probes().find("doc-translate.none")->rect;
        // The right edge must stay inside the 12 points of padding: at a width of 250 it may reach
        // 238.
        for (const char* id : {"doc-translate.filter", "doc-translate.all", "doc-translate.none"})
            EXPECT_LE(harness.probes().find(id)->rect.x1, width - 12) << id;
        // "None" is on a new row when its top lies below the filter's bottom, with one point of
        // tolerance. Comparing for equality checks both ways: it must wrap at 250 and must not at
        // 420.
        EXPECT_EQ(none.y0 > filter.y1 - 1, width < 400) << "None wraps only where the row has no room";
    }
}

TEST(SourceChip, NamesTheEngineAndTheOfflineModel) {
    using core::hybrid::Offline;
    using core::hybrid::Online;
    EXPECT_EQ(widgets::source_text(english(), Online{}), "Online");
    EXPECT_EQ(widgets::source_text(english(), Offline{}), "Offline");
    // The model name follows a middle dot, and is left out together with the dot when there is
    // none.
    EXPECT_EQ(widgets::source_text(english(), Offline{"uz-kaa 2"}), "Offline \u00B7 uz-kaa 2");
}

TEST(DocTranslatePrepare, LegacyFileWithoutLibreOfficeIsAMissingToolAndOtherFilesAreRefused) {
    test_support::TempDir dir;
    test_support::write_file(dir / "old.doc", "legacy bytes");
    // Calls prepare directly with no LibreOffice path, so it must fail before the file's
    // meaningless content matters.
    const auto missing = prepare(dir / "old.doc", std::nullopt, dir / "imported", core::JobContext::silent());
    ASSERT_FALSE(missing);
    // Checked before the next line dereferences it, as an error of another kind gives null.
    ASSERT_NE(missing.error().as_tool_missing(), nullptr);
    EXPECT_EQ(missing.error().as_tool_missing()->tool, "LibreOffice");
    test_support::write_file(dir / "notes.txt", "text");
    // LibreOffice is missing here too, but the format is what the error must name: installing a
    // tool would not help with a .txt file.
    const auto text = prepare(dir / "notes.txt", std::nullopt, dir / "imported", core::JobContext::silent());
    ASSERT_FALSE(text);
    EXPECT_NE(text.error().text().find("unsupported document format"), std::string::npos) << text.error().text();
}

} // namespace
} // namespace app::doc_translate
