/*
 * Checks small contracts that need no running service: the session lock and start line of the
 * crash bootstrap, the names of the AI providers, the level and link rules for notifications, and
 * the keys of queued downloads. The tests share no fixture or state. Most run a table of inputs
 * through one function, with near misses placed next to the accepted forms so that a looser match
 * fails.
 */
#include <gtest/gtest.h>

#include "core/ai/provider_kind.hpp"
#include "app/centres/crash.hpp"
#include "app/centres/feeds.hpp"
#include "app/downloads/model_downloads.hpp"
#include "tests/support/files.hpp"
#include "tests/support/temp_dir.hpp"

namespace {

TEST(Crash, BootstrapMarksTheSessionAndLogsItsStart) {
    test_support::TempDir dir;
    core::paths::AppPaths paths;
    paths.data = dir / "data";
    paths.config = dir / "config";
    paths.cache = dir / "cache";
    app::crash::Bootstrap started = app::crash::bootstrap(paths, core::config::Settings::defaults());
    EXPECT_TRUE(std::filesystem::exists(paths.session_lock()));
    // Read while the marker is still held, so the start line must already be on disk by the time
    // bootstrap returns. The newline in the search pins the version as the end of the line.
    const std::string log = test_support::read_file(paths.app_log());
    EXPECT_NE(log.find(std::string(" INFO session started v") + RAVILO_VERSION + "\n"), std::string::npos) << log;
    started.marker.end();
    EXPECT_FALSE(std::filesystem::exists(paths.session_lock()));
    started.marker.end(); // already gone: ignored
}

TEST(Ai, ProviderKinds) {
    using core::ai::ProviderKind;
    for (const auto& [text, kind] : std::vector<std::pair<std::string_view, ProviderKind>>{
             {"anthropic", ProviderKind::Anthropic},
             {"openai_compatible", ProviderKind::OpenAiCompatible},
             {"local", ProviderKind::Local}}) {
        // An assert, as the next check would say little about a text that parsed to the wrong
        // kind. Text and secret name must stay equal in both directions.
        ASSERT_EQ(core::ai::parse_provider_kind(text), kind);
        EXPECT_EQ(core::ai::secret_name(kind), text);
    }
    // Parsing is exact: a capital, a leading space, an empty text and a shortened name are each
    // refused, and the error repeats the input unchanged.
    for (const std::string_view text : {"Anthropic", " local", "", "openai"}) {
        const core::Result<ProviderKind> parsed = core::ai::parse_provider_kind(text);
        ASSERT_FALSE(parsed) << text;
        EXPECT_EQ(parsed.error().kind(), core::ErrorKind::Config);
        EXPECT_EQ(*parsed.error().as_text(), "unknown ai provider: " + std::string(text));
    }
}

TEST(Feeds, CriticalLevelInAnyCase) {
    // Case is ignored but blanks are not trimmed, so "critical " with its trailing space is not
    // critical.
    for (const auto& [level, critical] : std::vector<std::pair<std::string, bool>>{
             {"critical", true}, {"CRITICAL", true}, {"Critical", true}, {"critical ", false}, {"warning", false}}) {
        core::notifications::RovidizNotification notification;
        notification.level = level;
        EXPECT_EQ(notification.critical(), critical) << level;
    }
}

TEST(Feeds, SafeUrlsAreHttpWithAHost) {
    for (const auto& [link, safe] : std::vector<std::pair<std::string, bool>>{
             {"https://example.org/news", true},
             {"HTTP://Example.org", true},
             {"javascript:alert(1)", false},
             {"file:///etc/passwd", false},
             {"https://", false},
             {"", false},
             {"notes", false}}) {
        // An accepted link comes back exactly as given: the capitals of the second row survive. A
        // scheme without a host is refused like a foreign scheme.
        EXPECT_EQ(core::notifications::safe_url(link), safe ? std::optional<std::string>(link) : std::nullopt)
            << link;
    }
}

TEST(Feeds, ADownloadIsQueuedOncePerUpdateKey) {
    const core::tessdata::CatalogEntry uzbek{"uzb", "Uzbek", "Latin", {{"fast", "https://e/fast"}, {"best", "https://e/best"}}};
    app::downloads::ModelDownloads downloads;
    const app::downloads::ModelRequest fast = app::downloads::ModelRequest::create(uzbek, "fast", false);
    EXPECT_EQ(fast.url, "https://e/fast");
    // The key the model checks use, so that an offered update finds its download.
    EXPECT_EQ(fast.key(), core::tessdata::UpdateCheck({"uzb", "fast"}).key());
    downloads.request(fast);
    downloads.request(fast);
    // The key covers language and variant together: "uzb" with "best" is a second entry beside
    // "fast", while "eng" with "fast" stays unknown although its variant is queued.
    downloads.request(app::downloads::ModelRequest::create(uzbek, "best", true));
    EXPECT_TRUE(downloads.is_pending(fast.key()));
    EXPECT_TRUE(downloads.is_pending(core::tessdata::UpdateCheck({"uzb", "best"}).key()));
    EXPECT_FALSE(downloads.is_pending(core::tessdata::UpdateCheck({"eng", "fast"}).key()));
}

} // namespace
