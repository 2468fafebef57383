/*
 * Drives an EditorScreen without a window through opening, saving, exporting, printing and
 * reopening, and checks both the screen's state and the files left on disk. Most tests write a
 * file into the temporary folder of a TestCtx, open it, let settle finish the background work,
 * edit, start an action and settle again before they look. Where the order of events matters, a
 * Gate put in job_gate holds a job back while the test changes something under it. Questions to
 * the user appear as screen.prompt() and are answered with screen.answer(), while file pickers are
 * played by FakeDialogs from queued answers.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <sstream>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>

#include <unistd.h>

#include "app/screens/editor/editor_screen.hpp"
#include "core/document/io.hpp"
#include "core/text/encode.hpp"
#include "tests/app/screens/editor/editor_test_support.hpp"
#include "tests/app/support/fake_plain_body.hpp"
#include "tests/app/support/test_ctx.hpp"
#include "tests/app/support/ui_harness.hpp"

namespace app::screens::editor {
namespace {

namespace doc = core::document;
namespace rich = app::editor::rich;
using testing::FakePlainBody;
using testing::TestCtx;

// The body must hold a rich document, or std::get throws. The reference points into an object the
// screen owns, so fetch it again after anything that may replace the body, such as opening another
// file.
rich::RichEditor& rich_of(EditorScreen& screen) { return *std::get<RichBody>(screen.body()); }

// Inserts at the very start of the first block, so later text lands in front of earlier text: "one
// " and then "two " typed into "alpha" give "two one alpha".
void type_into(rich::RichEditor& editor, std::string text) {
    editor.set_caret(app::editor::story::Body{0}, {0, 0});
    editor.apply(rich::command::InsertText{std::move(text)});
}

TEST(SaveFormats, ExtensionsAndTheRichTargets) {
    // Mixed case shows that the lookup ignores case, and "rtfd" that a known extension as a mere
    // prefix is not enough. An empty extension has no format.
    const std::pair<std::string_view, std::optional<SaveFormat>> cases[] = {
        {"docx", SaveFormat::document(DocFormat::Docx)}, {"ODT", SaveFormat::document(DocFormat::Odt)},
        {"rtf", SaveFormat::document(DocFormat::Rtf)},   {"HTM", SaveFormat::document(DocFormat::Html)},
        {"html", SaveFormat::document(DocFormat::Html)}, {"MARKDOWN", SaveFormat::document(DocFormat::Markdown)},
        {"md", SaveFormat::document(DocFormat::Markdown)}, {"txt", SaveFormat::document(DocFormat::Text)},
        {"pdf", SaveFormat::pdf()},                        {"Doc", SaveFormat::doc()},
        {"rtfd", std::nullopt},                            {"xml", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [extension, format] : cases)
        EXPECT_EQ(SaveFormat::from_extension(extension), format) << extension;
    // The flag adds DOC after PDF and moves nothing else: six document formats at 0 to 5, PDF at
    // 6, DOC at 7.
    EXPECT_EQ(rich_targets(false).back(), SaveFormat::pdf());
    const auto with = rich_targets(true);
    ASSERT_EQ(with.size(), 8u);
    EXPECT_EQ(with[6], SaveFormat::pdf());
    EXPECT_EQ(with[7], SaveFormat::doc());
    EXPECT_EQ(with.front(), SaveFormat::document(DocFormat::Docx));
    // Both "md" and "markdown" are read as Markdown, but one extension has to be picked for
    // writing.
    EXPECT_EQ(SaveFormat::document(DocFormat::Markdown).extension(), "md");
}

// Two documents A and B; a job of A is held until B is open.
class StaleJobs : public ::testing::TestWithParam<std::string> {};

// Starts a job on A, switches to B while that job is held, then lets it finish. Its result must
// not touch B's path, target, text or clean state, though work already under way for A still
// reaches the disk or the printer.
TEST_P(StaleJobs, AResultOfTheDocumentBeforeLeavesTheOpenOneAlone) {
    TestCtx t;
    auto& ctx = t.ctx;
    const fs::path a = t.dir.path() / "a.docx", b = t.dir.path() / "b.docx";
    write_docx(a, "alpha");
    write_docx(b, "bravo");
    // A recording print service, so a finished print reaches no printer.
    const fs::path bin = t.dir.path() / "bin", printed = t.dir.path() / "printed.txt";
    fs::create_directories(bin);
    write_file(bin / "lp", "#!/bin/sh\necho \"$1\" >> '" + printed.string() + "'\n");
    fs::permissions(bin / "lp", fs::perms::owner_all);
    // The folder with the recording lp comes first, so it is found before one the system may have.
    PathScope path(bin.string() + ":/usr/bin:/bin");

    EditorScreen screen;
    screen.open(a, ctx);
    settle(screen, ctx);
    type_into(rich_of(screen), "edited ");
    Gate gate;
    screen.job_gate = gate.hold();
    // Any parameter other than "save" and "print" falls through to transliteration, so a new value
    // in the suite needs a branch of its own here.
    if (GetParam() == "save")
        screen.save(ctx, no_dialogs());
    else if (GetParam() == "print")
        screen.print(ctx);
    else
        screen.transliterate({core::translate::ScriptLanguage::Uzbek, core::translate::Script::Latin}, ctx);
    // The job just started keeps its gate; clearing the hook lets the later open of B run freely.
    screen.job_gate = {};
    // Proves that A's job is still in flight. Had it finished already, the rest would pass without
    // testing anything.
    ASSERT_TRUE(screen.busy());

    // The path is already in the request, so no file dialog is needed. The typed "edited " makes
    // the screen ask before it leaves A.
    screen.request(OpenRequest{b}, ctx, nullptr);
    ASSERT_TRUE(screen.prompt().has_value());
    screen.answer(Answer::Discard, ctx, no_dialogs());
    // A and B both have a rich body, so the body type alone cannot tell when B has arrived. A
    // stamp different from this one does.
    const auto b_stamp = screen.stamp();
    // B's own open job is not held.
    while (!std::holds_alternative<RichBody>(screen.body()) || screen.stamp() == b_stamp) {
        screen.poll_jobs(ctx);
        // An open that failed leaves no job and no rich body; the break below ends the wait then,
        // and the assertion after the loop reports it.
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        if (!screen.busy() && !std::holds_alternative<RichBody>(screen.body()))
            break;
    }
    ASSERT_TRUE(std::holds_alternative<RichBody>(screen.body()));
    ASSERT_EQ(screen.path(), b);
    // Only now may A's job deliver, with B already on the screen.
    gate.open();
    settle(screen, ctx);

    EXPECT_EQ(screen.path(), b);
    ASSERT_TRUE(screen.target().has_value());
    // A late save result that set the target would send B's next save into A's file.
    EXPECT_EQ(screen.target()->first, b);
    EXPECT_EQ(rich_of(screen).plain_text(), "bravo");
    EXPECT_FALSE(rich_of(screen).is_dirty());
    EXPECT_FALSE(screen.has_unsaved_changes());
    EXPECT_EQ(docx_text(b), "bravo");
    // Discard does not call back a save that has begun: A gets the text it had when the save was
    // requested. The other two jobs never write to A.
    EXPECT_EQ(docx_text(a), GetParam() == "save" ? "edited alpha" : "alpha");
    if (GetParam() == "print") {
        // Printed all the same: A's PDF, under a name of its own.
        const std::string recorded = read_text(printed);
        EXPECT_NE(recorded.find("/print/a"), std::string::npos) << recorded;
    }
    t.watch.wait_idle(std::chrono::seconds(30));
}

INSTANTIATE_TEST_SUITE_P(Jobs, StaleJobs, ::testing::Values("save", "transliterate", "print"));

// A save writes the text as it was when save was called, and its completion may mark only that
// text as saved. "two " is typed while the job is held, so the first file reads "one alpha" and
// the document must stay dirty.
TEST(EditorSave, AnEditTypedDuringASaveStaysUnsavedAndGoesInTheNextSave) {
    TestCtx t;
    auto& ctx = t.ctx;
    const fs::path a = t.dir.path() / "a.docx";
    write_docx(a, "alpha");
    EditorScreen screen;
    screen.open(a, ctx);
    settle(screen, ctx);
    type_into(rich_of(screen), "one ");
    Gate gate;
    screen.job_gate = gate.hold();
    screen.save(ctx, no_dialogs());
    screen.job_gate = {};
    type_into(rich_of(screen), "two ");
    gate.open();
    settle(screen, ctx);
    EXPECT_EQ(docx_text(a), "one alpha");
    EXPECT_TRUE(screen.has_unsaved_changes());
    screen.save(ctx, no_dialogs());
    settle(screen, ctx);
    EXPECT_EQ(docx_text(a), "two one alpha");
    EXPECT_FALSE(screen.has_unsaved_changes());
}

// Save normally answers the prompt and lets the waiting request go on. A PDF does not count as
// saving the document, so going on to B would lose the text; the request is dropped instead.
TEST(EditorSave, AnExportAnsweringTheUnsavedPromptKeepsTheDocumentOpen) {
    TestCtx t;
    auto& ctx = t.ctx;
    const fs::path b = t.dir.path() / "b.docx";
    write_docx(b, "bravo");
    EditorScreen screen;
    doc::Document document;
    document.blocks.push_back(doc::Paragraph::plain("untitled text"));
    // Setting the body directly gives a document without a path, so answering Save has to ask the
    // dialog for a file.
    screen.body() = std::make_unique<rich::RichEditor>(std::move(document), 1);
    type_into(rich_of(screen), "more ");
    screen.request(OpenRequest{b}, ctx, nullptr);
    ASSERT_TRUE(std::holds_alternative<UnsavedPrompt>(*screen.prompt()));
    testing::FakeDialogs dialogs;
    dialogs.answers.push_back({t.dir.path() / "copy.pdf"});
    screen.answer(Answer::Save, ctx, dialogs);
    settle(screen, ctx);
    EXPECT_TRUE(fs::exists(t.dir.path() / "copy.pdf"));
    EXPECT_TRUE(std::holds_alternative<RichBody>(screen.body()));
    EXPECT_EQ(rich_of(screen).plain_text(), "more untitled text");
    EXPECT_EQ(screen.path(), std::nullopt) << "B was not opened";
    EXPECT_EQ(screen.pending(), std::nullopt);
}

TEST(EditorSave, PlainTextWithCharactersTheEncodingLacksAsksAndSavesUtf8) {
    TestCtx t;
    auto& ctx = t.ctx;
    const fs::path file = t.dir.path() / "notes.txt";
    // Windows-1251 Cyrillic, then three characters outside that code page.
    const core::text::FileEncoding cp1251{core::text::Encoding::windows_1251(), core::text::LineEnding::CrLf, false};
    // One byte for each letter and two for the line end, 16 bytes in all, with no mark of the
    // encoding in the file; the screen has to recognise it.
    const auto original = core::text::encode("Салом дунё\nяхши", cp1251);
    write_file(file, std::string_view(reinterpret_cast<const char*>(original.data()), original.size()));
    EditorScreen screen(FakePlainBody::maker());
    screen.open(file, ctx);
    settle(screen, ctx);
    auto* plain = dynamic_cast<FakePlainBody*>(std::get<PlainBodyPtr>(screen.body()).get());
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->file_encoding().encoding, core::text::Encoding::windows_1251());
    // The euro sign and the space exist in Windows-1251, the other three characters do not, hence
    // a count of 3 and not 4.
    plain->type(" ʻ€ĞŞ");
    screen.save(ctx, no_dialogs());
    ASSERT_TRUE(screen.prompt().has_value());
    const auto* unmappable = std::get_if<UnmappablePrompt>(&*screen.prompt());
    ASSERT_NE(unmappable, nullptr);
    EXPECT_EQ(unmappable->count, 3u);
    EXPECT_EQ(read_text(file).size(), original.size()) << "nothing is written before the answer";
    screen.answer(Answer::Proceed, ctx, no_dialogs());
    settle(screen, ctx);
    // Only the encoding changes with the answer. The line end stays CRLF, and the body takes over
    // UTF-8 so that the next save does not ask again.
    EXPECT_EQ(read_text(file), "Салом дунё\r\nяхши ʻ€ĞŞ");
    EXPECT_EQ(plain->file_encoding().encoding, core::text::Encoding::utf8());
    EXPECT_FALSE(screen.has_unsaved_changes());
}

TEST(EditorSave, ALossyFormatAsksFirst) {
    TestCtx t;
    auto& ctx = t.ctx;
    doc::Document document;
    auto paragraph = doc::Paragraph::plain("kept");
    // Tab stops, which an ODT written from the model does not have.
    paragraph.native = doc::Native{R"(<w:p><w:pPr><w:tabs><w:tab w:val="left" w:pos="720"/></w:tabs></w:pPr></w:p>)", "kept",
                                   DocFormat::Docx};
    document.blocks.push_back(std::move(paragraph));
    // Guards the setup: if the model did not report a loss for ODT, no prompt could be expected
    // below.
    ASSERT_TRUE(document.is_lossy_as(DocFormat::Odt));
    EditorScreen screen;
    screen.body() = std::make_unique<rich::RichEditor>(std::move(document), 1);
    const fs::path odt = t.dir.path() / "out.odt";
    screen.save_to(odt, SaveFormat::document(DocFormat::Odt), false, ctx);
    ASSERT_TRUE(screen.prompt().has_value());
    EXPECT_TRUE(std::holds_alternative<LossyPrompt>(*screen.prompt()));
    EXPECT_FALSE(fs::exists(odt));
    // Cancel drops the save altogether, so the same call is made again to get a new prompt to
    // accept.
    screen.answer(Answer::Cancel, ctx, no_dialogs());
    EXPECT_FALSE(fs::exists(odt));
    screen.save_to(odt, SaveFormat::document(DocFormat::Odt), false, ctx);
    screen.answer(Answer::Proceed, ctx, no_dialogs());
    settle(screen, ctx);
    EXPECT_TRUE(fs::exists(odt));
    // PDF is an export and never asks.
    screen.save_to(t.dir.path() / "out.pdf", SaveFormat::pdf(), false, ctx);
    EXPECT_FALSE(screen.prompt().has_value());
    settle(screen, ctx);
}

// What only writing finds, the characters XML cannot hold, is told after the
// save as `doc convert` warns of it.
TEST(EditorSave, CharactersTheFormatCannotHoldAreToldAfterTheSave) {
    TestCtx t;
    auto& ctx = t.ctx;
    doc::Document document;
    // The space after the escape matters: a hex escape runs on through every hex digit, so an "e"
    // right behind it would become part of the character.
    document.blocks.push_back(doc::Paragraph::plain("bell\x07 here"));
    EditorScreen screen;
    screen.body() = std::make_unique<rich::RichEditor>(std::move(document), 1);
    const fs::path odt = t.dir.path() / "out.odt";
    screen.save_to(odt, SaveFormat::document(DocFormat::Odt), false, ctx);
    // Unlike the tab stops in the test before, this loss is not known before writing, so the save
    // starts without a question.
    ASSERT_FALSE(screen.prompt().has_value());
    settle(screen, ctx);
    ASSERT_TRUE(fs::exists(odt));
    ASSERT_FALSE(ctx.toasts.list().empty());
    EXPECT_EQ(ctx.toasts.list().back().text, ctx.i18n.tf("editor.lossy_list", {{"kinds", std::string(ctx.t("loss.left_out_characters"))}}));
}

// Returns what the command wrote to standard output. The exit status is ignored and a failed popen
// gives an empty string, so a missing tool shows up as text that is not found.
std::string run(const std::string& command) {
    std::string out;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[4096];
        while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe))
            out.append(buffer, n);
        ::pclose(pipe);
    }
    return out;
}

// The first extension of each filter in the dialog shown last. At least one dialog must have been
// shown, since back() on an empty list is undefined.
std::vector<std::string> filter_names(const testing::FakeDialogs& dialogs) {
    std::vector<std::string> out;
    for (const auto& filter : dialogs.shown.back().filters)
        out.push_back(filter.extensions.front());
    return out;
}

// Saving as DOC makes that file the document's target and clears the unsaved state; exporting to
// PDF does neither. The two halves share one screen to show the difference.
TEST(EditorSave, DocThroughLibreOfficeAndPdfAsAnExport) {
    TestCtx t;
    auto& ctx = t.ctx;
    const fs::path a = t.dir.path() / "a.docx";
    write_docx(a, "Hisobot matni");
    EditorScreen screen;
    screen.open(a, ctx);
    settle(screen, ctx);
    type_into(rich_of(screen), "Yangi ");

    // A temporary folder of the test's own, to see that the conversion leaves nothing there.
    const fs::path temporary = t.dir.path() / "tmp";
    fs::create_directories(temporary);
    // Copied into a string before setenv replaces the value. Unset and empty both become "" here,
    // and both are restored as unset.
    const std::string old_tmpdir = std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "";
    setenv("TMPDIR", temporary.c_str(), 1);
    testing::FakeDialogs dialogs;
    dialogs.answers.push_back({t.dir.path() / "old.doc"});
    screen.save_as(ctx, dialogs);
    EXPECT_EQ(filter_names(dialogs), (std::vector<std::string>{"docx", "odt", "rtf", "html", "txt", "md", "pdf", "doc"}));
    // The proposed name is that of the open file, with its present extension.
    EXPECT_EQ(dialogs.shown.back().proposed_name, "a.docx");
    settle(screen, ctx);
    const fs::path doc = t.dir.path() / "old.doc";
    // The signature that file reports for the binary DOC container; a DOCX merely renamed to .doc
    // would be a zip archive and fail here.
    EXPECT_NE(run("file -b '" + doc.string() + "'").find("Composite Document File V2"), std::string::npos);
    // LibreOffice reads it back.
    run("cd '" + t.dir.path().string() + "' && soffice -env:UserInstallation=file://" + t.dir.path().string() +
        "/lo --headless --convert-to 'txt:Text (encoded):UTF8' old.doc >/dev/null 2>&1");
    EXPECT_NE(read_text(t.dir.path() / "old.txt").find("Yangi Hisobot matni"), std::string::npos);
    EXPECT_EQ(screen.target()->second, SaveFormat::doc());
    EXPECT_FALSE(screen.has_unsaved_changes());
    if (old_tmpdir.empty())
        unsetenv("TMPDIR");
    else
        setenv("TMPDIR", old_tmpdir.c_str(), 1);
    // Checked after the environment is put back, through the path kept in the test.
    EXPECT_TRUE(fs::is_empty(temporary)) << "a temporary folder of the conversion is left";

    type_into(rich_of(screen), "Eksport ");
    screen.save_to(t.dir.path() / "copy.pdf", SaveFormat::pdf(), false, ctx);
    settle(screen, ctx);
    // The "-" sends the text to standard output, where run collects it. "Eksport " was typed in
    // front of "Yangi ", so the words come in this order.
    EXPECT_NE(run("pdftotext '" + (t.dir.path() / "copy.pdf").string() + "' -").find("Eksport Yangi Hisobot"),
              std::string::npos);
    EXPECT_TRUE(screen.has_unsaved_changes()) << "an export leaves the document unsaved";
    EXPECT_EQ(screen.target()->first, doc);

    // Without LibreOffice the dialog offers no DOC.
    {
        // With an empty PATH soffice cannot be found, so the list of formats ends at PDF.
        PathScope path("");
        EditorScreen without;
        without.open(a, ctx);
        settle(without, ctx);
        // No answer is queued, so the dialog counts as dismissed, yet the filters it was shown
        // with are still recorded.
        testing::FakeDialogs cancelled;
        without.save_as(ctx, cancelled);
        EXPECT_EQ(filter_names(cancelled).back(), "pdf");
    }
}

// Two documents with the same file name are printed from separate screens. Their PDFs must not
// share a name, or the second would overwrite the first before the spooler has read it.
TEST(EditorPrint, EachPrintIsItsOwnPdfHandedToThePrintService) {
    TestCtx t;
    auto& ctx = t.ctx;
    const fs::path bin = t.dir.path() / "bin", printed = t.dir.path() / "printed.txt";
    fs::create_directories(bin);
    // Records the file and keeps a copy, as a spooler reads it after lp returned.
    write_file(bin / "lp", "#!/bin/sh\necho \"$1\" >> '" + printed.string() + "'\n");
    fs::permissions(bin / "lp", fs::perms::owner_all);
    PathScope path(bin.string() + ":/usr/bin:/bin");
    fs::create_directories(t.dir.path() / "one");
    fs::create_directories(t.dir.path() / "two");
    write_docx(t.dir.path() / "one" / "report.docx", "Birinchi hisobot");
    write_docx(t.dir.path() / "two" / "report.docx", "Ikkinchi hisobot");
    for (const char* folder : {"one", "two"}) {
        EditorScreen screen;
        screen.open(t.dir.path() / folder / "report.docx", ctx);
        settle(screen, ctx);
        screen.print(ctx);
        screen.print(ctx); // ignored while the first runs
        settle(screen, ctx);
    }
    // settle covers the screen's own jobs, not the lp process, so the record is polled for up to
    // 30 seconds.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    const auto lines_printed = [&] {
        const std::string text = read_text(printed);
        return std::count(text.begin(), text.end(), '\n');
    };
    while (lines_printed() < 2 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // The launcher reaps lp on the shared runtime; let it, before the program ends.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    std::vector<std::string> files;
    std::istringstream lines(read_text(printed));
    for (std::string line; std::getline(lines, line);)
        files.push_back(line);
    // Four print calls but two lines: on each screen the second call came while the first was
    // running and was ignored.
    ASSERT_EQ(files.size(), 2u);
    EXPECT_NE(files[0], files[1]);
    // The script recorded only the path, so the PDF is read from where the screen wrote it, and
    // must outlive the screen that made it.
    EXPECT_NE(run("pdftotext '" + files[0] + "' -").find("Birinchi hisobot"), std::string::npos);
    EXPECT_NE(run("pdftotext '" + files[1] + "' -").find("Ikkinchi hisobot"), std::string::npos);
    for (const auto& file : files)
        EXPECT_EQ(fs::path(file).parent_path(), ctx.paths.cache / "print");
}

// A pick that comes to nothing must not bother the user about unsaved edits, so the file dialog
// comes first and the prompt second. Reopening has no such step and asks at once when there are
// edits.
TEST(EditorRequests, APickAsksOnlyOnceAFileWasChosenAndAReopenAsksWhenDirty) {
    TestCtx t;
    auto& ctx = t.ctx;
    const fs::path file = t.dir.path() / "notes.txt", other = t.dir.path() / "other.docx";
    const core::text::FileEncoding koi8{core::text::Encoding::koi8_r(), core::text::LineEnding::Lf, false};
    const auto bytes = core::text::encode("Привет", koi8);
    write_file(file, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    write_docx(other, "other");
    EditorScreen screen(FakePlainBody::maker());
    screen.open_files({file, other}, ctx); // the first only
    settle(screen, ctx);
    // This reference is used to the end of the test, which holds because reopening decodes again
    // into the same body instead of making a new one.
    auto& plain = dynamic_cast<FakePlainBody&>(*std::get<PlainBodyPtr>(screen.body()));
    EXPECT_EQ(plain.plain_text(), "Привет");
    plain.type("!");
    // A dismissed picker: no prompt, and the edits still count as unsaved.
    testing::FakeDialogs dialogs;
    // With no answer queued the dialog returns no file.
    screen.request(PickRequest{}, ctx, &dialogs);
    EXPECT_FALSE(screen.prompt().has_value());
    EXPECT_TRUE(screen.has_unsaved_changes());
    dialogs.answers.push_back({other});
    screen.request(PickRequest{}, ctx, &dialogs);
    ASSERT_TRUE(screen.prompt().has_value());
    const auto* unsaved = std::get_if<UnsavedPrompt>(&*screen.prompt());
    ASSERT_NE(unsaved, nullptr);
    // The prompt carries the chosen file as a plain open request, so a later answer can go on
    // without showing the picker again.
    EXPECT_EQ(std::get<OpenRequest>(unsaved->request).path, other);
    screen.answer(Answer::Cancel, ctx, dialogs);
    // Reopening with another encoding asks first, then drops the edits.
    screen.reopen_with(core::text::Encoding::windows_1251());
    ASSERT_TRUE(screen.prompt().has_value());
    EXPECT_TRUE(std::holds_alternative<ReopenPrompt>(*screen.prompt()));
    // The question alone changes nothing; the text is replaced only after the answer.
    EXPECT_EQ(plain.plain_text(), "Привет!");
    screen.answer(Answer::Discard, ctx, dialogs);
    EXPECT_EQ(plain.file_encoding().encoding, core::text::Encoding::windows_1251());
    // The bytes of the file are read again under the new encoding, not the text on the screen: the
    // KOI8-R bytes of "Привет" read as Windows-1251 give "рТЙЧЕФ", and the typed "!" is gone.
    EXPECT_EQ(plain.plain_text(), core::text::Encoding::windows_1251().decode(bytes));
    EXPECT_FALSE(screen.has_unsaved_changes());
    // Clean: at once.
    screen.reopen_with(core::text::Encoding::koi8_r());
    EXPECT_FALSE(screen.prompt().has_value());
    EXPECT_EQ(plain.plain_text(), "Привет");
}

// A folder the save cannot write into: read-only, or a tmpfs that is full.
class FailedWrites : public ::testing::TestWithParam<std::string> {};

// A failed save must leave the old file byte for byte, no temporary file beside it, an error toast
// and the document still unsaved. Both cases need something of the system, a small mount or a
// folder that refuses writes, and are skipped where that cannot be had.
TEST_P(FailedWrites, LeaveTheOriginalAndNoSibling) {
    TestCtx t;
    auto& ctx = t.ctx;
    const fs::path folder = t.dir.path() / "target";
    fs::create_directories(folder);
    const fs::path a = folder / "a.docx";
    bool mounted = false;
    if (GetParam() == "full") {
        // Mounted before the document is written, since a mount hides whatever the folder held
        // before.
        if (std::system(("mount -t tmpfs -o size=256k tmpfs '" + folder.string() + "' 2>/dev/null").c_str()) != 0)
            GTEST_SKIP() << "no tmpfs can be mounted here";
        mounted = true;
    }
    write_docx(a, "alpha");
    const std::string before = read_text(a);
    EditorScreen screen;
    screen.open(a, ctx);
    settle(screen, ctx);
    // Large enough that no save fits in what is left.
    type_into(rich_of(screen), std::string(300'000, 'x'));
    if (mounted) {
        std::ofstream filler(folder / "filler", std::ios::binary);
        const std::string block(4096, 'f');
        // Writes until the stream fails, which is when the 256 KB are used up.
        while (filler.write(block.data(), static_cast<std::streamsize>(block.size())))
            ;
    } else {
        // Without write permission on the folder no file can be created, renamed or removed in it,
        // even though a.docx itself may be writable.
        fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);
        // Root ignores the mode; a read-only bind mount holds it too.
        if (::access(folder.c_str(), W_OK) == 0) {
            const std::string quoted = "'" + folder.string() + "'";
            // The folder is bound onto itself first, because only a mount can be made read-only;
            // the remount then affects this folder and not the file system around it.
            if (std::system(("mount --bind " + quoted + " " + quoted + " 2>/dev/null && mount -o remount,ro,bind " +
                             quoted + " " + quoted + " 2>/dev/null").c_str()) != 0) {
                // Gives the write permission back before the skip leaves the test, so that the
                // temporary folder can be cleared.
                fs::permissions(folder, fs::perms::owner_all);
                GTEST_SKIP() << "the folder cannot be made read-only here";
            }
            mounted = true;
        }
    }
    // Two formats, both aimed at a.docx, so that writing a package and writing plain text are each
    // seen to fail without harm.
    for (const auto format : {SaveFormat::document(DocFormat::Docx), SaveFormat::document(DocFormat::Text)}) {
        screen.save_to(a, format, true, ctx);
        settle(screen, ctx);
        ASSERT_FALSE(ctx.toasts.list().empty());
        EXPECT_EQ(ctx.toasts.list().back().kind, context::ToastKind::Error);
    }
    // Listed before the unmount, as is the read of a.docx below: the contents of a tmpfs vanish
    // with it.
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    EXPECT_EQ(read_text(a), before);
    if (mounted) {
        EXPECT_EQ(std::system(("umount '" + folder.string() + "'").c_str()), 0);
    }
    fs::permissions(folder, fs::perms::owner_all);
    // A directory iterator has no fixed order, so the names are sorted before they are compared.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (GetParam() == "full" ? std::vector<std::string>{"a.docx", "filler"}
                                           : std::vector<std::string>{"a.docx"}));
    EXPECT_TRUE(screen.has_unsaved_changes());
}

INSTANTIATE_TEST_SUITE_P(Folders, FailedWrites, ::testing::Values("read_only", "full"));

} // namespace
} // namespace app::screens::editor
