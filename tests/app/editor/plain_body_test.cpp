/*
 * Runs a table of file extensions through two independent lookups, one for the delimiter and one
 * for the monospace face, and checks both answers for each.
 */
#include <gtest/gtest.h>

#include "app/editor/plain/plain_body.hpp"

namespace app::editor::plain {
namespace {

TEST(PlainBodySettings, TheExtensionPicksTheDelimiterAndTheFace) {
    struct Case {
        std::string_view extension;
        std::optional<Delimiter> delimiter;
        bool monospace;
    };
    // Letter case does not matter, and a monospace face does not imply a delimiter: "json" has the
    // first without the second.
    const Case cases[] = {
        {"csv", Delimiter::Comma, true}, {"CSV", Delimiter::Comma, true}, {"tsv", Delimiter::Tab, true},
        {"Tab", Delimiter::Tab, true},   {"TXT", std::nullopt, false},    {"md", std::nullopt, false},
        {"srt", std::nullopt, false},    {"", std::nullopt, false},       {"json", std::nullopt, true},
        {"cpp", std::nullopt, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(delimiter_for_extension(c.extension), c.delimiter) << c.extension;
        EXPECT_EQ(monospace_for_extension(c.extension), c.monospace) << c.extension;
    }
}

} // namespace
} // namespace app::editor::plain
