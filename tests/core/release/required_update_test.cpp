/*
 * Checks how the lowest versions asked for by a heartbeat and a manifest combine into the one
 * version that a running build must reach. A table of cases drives required_update, and a second
 * test pins the strict ordering of is_newer on which "greater" rests.
 */
#include "core/release/required_update.hpp"

#include <gtest/gtest.h>

namespace {

using core::release::is_newer;
using core::release::required_update;

TEST(Release, RequiredUpdate) {
    using Min = std::optional<std::string_view>;
    struct Case {
        std::string_view running;
        Min heartbeat, manifest;
        std::optional<std::string> required;
    };
    // The answer is the winning text, not a rebuilt version: the leading v stays, while the blank
    // and the line break around it are trimmed.
    const std::vector<Case> cases = {
        {"0.2.14", "0.3.0", std::nullopt, "0.3.0"},
        {"0.2.14", std::nullopt, " v0.3.0\n", "v0.3.0"},
        {"0.2.14", "0.2.14", "0.2.13", std::nullopt},       // not strictly greater
        {"0.2.14", "0.4.0", "0.3.0", "0.4.0"},              // the highest
        {"0.2.14", "0.3.0", "0.4.0", "0.4.0"},
        {"0.2.14", "0.3.0", "v0.3.0", "v0.3.0"},            // equal: the manifest's
        {"0.2.14", "soon", "0.3.0", "0.3.0"},               // unparsable skipped
        {"0.2.14", "soon", "later", std::nullopt},
        {"0.2.14", "", std::nullopt, std::nullopt},
        {"dev build", "9.0.0", "9.0.0", std::nullopt},      // running does not parse
        {"0.2.14", "0.3.0-beta.1", std::nullopt, "0.3.0-beta.1"},
        {"0.3.0", "0.3.0-beta.1", std::nullopt, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(required_update(c.running, c.heartbeat, c.manifest), c.required)
            << c.running << " " << c.heartbeat.value_or("-") << " " << c.manifest.value_or("-");
}

TEST(Release, IsNewer) {
    EXPECT_TRUE(is_newer("0.2.15", "0.2.14"));
    EXPECT_TRUE(is_newer("v1.0.0", "0.9.9"));
    EXPECT_FALSE(is_newer("0.2.14", "0.2.14"));
    // A pre-release sorts below its release. In the two checks after it, text that does not parse,
    // on either side, gives false instead of an error.
    EXPECT_FALSE(is_newer("1.0.0-rc.1", "1.0.0"));
    EXPECT_FALSE(is_newer("", "0.2.14"));
    EXPECT_FALSE(is_newer("1.0.0", "unknown"));
}

} // namespace
