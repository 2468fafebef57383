/*
 * Draws the stepper, the footer and the card grid through a UI harness and checks what they put on
 * screen. Each test wraps its widget in a scene function, settles it, and then looks up probes by
 * name to read positions, labels and the selected flag. Clicks go through the same scene, and the
 * scene stores the widget's return value in a local variable of the test. Lookups must come after
 * settling, since a probe exists only for what was drawn.
 */
#include <array>
#include <functional>

#include <gtest/gtest.h>

#include "app/i18n/i18n.hpp"
#include "app/ui/basic_widgets.hpp"
#include "app/ui/layout.hpp"
#include "app/widgets/stepper.hpp"
#include "app/widgets/region.hpp"
#include "app/widgets/task_card.hpp"
#include "tests/app/support/ui_harness.hpp"

namespace app::widgets {
namespace {

using testing::UiHarness;

// Puts the content in a panel whose corner is at the origin, so probe positions can be compared
// directly with the given width: a right-aligned button ends at x = 700 in a region of 700.
void region(ui::Ui& ui, float width, const std::function<void()>& content) {
    ui::begin_panel(ui, "region", ImRect(ImVec2(0, 0), ImVec2(width, 800)), {IM_COL32(255, 255, 255, 255), 0, 0, 0});
    content();
    ui::end_panel();
}

// These are translation keys, not titles. The stepper looks them up in the language passed to it,
// so the probe of the second step reads "Options".
constexpr std::array<std::string_view, 3> steps{"wizard.step_files", "wizard.step_options", "wizard.step_run"};

TEST(Stepper, ReachedMarkersAndTheCurrentTitle) {
    i18n::I18n en("en");
    struct Case {
        std::size_t current;
        std::array<bool, 3> reached;
        std::array<bool, 3> strong;
    };
    // A step is reached when its index is at most current, and its title is strong only when the
    // two are equal. With current at 7, past the last step, all three are reached and no title is
    // strong, as in a finished wizard.
    for (auto c : {Case{0, {true, false, false}, {true, false, false}}, Case{1, {true, true, false}, {false, true, false}},
                   Case{7, {true, true, true}, {false, false, false}}}) {
        // A new harness for each case keeps probes and input state from one case out of the next.
        UiHarness harness;
        auto scene = [&](ui::Ui& ui) { region(ui, 900, [&] { stepper::stepper(ui, en, steps, c.current); }); };
        harness.settle(scene);
        for (std::size_t i = 0; i < 3; ++i) {
            const auto* marker = harness.probes().find("stepper." + std::to_string(i));
            const auto* title = harness.probes().find("stepper." + std::to_string(i) + ".title");
            ASSERT_TRUE(marker && title);
            EXPECT_EQ(marker->selected, c.reached[i]) << c.current << " " << i;
            EXPECT_EQ(title->selected, c.strong[i]) << c.current << " " << i;
            EXPECT_FLOAT_EQ(marker->rect.width(), 18);
            // Reached markers are filled with the accent.
            EXPECT_EQ(testing::drawn_in(harness.draw_data(), marker->rect, packed(harness.ui().visuals().accent)),
                      c.reached[i]);
        }
        EXPECT_EQ(harness.probes().find("stepper.1.title")->label, "Options");
        // A connector of 22 and spacing of 6 separate the markers' texts.
        EXPECT_FLOAT_EQ(harness.probes().find("stepper.1")->rect.x0 - harness.probes().find("stepper.0.title")->rect.x1,
                        6 + 22 + 6);
    }
}

// Runs all four combinations of a back button and an enabled primary button, because hiding the
// one must not change how the other behaves.
TEST(Footer, DisabledPrimaryNeverYieldsPrimary) {
    i18n::I18n en("en");
    for (bool back : {false, true}) {
        for (bool enabled : {false, true}) {
            UiHarness harness;
            std::vector<stepper::FooterAction> got;
            auto scene = [&](ui::Ui& ui) {
                region(ui, 700, [&] {
                    // None comes back on frames without a click and is left out, so the list holds
                    // only real actions and can be compared as a whole.
                    if (auto a = stepper::footer(ui, en, back, "wizard.start", enabled);
                        a != stepper::FooterAction::None)
                        got.push_back(a);
                });
            };
            harness.settle(scene);
            const auto* primary = harness.probes().find("wizard.primary");
            ASSERT_TRUE(primary);
            EXPECT_EQ(primary->label, "Start");
            EXPECT_FLOAT_EQ(primary->rect.x1, 700); // right-aligned
            EXPECT_EQ(harness.probes().find("wizard.back") != nullptr, back);
            // The click is sent even when the button is disabled; the test is that nothing comes
            // of it.
            harness.click("wizard.primary", scene);
            if (back)
                harness.click("wizard.back", scene);
            std::vector<stepper::FooterAction> want;
            if (enabled)
                want.push_back(stepper::FooterAction::Primary);
            if (back)
                want.push_back(stepper::FooterAction::Back);
            // Comparing the full list also catches an action reported twice or during settling.
            // Its order is that of the clicks, primary before back.
            EXPECT_EQ(got, want) << back << enabled;
        }
    }
}

// The count is width / minimum rounded down, then held between 1 and the maximum. The gap between
// cards is not counted: 600 / 300 gives 2 columns, although two cards and a gap of 12 leave each
// only 294 wide. A negative width or a maximum below 1 still gives one column.
TEST(CardGrid, Columns) {
    struct Case {
        float width, minimum;
        int maximum, columns;
    };
    for (auto c : {Case{700, 300, 3, 2}, Case{1000, 300, 3, 3}, Case{5000, 300, 3, 3}, Case{299, 300, 3, 1},
                   Case{-10, 300, 3, 1}, Case{900, 300, 0, 1}, Case{900, 300, -4, 1}, Case{600, 300, 2, 2}})
        EXPECT_EQ(task_card::columns_for(c.width, c.minimum, c.maximum), c.columns)
            << c.width << " " << c.minimum << " " << c.maximum;
}

TEST(CardGrid, FiveCardsAt700MakeRowsOfTwoTwoOne) {
    UiHarness harness;
    std::vector<task_card::CardSpec> specs;
    for (int i = 0; i < 5; ++i)
        specs.push_back({glyph(0xE23A), "Hujjat " + std::to_string(i), "Qisqa tavsif"});
    // Card 3 shares the second row with card 2, so its long text must make both taller and leave
    // the rows above and below at their height.
    specs[3].description = "Juda uzun tavsif: u bir necha qatorga o\u2018raladi, chunki karta tor va matn uzun, "
                           "shuning uchun qator balandligi kattaroq bo\u2018lishi kerak. Bu matn yana ikki-uch qator davom etadi, "
                           "toki karta eng kichik balandlikdan oshib ketmaguncha.";
    std::optional<std::size_t> selected = 1, clicked;
    auto scene = [&](ui::Ui& ui) {
        region(ui, 700, [&] {
            // The grid returns an index only when a card is clicked. Storing it only then keeps a
            // later frame without a click from erasing it.
            if (auto got = task_card::card_grid(ui, "cards", specs, selected, 300, 3))
                clicked = got;
        });
    };
    harness.settle(scene);
    auto card = [&](int i) { return harness.probes().find("cards." + std::to_string(i)); };
    for (int i = 0; i < 5; ++i)
        ASSERT_TRUE(card(i)) << i;
    // Two columns share 700 - 12 = 688 pixels, which makes 344 for each card, and the second
    // starts at 344 + 12 = 356.
    EXPECT_FLOAT_EQ(card(0)->rect.width(), 344);
    EXPECT_FLOAT_EQ(card(1)->rect.x0, 356);
    EXPECT_FLOAT_EQ(card(2)->rect.x0, 0);
    EXPECT_FLOAT_EQ(card(4)->rect.x0, 0);
    EXPECT_FLOAT_EQ(card(2)->rect.y0 - card(0)->rect.y1, 12);
    EXPECT_FLOAT_EQ(card(4)->rect.y0 - card(2)->rect.y1, 12);
    EXPECT_FLOAT_EQ(card(0)->rect.height(), 118);
    EXPECT_GT(card(2)->rect.height(), 118);  // the long description grows its row
    EXPECT_FLOAT_EQ(card(3)->rect.height(), card(2)->rect.height());
    // The last card is alone in its row but keeps the normal column width and the minimum height
    // of 118.
    EXPECT_FLOAT_EQ(card(4)->rect.height(), 118);
    EXPECT_TRUE(card(1)->selected);
    EXPECT_FALSE(card(0)->selected);
    harness.click("cards.4", scene);
    // The result is the index into specs, counted across the rows, and not a position within the
    // row.
    EXPECT_EQ(clicked, 4u);
}

} // namespace
} // namespace app::widgets
