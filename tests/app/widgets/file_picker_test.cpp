/*
 * The tests cover the file picker from its dialog settings up to the widgets that open the
 * dialogs. Dialogs are faked: a test queues an answer, the code under test takes it, and the fake
 * records the settings it was shown. The widget tests keep the chosen paths outside the UI, click
 * through named probes and then compare the paths. The order matters, since an answer must be
 * queued before the click that opens its dialog.
 */
#include "app/widgets/file_picker.hpp"

#include <array>

#include <gtest/gtest.h>

#include "app/i18n/i18n.hpp"
#include "app/ui/layout.hpp"
#include "tests/app/support/ui_harness.hpp"

namespace app::widgets::file_picker {
namespace {

using testing::UiHarness;
using Paths = std::vector<fs::path>;

const i18n::I18n& english() {
    static const i18n::I18n en("en");
    return en;
}

void region(ui::Ui& ui, const std::function<void()>& content) {
    // The last value pads the content by 16 points, so widgets don't start at the panel's edge.
    ui::begin_panel(ui, "region", ImRect(ImVec2(0, 0), ImVec2(600, 800)), {IM_COL32(255, 255, 255, 255), 0, 0, 16});
    content();
    ui::end_panel();
}

TEST(Dialogs, FiltersNamedByKindInOrder) {
    const std::array kinds{FileKind::Pdf, FileKind::Image};
    auto spec = dialog(english(), kinds);
    ASSERT_EQ(spec.filters.size(), 2u);
    EXPECT_EQ(spec.filters[0].name, "PDF documents");
    EXPECT_EQ(spec.filters[0].extensions, std::vector<std::string>{"pdf"});
    EXPECT_EQ(spec.filters[1].name, "Images");
    EXPECT_EQ(spec.filters[1].extensions.size(), 7u);
    // No kinds means no filters, rather than one filter that matches nothing.
    EXPECT_TRUE(dialog(english(), {}).filters.empty());

    // Here the kinds are merged into a single filter, unlike dialog(), which makes one filter per
    // kind.
    auto documents = documents_dialog(english(), {});
    ASSERT_EQ(documents.filters.size(), 1u);
    EXPECT_EQ(documents.filters[0].extensions.size(), 101u);
    EXPECT_EQ(office_extensions().size(), 21u);

    testing::FakeDialogs dialogs;
    // One answer is a list of paths, as a dialog may return several. This one is used up by the
    // next call.
    dialogs.answers.push_back({"/docs/a.docx"});
    EXPECT_EQ(pick_office_document(dialogs, english()), fs::path("/docs/a.docx"));
    ASSERT_EQ(dialogs.shown.back().filters.size(), 2u);
    EXPECT_EQ(dialogs.shown.back().filters[0].extensions.size(), 21u);
    EXPECT_EQ(dialogs.shown.back().filters[1].extensions.size(), 101u);

    // The queue is empty again, so the save counts as cancelled. Its settings are recorded all the
    // same, with the path split into a start folder and a proposed name.
    EXPECT_EQ(save_spreadsheet(dialogs, english(), "/out/book.xlsx"), std::nullopt);
    EXPECT_EQ(dialogs.shown.back().start_folder, fs::path("/out"));
    EXPECT_EQ(dialogs.shown.back().proposed_name, "book.xlsx");
    EXPECT_EQ(dialogs.shown.back().filters[0].extensions, (std::vector<std::string>{"xlsx", "xlsm", "xltx", "xltm"}));
    EXPECT_EQ(dialogs.shown.back().filters[1].extensions, std::vector<std::string>{"csv"});
    // No folder part: the dialog's own folder, the name still proposed.
    (void)save_csv(dialogs, english(), "table.csv");
    EXPECT_TRUE(dialogs.shown.back().start_folder.empty());
    EXPECT_EQ(dialogs.shown.back().proposed_name, "table.csv");

    (void)pick_folder(dialogs, "/start");
    EXPECT_EQ(dialogs.shown.back().start_folder, fs::path("/start"));
    EXPECT_TRUE(dialogs.shown.back().filters.empty());
}

TEST(Accepted, KeepsKnownKindsInOrder) {
    const std::array pdf{FileKind::Pdf};
    EXPECT_EQ(accepted({"a.pdf", "b.txt", "c"}, pdf), Paths{"a.pdf"});
    const std::array both{FileKind::Text, FileKind::Pdf};
    // Extensions match whatever their case, and the result follows the input, not the kinds:
    // grouping by kind would put d.md before x.PDF.
    EXPECT_EQ(accepted({"b.txt", "x.PDF", "c", "d.md"}, both), (Paths{"b.txt", "x.PDF", "d.md"}));
}

// Holds the state that must outlive a frame, because the list widgets edit chosen in place.
// Switching compact between frames shows the same paths in the other layout.
struct ListScene {
    Paths chosen;
    bool several = false;
    bool compact = false;
    int changes = 0;
    std::array<FileKind, 1> kinds{FileKind::Pdf};

    void operator()(ui::Ui& ui) {
        region(ui, [&] {
            bool changed = compact ? compact_list(ui, "files", english(), chosen, kinds, several)
                                   : file_list(ui, "files", english(), chosen, kinds, several);
            // Adds 1 for a frame that reports a change and 0 otherwise, so a change reported twice
            // would show up in the total.
            changes += changed;
        });
    }
};

TEST(FileList, SingleModeReplacesAndCancelKeeps) {
    UiHarness harness;
    ListScene scene;
    // Captures by reference, so the frames edit the same object that the checks read.
    auto draw = [&](ui::Ui& ui) { scene(ui); };
    harness.settle(draw);
    EXPECT_EQ(harness.probes().find("files.choose")->label, "Choose a file");
    EXPECT_EQ(harness.probes().find("files.kinds")->label, "PDF documents");
    harness.platform().file_dialogs.answers.push_back({"/d/one.pdf"});
    harness.click("files.choose", draw);
    EXPECT_EQ(scene.chosen, Paths{"/d/one.pdf"});
    EXPECT_EQ(harness.platform().file_dialogs.shown.size(), 1u);
    EXPECT_EQ(harness.platform().file_dialogs.shown[0].filters[0].name, "PDF documents");
    harness.click("files.choose", draw); // cancelled: no answer queued
    EXPECT_EQ(scene.chosen, Paths{"/d/one.pdf"});
    harness.platform().file_dialogs.answers.push_back({"/d/two.pdf"});
    harness.click("files.choose", draw);
    EXPECT_EQ(scene.chosen, Paths{"/d/two.pdf"});
    // Three clicks but two changes: the cancelled dialog neither touched the list nor reported a
    // change.
    EXPECT_EQ(scene.changes, 2);

    scene.compact = true;
    harness.settle(draw);
    // substr counts bytes, so this skips the five before the words. An icon from the U+E000 range
    // takes three bytes in UTF-8, and two spaces make up the rest.
    EXPECT_EQ(harness.probes().find("files.more")->label.substr(5), "Choose another file");
    harness.platform().file_dialogs.answers.push_back({"/d/three.pdf"});
    harness.click("files.more", draw);
    EXPECT_EQ(scene.chosen, Paths{"/d/three.pdf"});
    // Removing the only file empties the list.
    harness.click("files.rows.0.remove", draw);
    EXPECT_TRUE(scene.chosen.empty());
}

TEST(FileList, SeveralModeAppendsInDialogOrderAndReorders) {
    UiHarness harness;
    ListScene scene{.chosen = {"/d/first.pdf"}, .several = true};
    auto draw = [&](ui::Ui& ui) { scene(ui); };
    harness.settle(draw);
    // One file: no move buttons.
    EXPECT_NE(harness.probes().find("files.rows.0.remove"), nullptr);
    EXPECT_EQ(harness.probes().find("files.rows.0.up"), nullptr);
    EXPECT_EQ(harness.probes().find("files.choose")->label, "Choose files");
    // A single answer with three paths, to show that they are added after the existing file in the
    // order the dialog gave them.
    harness.platform().file_dialogs.answers.push_back({"/d/a.pdf", "/d/b.pdf", "/d/c.pdf"});
    harness.click("files.choose", draw);
    EXPECT_EQ(scene.chosen, (Paths{"/d/first.pdf", "/d/a.pdf", "/d/b.pdf", "/d/c.pdf"}));
    // The list grew during the click, so a fresh frame is drawn before the probes of the four rows
    // are read.
    harness.frame(draw);
    // The first row can't move up and the last can't move down. Their buttons stay visible but
    // disabled, whereas a list of one file has none.
    EXPECT_FALSE(harness.probes().find("files.rows.0.up")->enabled);
    EXPECT_TRUE(harness.probes().find("files.rows.0.down")->enabled);
    EXPECT_FALSE(harness.probes().find("files.rows.3.down")->enabled);
    // Left to right: up, down, remove.
    EXPECT_LT(harness.probes().find("files.rows.1.up")->rect.x0, harness.probes().find("files.rows.1.down")->rect.x0);
    EXPECT_LT(harness.probes().find("files.rows.1.down")->rect.x0, harness.probes().find("files.rows.1.remove")->rect.x0);
    EXPECT_EQ(harness.probes().find("files.rows.1.name")->label, "a.pdf");
    // A move swaps two neighbours. Up on row 1 turns first, a, b, c into a, first, b, c; down on
    // row 2 then swaps b and c.
    harness.click("files.rows.1.up", draw);
    EXPECT_EQ(scene.chosen, (Paths{"/d/a.pdf", "/d/first.pdf", "/d/b.pdf", "/d/c.pdf"}));
    harness.click("files.rows.2.down", draw);
    EXPECT_EQ(scene.chosen, (Paths{"/d/a.pdf", "/d/first.pdf", "/d/c.pdf", "/d/b.pdf"}));

    scene.compact = true;
    harness.settle(draw);
    harness.platform().file_dialogs.answers.push_back({"/d/z.pdf"});
    // The compact layout appends in this mode too, giving 4 + 1 = 5 files, where single mode
    // replaced the file.
    harness.click("files.more", draw);
    EXPECT_EQ(scene.chosen.back(), fs::path("/d/z.pdf"));
    EXPECT_EQ(scene.chosen.size(), 5u);
}

TEST(OutputRow, ChooserResultOrNone) {
    UiHarness harness;
    fs::path folder = "/home/u/Hujjatlar";
    std::optional<fs::path> result;
    int asked = 0;
    auto draw = [&](ui::Ui& ui) {
        region(ui, [&] {
            result = output_row(ui, "out", english(), "convert.output_folder_hint", folder, [&] {
                // The chooser runs only on a click: after settling and one click the count is 1,
                // however many frames were drawn.
                ++asked;
                return pick_folder(ui.platform().dialogs(), folder);
            });
            // An empty result covers both a frame without a click and a cancelled dialog, so the
            // folder changes only when there is a value.
            if (result)
                folder = *result;
        });
    };
    harness.settle(draw);
    EXPECT_EQ(harness.probes().find("out.path")->label, "/home/u/Hujjatlar");
    // No answer is queued, so this click is a cancel: the dialog opens at the current folder, and
    // the folder stays as it was.
    harness.click("out.change", draw);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(folder, fs::path("/home/u/Hujjatlar"));
    EXPECT_EQ(harness.platform().file_dialogs.shown.back().start_folder, fs::path("/home/u/Hujjatlar"));
    harness.platform().file_dialogs.answers.push_back({"/tmp/out"});
    harness.click("out.change", draw);
    EXPECT_EQ(folder, fs::path("/tmp/out"));
}

} // namespace
} // namespace app::widgets::file_picker
