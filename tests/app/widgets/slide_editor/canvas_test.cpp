// The canvas and shortcuts in headless frames: drag to move, Escape, nudges,
// keys that change nothing while a save runs, and typing in place.
#include <chrono>
#include <thread>

#include <gtest/gtest.h>
#include <fmt/format.h>
#include <imgui.h>

#include "app/widgets/slide_editor/slide_editor.hpp"
#include "tests/app/support/test_ctx.hpp"
#include "tests/app/support/ui_harness.hpp"

namespace app::widgets::slide_editor {
namespace {

// Starts each test with one shape on a blank slide, selected and open for typing. One Escape ends
// the typing and a second the selection, which is why several tests begin with them. Input goes
// through the harness and the scene, so it reaches the editor through show.
class SlideCanvas : public ::testing::Test {
protected:
    void SetUp() override {
        editor.gl = false;
        editor.apply(command::InsertShape{0}, test.ctx, dialogs);
        ASSERT_TRUE(editor.selected);
        item = *editor.selected;
        // The probes used by centre and scale come from drawn frames, so the scene must have run
        // before a test asks for them.
        harness.settle(scene);
    }
    // Gives a reference into the presentation; tests copy it into a Frame before moving the item,
    // or they would compare the new position with itself.
    const Frame& frame() const { return *editor.presentation->views[0].items[item].frame; }
    ImVec2 centre(std::string_view id) const {
        const auto* probe = harness.probes().find(id);
        EXPECT_TRUE(probe) << id;
        return probe ? ImVec2((probe->rect.x0 + probe->rect.x1) / 2, (probe->rect.y0 + probe->rect.y1) / 2) : ImVec2();
    }
    // Pixels per slide unit. Dividing a distance on the screen by it gives the distance on the
    // slide.
    float scale() const {
        const auto* canvas = harness.probes().find("slides.canvas");
        return canvas->rect.width() / float(editor.presentation->slide_size.first);
    }

    testing::TestCtx test;
    testing::FakeDialogs dialogs;
    testing::UiHarness harness;
    // Its initializer uses test.ctx, so test has to be declared above it: members are initialized
    // in the order of declaration.
    SlideEditor editor = SlideEditor::blank(test.ctx);
    std::size_t item = 0;
    testing::UiHarness::Scene scene = [this](ui::Ui& ui) {
        // A fixed position and size keep the canvas in the same place from frame to frame, so a
        // point taken from a probe stays valid for the mouse.
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(ImVec2(1240, 820));
        ImGui::Begin("scene", nullptr, ImGuiWindowFlags_NoDecoration);
        editor.show(ui, test.ctx);
        ImGui::End();
    };
};

TEST_F(SlideCanvas, EscapeEndsEditingThenTheSelection) {
    ASSERT_TRUE(editor.target);
    harness.key(ui::Key::Escape, ui::Mods::None, scene);
    EXPECT_FALSE(editor.target);
    EXPECT_EQ(editor.selected, std::optional(item));
    harness.key(ui::Key::Escape, ui::Mods::None, scene);
    EXPECT_FALSE(editor.selected);
}

TEST_F(SlideCanvas, ArrowsNudgeBySmallAndLargeSteps) {
    harness.key(ui::Key::Escape, ui::Mods::None, scene);
    const Frame start = frame();
    harness.key(ui::Key::Right, ui::Mods::None, scene);
    EXPECT_EQ(frame().x, start.x + 45720);
    harness.key(ui::Key::Up, ui::Mods::Shift, scene);
    EXPECT_EQ(frame().y, start.y - 457200);
    // The inserted shape and the two nudges count one each; the Escape adds nothing.
    EXPECT_EQ(editor.revision, 3u);
}

TEST_F(SlideCanvas, APressDraggedOnAnItemMovesIt) {
    harness.key(ui::Key::Escape, ui::Mods::None, scene);
    // With the selection gone as well, the press has to select the item and start its move in one
    // gesture.
    harness.key(ui::Key::Escape, ui::Mods::None, scene);
    const Frame start = frame();
    const ImVec2 from = centre(fmt::format("slides.item.{}", item));
    ImGuiIO& io = ImGui::GetIO();
    harness.move_mouse(from, scene);
    io.MouseDown[0] = true;
    harness.frame(scene);
    for (int step = 1; step <= 5; ++step)
        harness.move_mouse(ImVec2(from.x + 10.0f * float(step), from.y), scene);
    io.MouseDown[0] = false;
    harness.frame(scene);
    EXPECT_EQ(editor.selected, std::optional(item));
    EXPECT_FALSE(editor.drag);
    // Five moves of 10 pixels make 50, turned into slide units by the scale; the tolerance is one
    // pixel in the same units.
    EXPECT_NEAR(double(frame().x - start.x), 50.0 / scale(), 1.0 / scale());
    EXPECT_EQ(frame().y, start.y);
}

TEST_F(SlideCanvas, DeleteDoesNothingWhileASaveRuns) {
    harness.key(ui::Key::Escape, ui::Mods::None, scene);
    editor.save_to(test.dir / "saving.pptx", test.ctx);
    ASSERT_TRUE(editor.save_job);
    const std::size_t count = editor.presentation->views[0].items.size();
    // Delete needs a selected item to act on, so that the unchanged count is due to the running
    // save.
    editor.selected = item;
    harness.key(ui::Key::Delete, ui::Mods::None, scene);
    EXPECT_EQ(editor.presentation->views[0].items.size(), count);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // The deadline makes a save that never ends fail the checks below instead of hanging the test.
    while (editor.save_job && std::chrono::steady_clock::now() < end) {
        harness.frame(scene);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_FALSE(editor.has_unsaved_changes());
}

TEST_F(SlideCanvas, TextTypedWhileASaveRunsGoesInWhenItEnds) {
    const TextTarget shape = *editor.target;
    harness.type("ab", scene);
    ASSERT_EQ(editor.presentation->text_of(0, shape), "ab");
    const auto file = test.dir / "typing.pptx";
    editor.save_to(file, test.ctx);
    ASSERT_TRUE(editor.save_job);
    harness.type("XY", scene);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (editor.save_job && std::chrono::steady_clock::now() < end) {
        harness.frame(scene);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // One more frame after the job's end lets the waiting text go in. The file keeps "ab", the
    // text at the start of the save, while the open presentation has "abXY" and counts as unsaved.
    harness.frame(scene);
    EXPECT_EQ(editor.presentation->text_of(0, shape), "abXY");
    EXPECT_TRUE(editor.has_unsaved_changes());
    auto saved = pres::Presentation::open(file);
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->text_of(0, shape), "ab");
}

TEST_F(SlideCanvas, TypingInsideABoldWordKeepsItBoldAndANewLineKeepsItsEnd) {
    const TextTarget shape = *editor.target;
    ASSERT_TRUE(editor.presentation->set_text(0, shape, "Hi bold end"));
    pres::runs::TextFormat bold;
    bold.bold = true;
    // Characters 3 up to 7, the end excluded, are "bold".
    ASSERT_TRUE(editor.presentation->format_text(0, shape, std::pair<std::size_t, std::size_t>{3, 7}, bold));
    harness.settle(scene);
    harness.key(ui::Key::Home, ui::Mods::Ctrl, scene);
    // Five steps from the start put the caret between "bo" and "ld". The X joins the bold run, and
    // Enter then splits it, so "ld" opens the second paragraph still bold.
    for (int i = 0; i < 5; ++i)
        harness.key(ui::Key::Right, ui::Mods::None, scene);
    harness.type("X", scene);
    harness.key(ui::Key::Enter, ui::Mods::None, scene);
    const auto& paragraphs = editor.presentation->views[0].shapes[std::get<TextTarget::Shape>(shape.value).index].paragraphs;
    ASSERT_EQ(paragraphs.size(), 2u);
    std::vector<std::pair<std::string, bool>> runs;
    for (const auto& paragraph : paragraphs)
        for (const auto& run : paragraph.runs)
            runs.emplace_back(run.text, run.style.bold);
    EXPECT_EQ(runs, (std::vector<std::pair<std::string, bool>>{{"Hi ", false}, {"boX", true}, {"ld", true}, {" end", false}}));
}

} // namespace
} // namespace app::widgets::slide_editor
