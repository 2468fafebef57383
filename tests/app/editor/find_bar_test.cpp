// The find bar in headless frames over the rich body and the plain body.
#include <gtest/gtest.h>
#include <imgui.h>

#include "app/editor/find/find_bar.hpp"
#include "app/editor/plain/plain_editor.hpp"
#include "app/editor/rich/rich_editor.hpp"
#include "app/i18n/i18n.hpp"
#include "tests/app/support/ui_harness.hpp"

namespace app::editor::find {
namespace {

namespace doc = core::document;

// The text becomes one paragraph, and the flag is turned round for set_editable.
// AReadOnlyBodyHasNoReplaceRow depends on that flag.
std::unique_ptr<EditorBody> rich_body(std::string_view text, bool read_only = false) {
    auto editor = std::make_unique<rich::RichEditor>(doc::Document::from_paragraphs({doc::Paragraph::plain(text)}), 1);
    editor->set_editable(!read_only);
    return editor;
}

std::unique_ptr<EditorBody> plain_body(std::string_view text) {
    // The editor is given only the catalog's address, so the catalog is static and outlives each
    // body built here.
    static const auto catalog = core::fonts::FontCatalog::builtin_only();
    return std::make_unique<plain::PlainEditor>(std::string(text), core::text::FileEncoding{}, std::vector<std::byte>{},
                                                false, 7, &catalog, fonts::GlyphAtlas::Limits{.gl = false});
}

class FindFrames : public ::testing::Test {
protected:
    // The body has to be in place before the first frame, because the scene dereferences it.
    void show(std::unique_ptr<EditorBody> shown, bool replace = false) {
        body = std::move(shown);
        bar.open_with(replace);
        harness.settle(scene);
        harness.frame(scene);  // the field takes the keyboard in the frame after the request
    }
    const ui::Probe* probe(std::string_view id) const { return harness.probes().find(id); }
    std::string label(std::string_view id) const {
        const auto* found = probe(id);
        return found ? found->label : "<none>";
    }
    // A widget that was not drawn counts as disabled too.
    bool enabled(std::string_view id) const {
        const auto* found = probe(id);
        return found && found->enabled;
    }

    i18n::I18n i18n{"en"};
    FindBar bar;
    std::unique_ptr<EditorBody> body;
    std::optional<std::size_t> replaced;
    testing::UiHarness harness{ImVec2(1400, 200)};
    // The lambda reads the fixture's members through this, so tests change the bar or the body
    // between frames and the next frame shows it.
    testing::UiHarness::Scene scene = [this](ui::Ui& ui) {
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(ImVec2(1400, 200));
        ImGui::Begin("scene", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoSavedSettings);
        // Frames that return no count leave `replaced` alone, so a test can still read the number
        // after further frames have run.
        if (auto count = bar.ui(ui, i18n, *body))
            replaced = count;
        ImGui::End();
    };
};

TEST_F(FindFrames, AnEmptyQueryShowsNoCounterAndDisablesTheButtons) {
    show(rich_body("kitob"), true);
    EXPECT_EQ(probe("editor-find-counter"), nullptr);
    for (const char* id : {"editor-find-previous", "editor-find-next", "editor-replace", "editor-replace-all"})
        EXPECT_FALSE(enabled(id)) << id;
    EXPECT_TRUE(probe("editor-find-field")->focused);
}

class FindOnEitherBody : public FindFrames, public ::testing::WithParamInterface<bool> {};

// Runs once for each body, so both must count, step and wrap alike.
TEST_P(FindOnEitherBody, TypingCountsEnterStepsAndShiftEnterStepsBackKeepingTheFocus) {
    const std::string_view text = "kitob bir kitob ikki kitob";
    show(GetParam() ? rich_body(text) : plain_body(text));
    harness.type("kitob", scene);
    EXPECT_EQ(label("editor-find-counter"), "1 of 3");
    harness.key(ui::Key::Enter, ui::Mods::None, scene);
    harness.frame(scene);
    EXPECT_EQ(label("editor-find-counter"), "2 of 3");
    EXPECT_TRUE(probe("editor-find-field")->focused);
    // From the second match, two steps back go to 1 and then wrap round to 3.
    for (int i = 0; i < 2; ++i) {
        harness.key(ui::Key::Enter, ui::Mods::Shift, scene);
        harness.frame(scene);
    }
    EXPECT_EQ(label("editor-find-counter"), "3 of 3");
    // The field still has the keyboard, so the letter is appended and the query becomes "kitobx".
    harness.type("x", scene);
    EXPECT_EQ(label("editor-find-counter"), "No matches");
}

INSTANTIATE_TEST_SUITE_P(Bodies, FindOnEitherBody, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "rich" : "plain"; });

TEST_F(FindFrames, AnUnclosedGroupShowsInvalidPattern) {
    // Read literally, "(b" occurs in the text. Only the click on the regex button turns it into a
    // group without an end.
    bar.query = "(b";
    show(rich_body("a(b"));
    EXPECT_EQ(probe("editor-find-invalid"), nullptr);
    harness.click("editor-find-regex", scene);
    harness.frame(scene);
    EXPECT_TRUE(bar.regex);
    EXPECT_EQ(label("editor-find-invalid"), "Invalid pattern");
    EXPECT_EQ(label("editor-find-counter"), "No matches");
}

TEST_F(FindFrames, ReplaceAllReturnsItsCountOnce) {
    bar.query = "kitob";
    bar.replacement = "daftar";
    show(rich_body("kitob, kitob va kitob"), true);
    harness.click("editor-replace-all", scene);
    EXPECT_EQ(replaced, std::optional<std::size_t>(3));
    EXPECT_EQ(body->plain_text(), "daftar, daftar va daftar");
    // One more frame searches the changed text, where the old word no longer occurs.
    harness.frame(scene);
    EXPECT_EQ(label("editor-find-counter"), "No matches");
}

TEST_F(FindFrames, AReadOnlyBodyHasNoReplaceRow) {
    show(rich_body("kitob", true), true);
    // The request to show the row is kept in the bar. It is the body that keeps the row from being
    // drawn.
    EXPECT_TRUE(bar.show_replace);
    for (const char* id : {"editor-find-replace-toggle", "editor-replace-field", "editor-replace-all"})
        EXPECT_EQ(probe(id), nullptr) << id;
}

TEST_F(FindFrames, ClosingClearsTheHitsAndReopeningKeepsTheQuery) {
    show(rich_body("kitob kitob"));
    harness.type("kitob", scene);
    bar.match_case = true;
    harness.click("editor-find-close", scene);
    EXPECT_FALSE(bar.open);
    // The cast holds because this test showed a rich_body.
    auto& rich = static_cast<rich::RichEditor&>(*body);
    EXPECT_TRUE(rich.search_state().hits.empty());
    bar.open_with(false);
    // Two frames, as in show: the first makes the request for the keyboard and the second has it.
    harness.frame(scene);
    harness.frame(scene);
    EXPECT_EQ(bar.query, "kitob");
    EXPECT_TRUE(bar.match_case);
    EXPECT_TRUE(probe("editor-find-field")->focused);
    // The hits cleared by closing are found again from the kept query.
    EXPECT_EQ(label("editor-find-counter"), "1 of 2");
}

} // namespace
} // namespace app::editor::find
