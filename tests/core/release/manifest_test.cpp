/*
 * Parses release manifests, decides whether one offers an update to a given version, and fetches
 * them over HTTP from a loopback server. The sample text good serves both the parser test and the
 * server's routes, so its version is also what a successful fetch must return. Errors are told
 * apart by kind: content that does not fit is Config, while a failed status, a malformed address
 * or a timeout is Network. The offer step works on a manifest already in memory and needs no
 * server.
 */
#include "core/release/manifest.hpp"

#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include "tests/core/http/loopback_server.hpp"

namespace {

using namespace core;
using namespace core::release;
using test_support::LoopbackServer;

// The key extra is unknown to the reader and must not make it fail. The linux asset has null for
// its digest and size.
const std::string good = R"({
  "version": "0.2.15",
  "published_at": "2026-12-01T10:00:00Z",
  "min_supported_version": "0.2.0",
  "notes": "Faster OCR",
  "extra": [1, 2],
  "assets": {
    "windows-x64": {"url": "https://dl.example.com/r-0.2.15.msi", "sha256": "ab12", "size": 52428800},
    "linux-x64": {"url": "https://dl.example.com/r.tar.gz", "sha256": null, "size": null}
  }
})";

TEST(ReleaseManifest, ReadsEveryKeyAndKeepsTheDigest) {
    const auto manifest = ReleaseManifest::parse(good);
    ASSERT_TRUE(manifest) << manifest.error().text();
    EXPECT_EQ(manifest->version, "0.2.15");
    EXPECT_EQ(manifest->published_at, "2026-12-01T10:00:00Z");
    EXPECT_EQ(manifest->min_supported_version, "0.2.0");
    EXPECT_EQ(manifest->notes, "Faster OCR");
    ASSERT_EQ(manifest->assets.size(), 2u);
    EXPECT_EQ(manifest->assets.at("windows-x64"),
              (ReleaseAsset{"https://dl.example.com/r-0.2.15.msi", "ab12", 52428800}));
    // A null reads the same as an absent value: both optional fields stay empty.
    EXPECT_EQ(manifest->assets.at("linux-x64"), (ReleaseAsset{"https://dl.example.com/r.tar.gz", {}, {}}));
}

TEST(ReleaseManifest, RefusesWhatDoesNotFit) {
    struct Case {
        std::string json, message;
    };
    // The version is quoted in the message exactly as it came, spaces included. Assets are checked
    // too: url is required, and a negative size is refused.
    const Case cases[] = {
        {R"({"assets": {}})", "invalid release manifest: missing field `version`"},
        {R"({"version": "soon"})", "invalid release manifest version 'soon'"},
        {R"({"version": " 0.2.15x "})", "invalid release manifest version ' 0.2.15x '"},
        {R"({"version": 3})", "invalid release manifest: invalid type for `version`, expected a string"},
        {R"({"version": "1.0.0", "assets": {"windows-x64": {"size": 1}}})",
         "invalid release manifest: missing field `url`"},
        {R"({"version": "1.0.0", "assets": {"windows-x64": {"url": "u", "size": -1}}})",
         "invalid release manifest: invalid value for `size`, expected a non-negative integer"},
    };
    for (const Case& c : cases) {
        const auto manifest = ReleaseManifest::parse(c.json);
        ASSERT_FALSE(manifest) << c.json;
        EXPECT_EQ(manifest.error().kind(), ErrorKind::Config) << c.json;
        EXPECT_EQ(manifest.error().text(), "configuration error: " + c.message) << c.json;
    }
    // Empty text, a list in place of an object, and an object cut short all fail. Only the start
    // of the message is compared, so the wording of the detail after it is left open.
    for (std::string_view broken : {"", "[]", "{\"version\": \"1.0.0\""})
        EXPECT_TRUE(ReleaseManifest::parse(broken).error().text().starts_with("configuration error: invalid release manifest: ")) << broken;
}

TEST(ReleaseManifest, OffersOnlyANewerReleaseAndFallsBackToThePage) {
    const std::string page = "https://example.com/download";
    auto with = [](std::string version, std::map<std::string, ReleaseAsset> assets = {}) {
        return ReleaseManifest{std::move(version), {}, {}, {}, std::move(assets)};
    };
    // The leading space in the address is handed on unchanged, as the case that offers asset.url
    // expects.
    const ReleaseAsset asset{" https://dl.example.com/r.msi", "ab", 7};
    struct Case {
        ReleaseManifest manifest;
        std::string_view current;
        std::optional<AppRelease> offered;
    };
    // A pre-release ranks below its release: 0.2.15-beta.1 is offered to 0.2.14 but not to 0.2.15.
    // A leading v is accepted and kept in the offer. A current version that cannot be read still
    // gets the offer, while an unreadable manifest version is not offered. Platform keys match by
    // exact case, and an address of blanks alone counts as missing, which also drops its size of
    // 9.
    const Case cases[] = {
        {with("0.2.14"), "0.2.14", std::nullopt},
        {with("0.2.13"), "0.2.14", std::nullopt},
        {with("v0.2.15"), "0.2.14", AppRelease{"v0.2.15", page, {}}},
        {with("0.2.15-beta.1"), "0.2.14", AppRelease{"0.2.15-beta.1", page, {}}},
        {with("0.2.15-beta.1"), "0.2.15", std::nullopt},
        {with("0.2.15"), "dev build", AppRelease{"0.2.15", page, {}}},
        {with("bad"), "0.2.14", std::nullopt},
        {with("0.2.15", {{"windows-x64", asset}}), "0.2.14", AppRelease{"0.2.15", asset.url, 7}},
        {with("0.2.15", {{"linux-x64", asset}}), "0.2.14", AppRelease{"0.2.15", page, {}}},
        {with("0.2.15", {{"Windows-x64", asset}}), "0.2.14", AppRelease{"0.2.15", page, {}}},
        {with("0.2.15", {{"windows-x64", {" \t", {}, 9}}}), "0.2.14", AppRelease{"0.2.15", page, {}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(offer(c.manifest, c.current, platform_key(), page), c.offered) << c.manifest.version << " " << c.current;
    // Without a platform key no asset can be chosen, so the page is offered even though the
    // manifest has one.
    EXPECT_EQ(offer(with("0.2.15", {{"windows-x64", asset}}), "0.2.14", std::nullopt, page), (AppRelease{"0.2.15", page, {}}));
    // The table above relies on this value, since its windows-x64 asset is picked through
    // platform_key.
    EXPECT_EQ(platform_key(), "windows-x64");
}

void routes(httplib::Server& server, const LoopbackServer&) {
    server.Get("/good", [](const httplib::Request&, httplib::Response& response) {
        response.set_content(good, "application/json");
    });
    // The byte e9 is an accented e in Latin-1, but on its own it is not valid UTF-8.
    server.Get("/latin1", [](const httplib::Request&, httplib::Response& response) {
        response.set_content("{\"version\": \"1.0.0\", \"notes\": \"caf\xe9\"}", "application/json");
    });
    server.Get("/missing", [](const httplib::Request&, httplib::Response& response) { response.status = 404; });
    // Whatever its path suggests, this route answers with a redirect to /good.
    server.Get("/teapot", [](const httplib::Request&, httplib::Response& response) {
        response.status = 302;
        response.set_header("Location", "/good");
    });
    // 10 << 20 is 10485760 bytes, ten times the cap named in the expected error.
    server.Get("/huge", [](const httplib::Request&, httplib::Response& response) {
        response.set_content("{\"version\": \"1.0.0\", \"notes\": \"" + std::string(10 << 20, 'x') + "\"}",
                             "application/json");
    });
    server.Get("/slow", [](const httplib::Request&, httplib::Response& response) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        response.set_content(good, "application/json");
    });
}

TEST(ReleaseManifest, FetchesOverHttp) {
    LoopbackServer server(routes);
    // block_on waits for each fetch to end, so the requests run one after another.
    auto fetch = [&](std::string path) { return runtime::Runtime::shared().block_on(fetch_manifest(server.url(path))); };
    const auto manifest = fetch("/good");
    ASSERT_TRUE(manifest) << manifest.error().text();
    EXPECT_EQ(manifest->version, "0.2.15");
    EXPECT_EQ(fetch("/teapot")->version, "0.2.15"); // redirects are followed
    // The invalid byte is replaced by U+FFFD, three bytes in UTF-8, and the manifest is still
    // accepted.
    EXPECT_EQ(fetch("/latin1")->notes, "caf\xef\xbf\xbd");
    EXPECT_EQ(fetch("/missing").error().kind(), ErrorKind::Network);
    EXPECT_EQ(runtime::Runtime::shared().block_on(fetch_manifest("not a url")).error().kind(), ErrorKind::Network);
    // Ten megabytes are refused at the cap, not read whole and parsed.
    const auto huge = fetch("/huge");
    ASSERT_FALSE(huge);
    EXPECT_EQ(huge.error().text(), "configuration error: invalid release manifest: the body is larger than 1048576 bytes");
    // The limit of 300 ms runs out well before the route's sleep of 1500 ms ends.
    const auto slow = runtime::Runtime::shared().block_on(
        fetch_manifest(server.url("/slow"), {.time = std::chrono::milliseconds(300)}));
    EXPECT_EQ(slow.error().kind(), ErrorKind::Network);
}

} // namespace
