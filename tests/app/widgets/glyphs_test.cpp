// Every icon the widget kit draws is in the icon font.
#include <gtest/gtest.h>

#include "app/widgets/region.hpp"
#include "tests/app/support/ui_harness.hpp"

namespace app::widgets {
namespace {

TEST(Glyphs, EveryIconOfTheKitHasAGlyph) {
    testing::UiHarness harness;
    const char32_t icons[] = {0xE224, 0xE220, 0xE4E2, 0xEB44, 0xE61E, 0xE3D4,
                              0xE23A, 0xE4F6, 0xE03E, 0xE08E, 0xE24A};
    for (char32_t c : icons)
        harness.fonts().add_text(glyph(c));
    harness.settle([](ui::Ui& ui) { (void)ui.font(ui::Family::Proportional, 15); });
    for (char32_t c : icons)
        EXPECT_TRUE(harness.fonts().has_glyph(ui::Family::Proportional, 15, c)) << std::hex << static_cast<int>(c);
}

} // namespace
} // namespace app::widgets
