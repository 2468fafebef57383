// Styles parts the fuzz target made that once broke a save (fuzz-inputs/
// styles-*): each parses, takes a bold and a date format, and what is
// written parses again with every format it had.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "core/workbook/style.hpp"
#include "tests/support/files.hpp"

namespace core::workbook::style {
namespace {

TEST(StylesFuzzInputs, EditedPartsReadAgain) {
    const auto folder = std::filesystem::path(RAVILO_SOURCE_DIR) / "tests/core/workbook/fuzz-inputs";
    int seen = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        const auto name = entry.path().filename().string();
        if (!name.starts_with("styles-"))
            continue;
        auto styles = Styles::parse(test_support::read_file(entry.path()), {});
        ASSERT_TRUE(styles) << name << ": " << styles.error().text();
        const std::size_t formats = styles->formats.size();
        for (const CellEdit& edit : {CellEdit{decltype(CellEdit::value)(std::in_place_index<0>, true)},
                                     CellEdit{decltype(CellEdit::value)(std::in_place_index<5>, NumberFormat::Date)}})
            ASSERT_TRUE(styles->derive(0, edit)) << name;
        auto written = styles->to_bytes();
        ASSERT_TRUE(written) << name << ": " << written.error().text();
        auto again = Styles::parse(*written, {});
        ASSERT_TRUE(again) << name << ": " << again.error().text() << "\n" << *written;
        EXPECT_GE(again->formats.size(), formats) << name;
        ++seen;
    }
    EXPECT_GT(seen, 0);
}

} // namespace
} // namespace core::workbook::style
