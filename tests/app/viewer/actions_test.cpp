/*
 * Checks the viewer's action bar and its text search, first as plain functions and then, for the
 * bar, through simulated clicks. The label tests feed fixed widths to the function that decides
 * which buttons show text, and the menu tests compare the picks that the menu items carry. The
 * frame tests draw the bar, click a button or a menu item by its probe name and compare the pick
 * that comes back with the one expected. The search tests need no frames: they install results,
 * step through them and compute highlight boxes and colours.
 */
#include "app/screens/viewer/actions.hpp"
#include "app/screens/viewer/search.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/app/viewer/full_window.hpp"

#include "tests/app/support/ui_harness.hpp"

namespace app::viewer {
namespace {

// Compact 10 each; labels add 40 to Translate, 20 to Side by side, 5 to the rest.
std::vector<ActionWidth> widths() {
    // Each entry is the compact width, the width with a label, and the action. The order differs
    // on purpose from the order of the expected results, which is by priority.
    return {{10, 30, Action::SideBySide}, {10, 15, Action::Ocr}, {10, 15, Action::Edit},
            {10, 15, Action::Export},     {10, 15, Action::Ask}, {10, 50, Action::Translate}};
}

struct LabelCase {
    const char* label;
    float available;
    std::vector<Action> labeled;
};
// All six compact buttons take 60. At 100 the 40 left over go to Translate exactly. At 85 only 25
// are left: Translate is passed over, Side by side takes 20 and Edit the last 5. All labels
// together need 140.
const LabelCase label_cases[] = {
    {"below_compact", 50, {}},
    {"exact_translate", 100, {Action::Translate}},
    {"side_by_side_when_translate_does_not_fit", 85, {Action::SideBySide, Action::Edit}},
    {"everything", 1000,
     {Action::Translate, Action::SideBySide, Action::Edit, Action::Export, Action::Ocr, Action::Ask}},
};
class LabeledActions : public ::testing::TestWithParam<LabelCase> {};
TEST_P(LabeledActions, GrantsLabelsInPriorityOrderWhileTheyFit) {
    EXPECT_EQ(labeled_actions(GetParam().available, widths()), GetParam().labeled);
}
INSTANTIATE_TEST_SUITE_P(ActionBar, LabeledActions, ::testing::ValuesIn(label_cases),
                         [](const auto& info) { return std::string(info.param.label); });

// Without a label the caret follows the icon directly; with one, two spaces separate icon and
// label and one space precedes the caret.
TEST(ActionBar, TextsEndInTheCaretOnlyForMenus) {
    i18n::I18n i18n("en");
    EXPECT_EQ(action_text(Action::Edit, i18n, false), "\uE3B4\uE136");
    EXPECT_EQ(action_text(Action::Ask, i18n, false), "\uE6A2");
    EXPECT_EQ(action_text(Action::Translate, i18n, true), "\uE4A2  " + std::string(i18n.t("viewer.action_translate")));
    EXPECT_EQ(action_text(Action::Export, i18n, true),
              "\uEAF0  " + std::string(i18n.t("viewer.action_export")) + " \uE136");
}

TEST(ActionBar, MenusNameTheirRouteAndWhatItPreselects) {
    std::vector<Pick> exported;
    for (const auto& item : export_menu_items())
        exported.push_back(item.pick);
    EXPECT_EQ(exported, (std::vector<Pick>{Go{ActionRoute::Ocr, {}}, Go{ActionRoute::Ocr, {}},
                                          Go{ActionRoute::Convert, ConvertIntent{core::convert::Format::Png}},
                                          Go{ActionRoute::Convert, ConvertIntent{core::convert::Format::Jpeg}}}));
    std::vector<std::uint8_t> modes;
    // std::get throws if an item is not a Go with a ToolIntent, so this also checks that every
    // entry of the list opens a tool. Editing in Word is not in this list and is tested separately
    // below.
    for (const auto& item : edit_menu_items())
        modes.push_back(std::get<ToolIntent>(std::get<Go>(item.pick).intent).mode);
    EXPECT_EQ(modes, (std::vector<std::uint8_t>{2, 3, 4, 1, 5, 6}));
}

class ActionBarFrames : public ::testing::Test {
protected:
    i18n::I18n i18n{"en"};
    std::optional<Pick> pick;
    bool word_job = false;
    app::testing::UiHarness harness;
    // The scene reads word_job anew in each frame, so a test can change it between frames. A pick
    // is stored only when the bar returns one and then stays, so tests reset it before the next
    // click.
    app::testing::UiHarness::Scene scene = [this](ui::Ui& ui) {
        viewer::testing::in_full_window("bar", [&] {
            if (auto chosen = action_bar(ui, i18n, false, all_actions, word_job))
                pick = chosen;
        });
    };
};

TEST_F(ActionBarFrames, EveryButtonAndMenuItemPicksItsRoute) {
    harness.settle(scene);
    struct Expected {
        Action action;
        Pick pick;
    };
    const Expected plain[] = {{Action::SideBySide, ToggleSideBySide{}},
                              {Action::Ocr, Go{ActionRoute::Ocr, {}}},
                              {Action::Ask, Go{ActionRoute::Ask, {}}},
                              {Action::Translate, Go{ActionRoute::TextTranslate, {}}}};
    for (const auto& expected : plain) {
        pick.reset();
        // The probe name holds the numeric value of the enum. Further down, 2 and 3 are written
        // out for Edit and Export, so reordering Action would break those clicks.
        harness.click("viewer-action-" + std::to_string(static_cast<int>(expected.action)), scene);
        ASSERT_TRUE(pick);
        EXPECT_EQ(*pick, expected.pick);
    }
    for (const auto& item : edit_menu_items()) {
        pick.reset();
        harness.click("viewer-action-2", scene);
        // The first click opens the menu; this extra frame draws its items before one of them is
        // clicked by its translated label.
        harness.frame(scene);
        harness.click("viewer-menu-" + std::string(i18n.t(item.key)), scene);
        ASSERT_TRUE(pick) << item.key;
        EXPECT_EQ(*pick, item.pick);
    }
    pick.reset();
    harness.click("viewer-action-2", scene);
    harness.frame(scene);
    harness.click("viewer-menu-" + std::string(i18n.t("viewer.edit_in_word")), scene);
    ASSERT_TRUE(pick);
    EXPECT_EQ(*pick, Pick{EditInWord{}});
    for (const auto& item : export_menu_items()) {
        pick.reset();
        harness.click("viewer-action-3", scene);
        harness.frame(scene);
        harness.click("viewer-menu-" + std::string(i18n.t(item.key)), scene);
        ASSERT_TRUE(pick) << item.key;
        EXPECT_EQ(*pick, item.pick);
    }
}

TEST_F(ActionBarFrames, EditInWordIsDisabledWhileItsJobRuns) {
    // Set before the first frame. The item must still be found in the menu, only disabled.
    word_job = true;
    harness.settle(scene);
    harness.click("viewer-action-2", scene);
    harness.frame(scene);
    const auto* item = harness.probes().find("viewer-menu-" + std::string(i18n.t("viewer.edit_in_word")));
    ASSERT_NE(item, nullptr);
    EXPECT_FALSE(item->enabled);
}

TEST(Search, StepsWrapAndAStaleResultIsDropped) {
    Search search;
    search.query = "so\u02BBz";
    // Page 2 has two boxes and page 7 has one, but a step moves by page: from 2 to 7, then round
    // to 2, and backwards to 7 again.
    auto page = search.install({"so\u02BBz", {{2, {{1, 2, 3, 4}, {5, 6, 7, 8}}}, {7, {{1, 2, 3, 4}}}}});
    EXPECT_EQ(page, 2u);
    EXPECT_EQ(search.current, 0u);
    EXPECT_EQ(search.next(), 7u);
    EXPECT_EQ(search.next(), 2u);
    EXPECT_EQ(search.previous(), 7u);
    search.query = "so\u02BBzlar";
    // Emptied by hand, so that hits still being empty afterwards proves the result for the old
    // query was not installed.
    search.hits.clear();
    EXPECT_EQ(search.install({"so\u02BBz", {{2, {}}}}), std::nullopt);
    EXPECT_TRUE(search.hits.empty());
    EXPECT_EQ(search.next(), std::nullopt);
    search.close();
    EXPECT_EQ(search.query, "so\u02BBzlar");
    EXPECT_FALSE(search.open);
}

TEST(Search, HighlightsFollowZoomRotationAndTheirColours) {
    core::pdf::Rect word{10, 20, 20, 5};
    // The word is x, y, width and height. Zoom 2 with origin 50, 60 gives x from 50 + 10 × 2 = 70
    // to 110 and y from 60 + 20 × 2 = 100 to 110. Turned by 90 degrees, the page height of 200
    // becomes the width: x runs from 200 − 25 = 175 to 180, and y takes over the old 10 to 30.
    EXPECT_EQ(highlight_box(word, {100, 200}, 2.0f, Rotation::Deg0, 50, 60), (Box{70, 100, 110, 110}));
    EXPECT_EQ(highlight_box(word, {100, 200}, 1.0f, Rotation::Deg90, 0, 0), (Box{175, 10, 180, 30}));
    // The first two colours equal the light and dark accents scaled by 0.45; for example, 255 ×
    // 0.45 = 114.75 gives alpha 115.
    EXPECT_EQ(highlight_colour(true, false), (ui::Premultiplied{17, 45, 106, 115}));
    EXPECT_EQ(highlight_colour(true, true), (ui::Premultiplied{43, 70, 113, 115}));
    EXPECT_EQ(highlight_colour(false, false), (ui::Premultiplied{180, 140, 0, 96}));
}

} // namespace
} // namespace app::viewer
