// The ribbon's pure pieces: sizes and numbers as typed and shown, paper and
// margin texts, the date forms, the symbol tables, zoom steps, the spelling
// line and the family list's loading.
#include <chrono>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <thread>

#include <gtest/gtest.h>

#include "app/editor/dialogs/insert_texts.hpp"
#include "app/editor/dialogs/margin_preset.hpp"
#include "app/editor/ribbon/families.hpp"
#include "app/editor/ribbon/numbers.hpp"
#include "app/editor/ribbon/ribbon.hpp"

namespace app::editor::ribbon {
namespace {

// Out of range and invalid are handled differently: 0.2 is raised to 1 and 5000 lowered to 1638,
// but zero and negative sizes are refused. "inf" and "NaN" are refused although they are spellings
// of floats, and "12pt" because text is left over after the number.
TEST(ParseSize, AcceptsFiniteSizesAboveZeroBroughtIntoRange) {
    const struct {
        std::string_view text;
        std::optional<float> want;
    } cases[] = {
        {"10,5", 10.5f}, {" 12 ", 12.0f}, {"2000", 1638.0f}, {"5000", 1638.0f}, {"0.2", 1.0f}, {"0.3", 1.0f},
        {"0.4", 1.0f},   {"1e2", 100.0f}, {"0", std::nullopt}, {"-4", std::nullopt}, {"abc", std::nullopt},
        {"inf", std::nullopt}, {"NaN", std::nullopt}, {"", std::nullopt}, {"  ", std::nullopt},
        {"12pt", std::nullopt},
    };
    // The quotes in the message make the empty and the blank case visible when they fail.
    for (const auto& c : cases)
        EXPECT_EQ(parse_size(c.text), c.want) << "\"" << c.text << "\"";
}

TEST(Numbers, SizesAndLabelNumbersDropWhatIsNotNeeded) {
    EXPECT_EQ(format_size(11), "11");
    EXPECT_EQ(format_size(10.5f), "10.5");
    // Only the length is checked because 10.25 lies exactly halfway between 10.2 and 10.3, and
    // either would do.
    EXPECT_EQ(format_size(10.25f).size(), 4u);  // one decimal only
    // Converting points to centimetres leaves small float errors, and these must not reach a
    // label.
    EXPECT_EQ(format_number(21.000002f), "21");
    EXPECT_EQ(format_number(29.7f), "29.7");
    EXPECT_EQ(format_number(0), "0");
    EXPECT_EQ(format_number(1.27f), "1.27");
    EXPECT_EQ(format_number(2.5f), "2.5");
}

TEST(Numbers, CompactBelowTheWideWidth) {
    EXPECT_FALSE(is_compact(1180.0f));
    EXPECT_TRUE(is_compact(1179.9f));
}

TEST(Numbers, PaperAndPresetTexts) {
    const i18n::I18n en("en");
    EXPECT_EQ(paper_label(en, 0), "A4   21 \u00D7 29.7 cm");
    EXPECT_EQ(paper_label(en, 1), "Letter   21.59 \u00D7 27.94 cm");
    EXPECT_EQ(paper_label(en, 2), "A5   14.8 \u00D7 21 cm");
    EXPECT_EQ(paper_label(en, 3), "Legal   21.59 \u00D7 35.56 cm");
    EXPECT_EQ(preset_detail(en, 2), "Top 2.54 \u00B7 Bottom 2.54 \u00B7 Left 1.91 \u00B7 Right 1.91 cm");
    EXPECT_EQ(preset_detail(en, 4), "Top 2 \u00B7 Bottom 2 \u00B7 Left 3 \u00B7 Right 1.5 cm");
    // The argument is a count of cells, not an index: 8 lies seven steps of 21 after the first.
    // Zero is held at the first cell instead of falling to 9 - 21.
    EXPECT_FLOAT_EQ(grid_offset(0), 9);
    EXPECT_FLOAT_EQ(grid_offset(8), 9 + 21 * 7);
}

// Presets are compared with a tolerance because margins pass through points and back. 2.545 is
// 0.005 cm from 2.54 and matches; 2.56 is 0.02 away and does not.
TEST(MarginPreset, MatchesWithinAHundredthOfACentimetre) {
    using dialogs::MarginPreset;
    using dialogs::cm_to_pt;
    // The order is top, right, bottom, left, which differs from the order in the preset labels.
    const auto page = [](float top, float right, float bottom, float left) {
        core::document::PageSetup s;
        s.margin_top = cm_to_pt(top), s.margin_right = cm_to_pt(right);
        s.margin_bottom = cm_to_pt(bottom), s.margin_left = cm_to_pt(left);
        return s;
    };
    EXPECT_EQ(MarginPreset::matching(page(2.545f, 2.545f, 2.545f, 2.545f)), 0u);
    EXPECT_EQ(MarginPreset::matching(page(2.56f, 2.56f, 2.56f, 2.56f)), std::nullopt);
    EXPECT_EQ(MarginPreset::matching(page(2.5f, 2.5f, 2.5f, 2.5f)), std::nullopt);
    EXPECT_EQ(MarginPreset::matching(page(2, 1.5f, 2, 3)), 4u);
    EXPECT_EQ(MarginPreset::matching(page(2.54f, 1.91f, 2.54f, 1.91f)), 2u);
    core::document::PageSetup letter;
    letter.width = 612, letter.height = 792, letter.header_distance = 20;
    const auto moderate = dialogs::margin_presets()[2].apply(letter);
    // 1.91 cm is 1.91 / 2.54 * 72 = 54.14 points. Paper size and header distance are not part of a
    // preset and must pass through unchanged.
    EXPECT_FLOAT_EQ(moderate.margin_left, 54.141735f);
    EXPECT_FLOAT_EQ(moderate.margin_top, 72.0f);
    EXPECT_EQ(moderate.width, 612);
    EXPECT_EQ(moderate.header_distance, 20);
}

TEST(DateFormats, FiveFormsInTheCatalogsLanguage) {
    const i18n::I18n en("en");
    // The last field is seconds since midnight: 9 * 3600 + 5 * 60 + 59 is 09:05:59. The time is
    // cut to the minute, not rounded, so it shows 09:05.
    const dialogs::LocalDateTime march{2026, 3, 3, 9 * 3600 + 5 * 60 + 59};
    const std::array<std::string, 5> want{"03.03.2026", "2026-03-03", "March 3, 2026", "09:05", "03.03.2026 09:05"};
    EXPECT_EQ(dialogs::date_formats(en, march), want);
    const auto first = dialogs::date_formats(en, {2025, 1, 1, 0});
    EXPECT_EQ(first[0], "01.01.2025");
    EXPECT_EQ(first[1], "2025-01-01");
    EXPECT_EQ(first[2], "January 1, 2025");
    EXPECT_EQ(first[3], "00:00");
    EXPECT_EQ(dialogs::date_formats(en, {2025, 1, 1, 86399})[3], "23:59");
    // The year is written without padding and with its sign, while month and day keep two digits.
    EXPECT_EQ(dialogs::date_formats(en, {-44, 3, 15, 0})[1], "-44-03-15");
    const i18n::I18n ru("ru");
    // The whole pattern comes from the catalog, not just the month's name: Russian puts the day
    // first and adds its own ending.
    EXPECT_EQ(dialogs::date_formats(ru, march)[2], "3 марта 2026 г.");
    // A month the catalogs lack shows its key.
    EXPECT_NE(dialogs::date_formats(en, {2025, 13, 1, 0})[2].find("editor.month_13"), std::string::npos);
}

TEST(SpecialCharacters, SixtyFourEntriesInTheirGroups) {
    const auto all = dialogs::special_characters();
    ASSERT_EQ(all.size(), 64u);
    EXPECT_EQ(all[16], "so\u02BBm");
    EXPECT_EQ(all[16].size(), 5u);  // four characters, one of them two bytes
    EXPECT_EQ(all[59], "\u2116");
    const auto groups = dialogs::symbol_groups();
    ASSERT_EQ(groups.size(), 3u);
    EXPECT_EQ(groups[0].key, "editor.symbols_letters");
    EXPECT_EQ(groups[0].symbols.size(), 30u);
    EXPECT_EQ(groups[0].symbols.front(), "\u04D9");
    EXPECT_EQ(groups[1].symbols.size(), 4u);
    EXPECT_EQ(groups[1].symbols.front(), "o\u02BB");
    EXPECT_EQ(groups[2].symbols.size(), 30u);
}

// Remembering a symbol again moves it to the front instead of adding it twice. With eleven
// different symbols the oldest, all[0], drops out, so the last one left is all[1].
TEST(RecentSymbols, NewestFirstWithoutRepeatsAtMostTen) {
    std::vector<std::string> recent;
    remember_symbol(recent, "\u2116");
    remember_symbol(recent, "\u00A9");
    remember_symbol(recent, "\u2116");
    EXPECT_EQ(recent, (std::vector<std::string>{"\u2116", "\u00A9"}));
    recent.clear();
    const auto all = dialogs::special_characters();
    for (std::size_t i = 0; i < 11; ++i)
        remember_symbol(recent, all[i]);
    ASSERT_EQ(recent.size(), 10u);
    EXPECT_EQ(recent.front(), all[10]);
    EXPECT_EQ(recent.back(), all[1]);
}

// Steps that would pass a bound end on it: 2.8 goes to 3 and 0.52 to 0.5.
TEST(Zoom, StepsStayWithinHalfAndThree) {
    EXPECT_FLOAT_EQ(zoom_in(2.8f), 3.0f);
    EXPECT_FLOAT_EQ(zoom_out(0.52f), 0.5f);
    EXPECT_FLOAT_EQ(zoom_in(1.0f), 1.1f);
}

// No status gives no line at all, not an empty one. Two different statuses share "No dictionary",
// so the status cannot be told from the text.
TEST(SpellStatusLine, OneLinePerStatus) {
    const i18n::I18n en("en");
    using Tag = spell::SpellStatus::Tag;
    EXPECT_EQ(spell_status_line(en, std::nullopt), std::nullopt);
    EXPECT_EQ(spell_status_line(en, spell::SpellStatus::downloading(0.426f)), "Downloading 43%");
    EXPECT_EQ(spell_status_line(en, spell::SpellStatus{Tag::Off}), "Spelling is off");
    EXPECT_EQ(spell_status_line(en, spell::SpellStatus{Tag::NotInstalled}), "No dictionary");
    EXPECT_EQ(spell_status_line(en, spell::SpellStatus{Tag::Unavailable}), "No dictionary");
    EXPECT_EQ(spell_status_line(en, spell::SpellStatus{Tag::Loading}), "Loading\u2026");
    EXPECT_EQ(spell_status_line(en, spell::SpellStatus{Tag::Ready}), "Checking spelling");
}

// The ribbon's own actions are numbered on from the last command, 31, so adding or moving a
// command shifts them and breaks these checks.
TEST(RibbonAction, CommandsKeepTheirTagsAndTheRibbonsFollow) {
    EXPECT_EQ(tag(RibbonAction(Command(rich::command::ToggleBold{}))), 2);
    EXPECT_EQ(tag(RibbonAction(Command(rich::command::FormatPainter{}))), 31);
    EXPECT_EQ(tag(RibbonAction(action::Screen{ScreenAction::Replace})), 32);
    EXPECT_EQ(tag(RibbonAction(action::ParagraphDialog{})), 34);
    EXPECT_EQ(tag(RibbonAction(action::ToggleSpelling{true})), 38);
    EXPECT_EQ(tag(RibbonAction(action::Dictionaries{})), 39);
}

// Polls for at most 2000 * 5 ms, about ten seconds, and then returns null so that a scan which
// never finishes fails the test instead of hanging it in this loop.
const std::vector<std::string>* wait_for(FamilyList& list) {
    for (int i = 0; i < 2000; ++i) {
        if (const auto* got = list.get())
            return got;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return nullptr;
}

// The scan is held until release is set, so both early calls must find nothing; a get() that
// waited for the scan would never return here. The list is declared after the values its scan
// captures, so it is destroyed before them.
TEST(FamilyList, ScansOnceOffTheCallersThread) {
    std::atomic<int> scans{0};
    std::atomic<bool> release{false};
    const auto caller = std::this_thread::get_id();
    std::thread::id scanner;
    FamilyList list([&] {
        ++scans;
        scanner = std::this_thread::get_id();
        while (!release)
            std::this_thread::yield();
        return std::vector<std::string>{"Noto Sans", "Noto Serif"};
    });
    EXPECT_EQ(list.get(), nullptr);
    EXPECT_EQ(list.get(), nullptr);
    release = true;
    const auto* families = wait_for(list);
    ASSERT_NE(families, nullptr);
    EXPECT_EQ(families->size(), 2u);
    // The two early calls and all the polling together must have started one scan.
    EXPECT_EQ(scans, 1);
    EXPECT_NE(scanner, caller);
}

// An exception that escaped the scanning thread would end the whole program. It turns into an
// empty list, which counts as loaded, so callers stop waiting.
TEST(FamilyList, AThrowingScanStoresAnEmptyList) {
    FamilyList list([]() -> std::vector<std::string> { throw std::runtime_error("no fonts"); });
    const auto* families = wait_for(list);
    ASSERT_NE(families, nullptr);
    EXPECT_TRUE(families->empty());
}

// The search text must already be in lower case, which is why the test passes it through lower().
// An empty text matches every family, and matches keep the order of the list.
TEST(FilterFamilies, AnyCaseAnywhereInTheName) {
    const std::vector<std::string> all{"Noto Sans", "Noto Serif", "DejaVu Serif", "Liberation Mono"};
    EXPECT_EQ(filter_families("", all).size(), 4u);
    const auto serif = filter_families(lower("SERIF"), all);
    ASSERT_EQ(serif.size(), 2u);
    EXPECT_EQ(serif[0], "Noto Serif");
    EXPECT_EQ(serif[1], "DejaVu Serif");
    EXPECT_TRUE(filter_families("xyz", all).empty());
}

} // namespace
} // namespace app::editor::ribbon
