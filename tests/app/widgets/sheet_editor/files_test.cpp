// Opening, saving, CSV, PDF export and printing of the sheet editor, with the
// real model, LibreOffice, the PDF exporter and pdftotext.
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "app/widgets/sheet_editor/sheet_editor.hpp"
#include "tests/app/support/test_ctx.hpp"
#include "tests/app/support/ui_harness.hpp"
#include "tests/support/office_convert.hpp"
#include "tests/support/shell.hpp"

namespace app::widgets::sheet_editor {
namespace {

using core::workbook::style::FormatChange;

CellRef at(std::string_view a1) { return *CellRef::parse(a1); }

// Binary, so line ends are compared as written. A file that cannot be opened reads as empty text,
// which lets a caller wait for one that is yet to appear.
std::string read_text(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Each test gets its own folder and a queue of answers for the file dialogs. Jobs run beside the
// test, and their results reach the editor only through poll, which settle calls.
class SheetFiles : public ::testing::Test {
protected:
    context::AppCtx& ctx() { return test.ctx; }
    fs::path path(std::string_view name) const { return test.dir / name; }
    SheetEditor budget() {
        auto editor = SheetEditor::from_template(Template::Budget, ctx());
        // EXPECT and not ASSERT, because ASSERT returns without a value and this function has to
        // return one.
        EXPECT_TRUE(editor.workbook);
        return editor;
    }
    bool has_error_toast() const {
        for (const auto& toast : test.ctx.toasts.list())
            if (toast.kind == context::ToastKind::Error)
                return true;
        return false;
    }
    // Polls until the editor's jobs are over, at most 60 s.
    void settle(SheetEditor& editor) {
        // The deadline keeps a job that never ends from hanging the test run. The assertion at the
        // end leaves only this helper, so the calling test still goes on after a failure.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        // Jobs of these four kinds are waited for; a shift job is not among them.
        const auto busy = [&] { return editor.load_job || editor.print_job || editor.export_job || editor.save_job; };
        while (busy() && std::chrono::steady_clock::now() < end) {
            editor.poll(ctx());
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        ASSERT_FALSE(busy());
    }

    testing::TestCtx test;
    testing::FakeDialogs dialogs;
};

TEST_F(SheetFiles, SaveAsWritesAWorkbookThatOpensAgain) {
    auto editor = budget();
    // A single answer for the whole test: later saves must reuse the path and open no dialog.
    dialogs.answers.push_back({path("budget.xlsx")});
    ASSERT_TRUE(editor.save(ctx(), dialogs));
    settle(editor);
    EXPECT_EQ(dialogs.shown.at(0).proposed_name, test.ctx.t("office_editor.untitled") + ".xlsx");
    EXPECT_EQ(editor.save_path, std::optional<fs::path>(path("budget.xlsx")));
    EXPECT_FALSE(editor.has_unsaved_changes());
    editor.selection = {at("B2"), at("B2")};
    // Left open on purpose: the save has to take the text in, as the reopened file shows with
    // 3000000 - 4000000 = -1000000.
    editor.begin_edit("4000000");
    ASSERT_TRUE(editor.save(ctx(), dialogs));
    // While a save runs a second one is turned away.
    EXPECT_FALSE(editor.save(ctx(), dialogs));
    settle(editor);
    EXPECT_EQ(dialogs.shown.size(), 1u);
    EXPECT_FALSE(editor.has_unsaved_changes());

    auto reopened = SheetEditor::open(path("budget.xlsx"), ctx());
    settle(reopened);
    ASSERT_TRUE(reopened.workbook);
    EXPECT_EQ(reopened.workbook->sheets[0].cell(at("D2"))->display(), "-1000000");
    EXPECT_EQ(reopened.save_path, std::optional<fs::path>(path("budget.xlsx")));
    EXPECT_EQ(reopened.source, std::optional<fs::path>(path("budget.xlsx")));
    // The open and save jobs hand over a workbook whose formulas follow the
    // edits after them, as a workbook read on the spot does.
    for (const int actual : {3500000, 2500000}) {
        // With 3500000 in C2 the difference is -500000. The sum is then -500000 + 500000 - 400000
        // = -400000, which equals the difference plus 100000.
        reopened.selection = {at("C2"), at("C2")};
        reopened.begin_edit(std::to_string(actual));
        reopened.commit(ctx());
        EXPECT_EQ(reopened.workbook->sheets[0].cell(at("D2"))->display(), std::to_string(actual - 4000000));
        EXPECT_EQ(reopened.workbook->sheets[0].cell(at("D5"))->display(), std::to_string(actual - 4000000 + 100000));
        ASSERT_TRUE(reopened.write(path("budget.xlsx"), false, ctx()));
        settle(reopened);
    }
    // Back to the default selection, A1, where the edit below is checked.
    reopened.selection = {};

    // An edit made while the save runs is not in the file, so it stays unsaved.
    ASSERT_TRUE(reopened.write(path("budget.xlsx"), false, ctx()));
    reopened.begin_edit("1");
    reopened.commit(ctx());
    settle(reopened);
    EXPECT_TRUE(reopened.has_unsaved_changes());
    EXPECT_EQ(reopened.workbook->sheets[0].cell(at("A1"))->input(), "1");
    // The file has the state at the moment the save began, without the later edit.
    EXPECT_NE(Workbook::open(path("budget.xlsx"))->sheets[0].cell(at("A1"))->input(), "1");
}

// What the window shows of the first sheet: each cell's input and format in
// the used area, and the format a new cell below it takes in each column.
std::vector<std::string> shown(const Workbook& book) {
    // One line of text per cell, so two workbooks can be compared as lists and a failure names the
    // cell.
    std::vector<std::string> out;
    const auto& sheet = book.sheets.at(0);
    const auto [rows, columns] = sheet.used_range();
    const auto format = [&](CellRef ref) {
        const auto& f = book.format_at(0, ref);
        return fmt::format("{}{}{}", f.bold ? "b" : "-", f.italic ? "i" : "-", f.number_format.value_or(""));
    };
    // One row and one column more than the used area, so that something left behind just past the
    // edge is seen.
    for (std::uint32_t r = 0; r < rows + 1; ++r)
        for (std::uint32_t c = 0; c < columns + 1; ++c)
            out.push_back(fmt::format("{} {} {}", CellRef{r, c}.a1(), book.input(0, {r, c}), format({r, c})));
    // Five rows below the data there are no cells, so the format read there is the column's own.
    for (std::uint32_t c = 0; c < columns + 1; ++c)
        out.push_back(fmt::format("{} {}", c, format({rows + 5, c})));
    return out;
}

// The label becomes part of the test's name, so it may hold only letters, digits and underscores.
struct SavedStep {
    const char* label;
    std::function<void(SheetEditor&, AppCtx&)> step;
};

void select(SheetEditor& editor, std::string_view from, std::string_view to) { editor.selection = {at(from), at(to)}; }

// Each entry must make exactly one undo step and a change that shown can see, for the test asserts
// both. C1048576 is the last row a sheet has, so that selection is a whole column. The paste of
// two by two at D3 also runs over the formulas in column E.
const SavedStep saved_steps[] = {
    {"typed", [](SheetEditor& e, AppCtx& ctx) { select(e, "A1", "A1"), e.begin_edit("55"), e.commit(ctx); }},
    {"bold_cell", [](SheetEditor& e, AppCtx& ctx) { select(e, "B2", "B2"), e.format({FormatChange::Bold{true}}, ctx); }},
    {"bold_column",
     [](SheetEditor& e, AppCtx& ctx) { select(e, "C1", "C1048576"), e.format({FormatChange::Bold{true}}, ctx); }},
    {"pasted", [](SheetEditor& e, AppCtx& ctx) { select(e, "D3", "D3"), e.paste("7\t8\n9\t10", ctx); }},
    {"row_deleted",
     [](SheetEditor& e, AppCtx& ctx) { select(e, "A2", "A2"), e.shift(Axis::Rows, ShiftOp::Delete, ctx); }},
    {"rows_inserted",
     [](SheetEditor& e, AppCtx& ctx) { select(e, "A3", "A4"), e.shift(Axis::Rows, ShiftOp::Insert, ctx); }},
    {"column_deleted",
     [](SheetEditor& e, AppCtx& ctx) { select(e, "C1", "C1"), e.shift(Axis::Columns, ShiftOp::Delete, ctx); }},
    // The formulas lose what they read: the file holds #REF!, the undo the formulas.
    {"column_the_formulas_read_deleted",
     [](SheetEditor& e, AppCtx& ctx) { select(e, "A1", "A1"), e.shift(Axis::Columns, ShiftOp::Delete, ctx); }},
    {"column_inserted",
     [](SheetEditor& e, AppCtx& ctx) { select(e, "B1", "B1"), e.shift(Axis::Columns, ShiftOp::Insert, ctx); }},
};

// Inherits the folder, the dialogs and settle, and adds one entry of the table for each test.
class SavedAfterUndo : public SheetFiles, public ::testing::WithParamInterface<SavedStep> {};

// A save after an undo writes the state undone to, also when an earlier
// save wrote the step and the file the workbook was read from holds it.
TEST_P(SavedAfterUndo, EverySaveWritesWhatTheWindowShows) {
    // Ten rows of four numbers, r * 10 + c + 1, so A1 is 1 and D10 is 94. Column E doubles column
    // A, which gives the deletions formulas to move or break.
    auto book = *Workbook::blank();
    for (std::uint32_t r = 0; r < 10; ++r)
        for (std::uint32_t c = 0; c < 4; ++c)
            ASSERT_TRUE(book.set_input(0, {r, c}, std::to_string(r * 10 + c + 1)));
    for (std::uint32_t r = 0; r < 10; ++r)
        ASSERT_TRUE(book.set_input(0, {r, 4}, fmt::format("=A{}*2", r + 1)));
    ASSERT_TRUE(book.save(path("book.xlsx")));
    // Reads the file from disk each time, so what is compared is what was written and not what the
    // editor holds.
    const auto reread = [&] { return shown(*Workbook::open(path("book.xlsx"))); };
    // No dialog answer is queued: the editor was opened from the file and saves back to it.
    const auto save = [&](SheetEditor& editor) {
        ASSERT_TRUE(editor.save(ctx(), dialogs));
        settle(editor);
    };

    auto editor = SheetEditor::open(path("book.xlsx"), ctx());
    settle(editor);
    ASSERT_TRUE(editor.workbook);
    const auto original = shown(*editor.workbook);
    GetParam().step(editor, ctx());
    const auto changed = shown(*editor.workbook);
    // A step that changed nothing visible would let all the comparisons below pass without proving
    // anything.
    ASSERT_NE(changed, original);
    save(editor);
    EXPECT_EQ(reread(), changed);

    editor.undo(ctx());
    EXPECT_EQ(shown(*editor.workbook), original);
    // One undo was enough, so the step was a single one.
    EXPECT_TRUE(editor.history.undo_steps().empty());
    // The file now holds the step, so this save has to take it out again and not merely leave the
    // file alone.
    save(editor);
    EXPECT_EQ(reread(), original);
    editor.redo(ctx());
    EXPECT_EQ(shown(*editor.workbook), changed);
    save(editor);
    EXPECT_EQ(reread(), changed);

    // Undone once more, then a further edit and save keep the undo.
    editor.undo(ctx());
    save(editor);
    // H12 lies outside the data and outside all the steps, so this edit cannot hide a trace of the
    // undone one.
    select(editor, "H12", "H12");
    editor.begin_edit("x");
    editor.commit(ctx());
    save(editor);
    EXPECT_EQ(reread(), shown(*editor.workbook));
    // The first cell has its old value, also for the entry that had typed 55 there.
    EXPECT_EQ(Workbook::open(path("book.xlsx"))->input(0, at("A1")), "1");
    EXPECT_EQ(Workbook::open(path("book.xlsx"))->input(0, at("H12")), "x");
    EXPECT_FALSE(has_error_toast());
}

// Names each test after its label, so a failure tells which step broke.
INSTANTIATE_TEST_SUITE_P(SheetFiles, SavedAfterUndo, ::testing::ValuesIn(saved_steps),
                         [](const auto& info) { return std::string(info.param.label); });

// A save cannot take a sheet out of the file: the undo of a sheet added
// before it is refused and the window says why; the cells stay undoable
// while that step is not reached, and a later edit still saves.
TEST_F(SheetFiles, UndoOfASheetAddedBeforeASaveSaysWhyItIsRefused) {
    auto book = *Workbook::blank();
    ASSERT_TRUE(book.set_input(0, at("A1"), "1"));
    ASSERT_TRUE(book.save(path("sheets.xlsx")));
    auto editor = SheetEditor::open(path("sheets.xlsx"), ctx());
    settle(editor);
    ASSERT_TRUE(editor.workbook);
    editor.add_sheet(ctx());
    // Adding a sheet makes it the active one, so the edit is steered back to the first.
    editor.active = 0;
    editor.selection = {at("B2"), at("B2")};
    editor.begin_edit("5");
    editor.commit(ctx());
    ASSERT_TRUE(editor.save(ctx(), dialogs));
    settle(editor);
    // Counted after the save, so that just the toasts of the undos are measured.
    const std::size_t told = test.ctx.toasts.list().size();

    // The newest step is the cell, which undoes although the save has written it.
    editor.undo(ctx());
    EXPECT_EQ(editor.workbook->input(0, at("B2")), "");
    // Next in line is the added sheet. The undo is refused, the sheet stays, and its step stays in
    // the history.
    editor.undo(ctx());
    ASSERT_EQ(editor.workbook->sheets.size(), 2u);
    ASSERT_EQ(test.ctx.toasts.list().size(), told + 1);
    EXPECT_EQ(test.ctx.toasts.list().back().text, test.ctx.t("sheet_editor.saved_sheet_stays"));
    EXPECT_EQ(editor.history.undo_steps().size(), 1u);
    // The refusal must leave the workbook in a state that can still be written.
    ASSERT_TRUE(editor.save(ctx(), dialogs));
    settle(editor);
    const auto reread = *Workbook::open(path("sheets.xlsx"));
    EXPECT_EQ(reread.sheets.size(), 2u);
    EXPECT_EQ(reread.input(0, at("B2")), "");
    EXPECT_EQ(reread.input(0, at("A1")), "1");
    EXPECT_FALSE(has_error_toast());
}

TEST_F(SheetFiles, SaveAsOfAMacroBookKeepsItsTypeAndAsksBeforeReplacing) {
    auto editor = budget();
    // Writing the file also makes it the editor's path, and its extension sets the type that
    // save_as offers.
    ASSERT_TRUE(editor.write(path("book.xlsm"), false, ctx()));
    settle(editor);
    std::ofstream(path("copy.xlsm")) << "someone else's";
    // The answer ends in .xlsx but the type stays .xlsm. The real target is therefore copy.xlsm, a
    // file the dialog was not asked about, so the editor has to ask itself.
    dialogs.answers.push_back({path("copy.xlsx")});
    // False means that nothing is being written yet: the save waits for the answer.
    EXPECT_FALSE(editor.save_as(ctx(), dialogs));
    const auto& spec = dialogs.shown.at(0);
    EXPECT_EQ(spec.proposed_name, "book.xlsm");
    ASSERT_FALSE(spec.filters.empty());
    EXPECT_EQ(spec.filters[0].extensions, std::vector<std::string>{"xlsm"});
    EXPECT_EQ(editor.pending_overwrite, std::optional<fs::path>(path("copy.xlsm")));
    // A refusal leaves the other file and the editor's own path as they were.
    editor.confirm_overwrite(false, ctx());
    EXPECT_EQ(read_text(path("copy.xlsm")), "someone else's");
    EXPECT_EQ(editor.save_path, std::optional<fs::path>(path("book.xlsm")));

    // The same choice again, this time confirmed.
    dialogs.answers.push_back({path("copy.xlsx")});
    EXPECT_FALSE(editor.save_as(ctx(), dialogs));
    editor.confirm_overwrite(true, ctx());
    settle(editor);
    EXPECT_TRUE(Workbook::open(path("copy.xlsm")));
    EXPECT_EQ(editor.save_path, std::optional<fs::path>(path("copy.xlsm")));
    // Nothing may appear under the name as it was typed.
    EXPECT_FALSE(fs::exists(path("copy.xlsx")));
}

TEST_F(SheetFiles, CsvSavesTheActiveSheetAndLeavesTheWorkbookUnsaved) {
    auto editor = budget();
    ASSERT_TRUE(editor.workbook->set_input(0, at("A7"), "note"));
    // The capital letters check that the extension is recognised in any case.
    dialogs.answers.push_back({path("list.CSV")});
    ASSERT_TRUE(editor.save_as(ctx(), dialogs));
    EXPECT_TRUE(editor.save_csv);
    // A CSV holds the values of one sheet, so the workbook still counts as unsaved.
    EXPECT_TRUE(editor.has_unsaved_changes());
    // Read without settle: the CSV is on disk by the time save_as returns.
    const std::string csv = read_text(path("list.CSV"));
    EXPECT_NE(csv.find(test.ctx.t("office_templates.budget_difference")), std::string::npos);
    // The sum goes out as its value, not as its formula.
    EXPECT_NE(csv.find("100000"), std::string::npos);
    // Texts go out as they are, unprefixed.
    ASSERT_TRUE(editor.workbook->set_text(0, at("A8"), "=1+1"));
    ASSERT_TRUE(editor.export_csv(path("export.csv"), ctx()));
    // A8 is the first cell of its row, so its text follows a line break directly; an added quote
    // or prefix would break the match.
    EXPECT_NE(read_text(path("export.csv")).find("\n=1+1"), std::string::npos) << read_text(path("export.csv"));
    // An export writes a copy and does not change where the next save goes.
    EXPECT_EQ(editor.save_path, std::optional<fs::path>(path("list.CSV")));

    // A folder in the way of the target: the write fails, nothing changes.
    fs::create_directories(path("taken.csv"));
    // A failed write must not move the editor to the path it could not write.
    EXPECT_FALSE(editor.write(path("taken.csv"), true, ctx()));
    EXPECT_TRUE(has_error_toast());
    EXPECT_EQ(editor.save_path, std::optional<fs::path>(path("list.CSV")));
}

TEST_F(SheetFiles, CsvImportOverUnsavedEditsAsksFirst) {
    auto editor = budget();
    // The quote is never closed, so the import has to cope with a damaged file as well.
    std::ofstream(path("data.csv")) << "name;value\n\"unclosed;1\nrest";
    editor.import_csv(path("data.csv"), ctx());
    // Nothing was typed, yet the question comes: a workbook made from a template is unsaved from
    // the start.
    ASSERT_TRUE(editor.pending_import);
    const auto before = editor.workbook->to_bytes();
    editor.answer_import(Answer::Cancel, ctx(), dialogs);
    EXPECT_FALSE(editor.pending_import);
    EXPECT_EQ(editor.workbook->to_bytes(), before);
    // The generation rises when another workbook takes the place of this one, which a cancelled
    // import does not do.
    EXPECT_EQ(editor.generation, 0u);

    editor.selection = {at("B2"), at("B2")};
    editor.begin_edit("1");
    editor.commit(ctx());
    editor.import_csv(path("data.csv"), ctx());
    editor.answer_import(Answer::Cancel, ctx(), dialogs);
    // The cancelled import leaves the edit undoable.
    EXPECT_EQ(editor.history.undo_steps().size(), 1u);

    editor.import_csv(path("data.csv"), ctx());
    // The new workbook has an empty history and no paths, so a later save cannot land on the old
    // file. Its sheet is named after the CSV file.
    editor.answer_import(Answer::Discard, ctx(), dialogs);
    ASSERT_TRUE(editor.workbook);
    EXPECT_EQ(editor.generation, 1u);
    EXPECT_EQ(editor.workbook->sheets[0].name, "data");
    EXPECT_TRUE(editor.history.undo_steps().empty());
    EXPECT_FALSE(editor.save_path);
    EXPECT_FALSE(editor.source);
    EXPECT_EQ(editor.workbook->sheets[0].cell(at("A1"))->input(), "name");

    // Save first: the import waits for the save and replaces a clean workbook.
    auto saved = budget();
    ASSERT_TRUE(saved.write(path("first.xlsx"), false, ctx()));
    settle(saved);
    saved.selection = {at("B2"), at("B2")};
    saved.begin_edit("2");
    saved.commit(ctx());
    saved.import_csv(path("data.csv"), ctx());
    saved.answer_import(Answer::Save, ctx(), dialogs);
    // The import is put off until the save is over, so the old workbook reaches its file first.
    EXPECT_TRUE(saved.import_after_save);
    // Once the save job ends nothing calls poll any more, so the import has to follow in that same
    // poll.
    settle(saved);
    EXPECT_EQ(saved.workbook->sheets[0].name, "data");
    // The edit made before the import went into the file and was not lost with the old workbook.
    EXPECT_EQ(Workbook::open(path("first.xlsx"))->sheets[0].cell(at("B2"))->input(), "2");

    // Nothing unsaved: no question.
    SheetEditor fresh;
    // An editor without a workbook has nothing to lose, so the import happens at once.
    fresh.import_csv(path("data.csv"), ctx());
    EXPECT_FALSE(fresh.pending_import);
    EXPECT_TRUE(fresh.workbook);
    fresh.import_csv(path("missing.csv"), ctx());
    EXPECT_TRUE(has_error_toast());
}

TEST_F(SheetFiles, PdfExportShowsTheComputedValuesOrTheError) {
    auto editor = budget();
    // The folder "out" does not exist yet; the export has to make it.
    ASSERT_TRUE(editor.export_pdf(path("out/budget.pdf"), ctx()));
    settle(editor);
    EXPECT_FALSE(has_error_toast());
    // The dash sends the text to standard output, where the helper collects it.
    const std::string text = test_support::shell("pdftotext '" + path("out/budget.pdf").string() + "' -");
    EXPECT_NE(text.find(test.ctx.t("office_templates.budget_difference")), std::string::npos) << text;
    EXPECT_NE(text.find("100000"), std::string::npos) << text;

    // A folder that cannot be made (a file is in its place) fails as a
    // read-only one does, also for a test run by root.
    std::ofstream(path("locked")) << "a file";
    // True only says that the job started; the failure comes from the job and arrives as a toast.
    ASSERT_TRUE(editor.export_pdf(path("locked/out/budget.pdf"), ctx()));
    settle(editor);
    EXPECT_TRUE(has_error_toast());
    // Without a workbook no job is started at all.
    EXPECT_FALSE(SheetEditor().export_pdf(path("none.pdf"), ctx()));
}

TEST_F(SheetFiles, PrintHandsEachJobItsOwnFileToLp) {
    const fs::path bin = path("bin");
    fs::create_directories(bin);
    const fs::path log = path("lp.log");
    std::ofstream(bin / "lp") << "#!/bin/sh\necho \"$@\" >> '" << log.string() << "'\n";
    fs::permissions(bin / "lp", fs::perms::owner_all);
    // Kept so that the search path can be put back; the folder with the script goes in front of
    // it.
    const std::string old_path = std::getenv("PATH");
    ::setenv("PATH", (bin.string() + ":" + old_path).c_str(), 1);

    auto editor = budget();
    editor.source = path("report.xlsx");
    ASSERT_TRUE(editor.print(ctx()));
    // One print at a time: the second call is refused while the first is running.
    EXPECT_FALSE(editor.print(ctx()));
    settle(editor);
    ASSERT_TRUE(editor.print(ctx()));
    settle(editor);
    // The end of the print job does not prove that lp has written its line, so the log is read
    // until it has two, for at most 10 s.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::ranges::count(read_text(log), '\n') < 2 && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ::setenv("PATH", old_path.c_str(), 1);
    const std::string printed = read_text(log);
    // The logged line is used below as a file name, so the path has to be the only argument lp
    // gets.
    const auto first = printed.substr(0, printed.find('\n'));
    const auto second = printed.substr(printed.find('\n') + 1);
    EXPECT_NE(first.find(path("cache").string()), std::string::npos) << printed;
    // Each print has a file of its own; a shared one could be overwritten while lp still reads it.
    EXPECT_NE(first, second.substr(0, second.find('\n')));
    // The file is still there after the job, as lp may read it later.
    EXPECT_NE(test_support::shell("pdftotext '" + first + "' -").find(test.ctx.t("office_templates.budget_difference")), std::string::npos);
    EXPECT_FALSE(has_error_toast());
}

TEST_F(SheetFiles, LegacyWorkbooksGoThroughTheConverter) {
    auto editor = budget();
    ASSERT_TRUE(editor.write(path("budget.xlsx"), false, ctx()));
    settle(editor);
    // A real legacy file, made from the editor's own output, so the values at the end can be
    // compared with the template's.
    const auto xls = test_support::soffice_convert(test.dir.path(), path("budget.xlsx"), "xls", "xls", path("legacy"));
    ASSERT_TRUE(xls);

    core::JobContext job([](core::Progress) {});
    // With no converter given, the error has to name the missing tool, so that the window can
    // offer help.
    auto missing = load(*xls, std::nullopt, path("imported"), job);
    ASSERT_FALSE(missing);
    ASSERT_TRUE(missing.error().as_tool_missing());
    EXPECT_EQ(missing.error().as_tool_missing()->tool, "LibreOffice");
    SheetEditor without;
    // The job is put in place by hand to run load without a converter, even where LibreOffice is
    // installed. The path is copied into the closure, since the job runs on after this statement.
    without.load_job = ctx().jobs.spawn([xls = *xls, folder = path("imported")](core::JobContext& job) {
        return load(xls, std::nullopt, folder, job);
    });
    settle(without);
    // The missing tool opens its dialog and leaves the editor without a workbook.
    EXPECT_EQ(test.ctx.tool_dialog, std::optional<context::MissingTool>(context::ToolDialog::LibreOffice));
    EXPECT_FALSE(without.workbook);

    auto opened = SheetEditor::open(*xls, ctx());
    settle(opened);
    ASSERT_TRUE(opened.workbook);
    // The legacy file is the source but not the place to save, so the first save asks for a path.
    EXPECT_FALSE(opened.save_path);
    EXPECT_EQ(opened.source, std::optional<fs::path>(*xls));
    EXPECT_EQ(opened.workbook->sheets[0].cell(at("D5"))->display(), "100000");
    // The typed .xls is turned into .xlsx, because the editor writes only the newer format.
    dialogs.answers.push_back({path("legacy/saved.xls")});
    ASSERT_TRUE(opened.save(ctx(), dialogs));
    settle(opened);
    EXPECT_EQ(dialogs.shown.at(0).proposed_name, "budget.xlsx");
    EXPECT_TRUE(Workbook::open(path("legacy/saved.xlsx")));
}

TEST_F(SheetFiles, AZipBombNamedXlsxFailsToOpen) {
    // A small archive whose one entry inflates to 256 MiB of zeros.
    const std::string script = "import zipfile,sys\n"
                               "z=zipfile.ZipFile(sys.argv[1],'w',zipfile.ZIP_DEFLATED)\n"
                               "w=z.open('xl/workbook.xml','w',force_zip64=True)\n"
                               "b=bytes(1<<24)\n"
                               "[w.write(b) for _ in range(16)]\n"
                               "w.close();z.close()\n";
    // Sixteen writes of 2^24 bytes make 2^28, the 256 MiB. The stream is a temporary, so the
    // script is complete on disk before python3 runs.
    std::ofstream(path("bomb.py")) << script;
    int status = -1;
    test_support::shell("python3 '" + path("bomb.py").string() + "' '" + path("bomb.xlsx").string() + "'", &status);
    // If the script failed there would be no archive, and the open would fail for the wrong
    // reason.
    ASSERT_EQ(status, 0);
    auto editor = SheetEditor::open(path("bomb.xlsx"), ctx());
    settle(editor);
    EXPECT_FALSE(editor.workbook);
    EXPECT_TRUE(has_error_toast());
}

} // namespace
} // namespace app::widgets::sheet_editor
