/*
 * Asks a loopback HTTP server for the version of a remote file and checks which headers of the
 * redirect chain count. `routes` sets up the answers and `probe_of` runs the coroutine to its end
 * on the shared runtime, so the tests read as plain calls. Failures must come back as network
 * errors that carry the URL first asked.
 */
#include "core/downloads/probe.hpp"

#include <gtest/gtest.h>

#include "tests/core/http/loopback_server.hpp"

using namespace core;
using namespace core::downloads;
using test_support::LoopbackServer;

namespace {

// Upper case on purpose: the first test expects the same digest in lower case.
const std::string digest(64, 'A');

void routes(httplib::Server& server, const LoopbackServer&) {
    server.Get("/mirror", [](const httplib::Request&, httplib::Response& response) {
        // The linked digest and size appear on this redirect and not on /final, so a probe that
        // looked at the last answer alone would miss them.
        response.status = 302;
        response.set_header("Location", "/final");
        response.set_header("X-Linked-Etag", "\"" + digest + "\"");
        response.set_header("X-Linked-Size", "1234");
    });
    server.Get("/final", [](const httplib::Request&, httplib::Response& response) {
        response.set_header("ETag", "W/\"v2\"");
        response.set_content("abcde", "application/octet-stream");
    });
    server.Get("/short-digest", [](const httplib::Request&, httplib::Response& response) {
        // 40 characters instead of the 64 of a SHA-256 in hex.
        response.set_header("X-Linked-Etag", std::string(40, 'a'));
        response.set_content("", "application/octet-stream");
    });
    server.Get("/not-modified", [](const httplib::Request&, httplib::Response& response) { response.status = 304; });
    server.Get(R"(/loop/(\d+))", [](const httplib::Request& request, httplib::Response& response) {
        response.status = 301;
        // Each answer points to the next number, /loop/0 to /loop/1 and so on, so the chain ends
        // only when the client gives up.
        response.set_header("Location", "/loop/" + std::to_string(std::stoi(request.matches[1]) + 1));
    });
    server.Get("/to-file", [](const httplib::Request&, httplib::Response& response) {
        response.status = 302;
        response.set_header("Location", "file:///etc/passwd");
    });
    server.Get("/gone", [](const httplib::Request&, httplib::Response& response) { response.status = 410; });
}

Result<RemoteVersion> probe_of(const std::string& url) {
    return runtime::Runtime::shared().block_on(probe(url));
}

TEST(Probe, TakesTheLinkedDigestFromTheRedirectAndTheEtagFromTheEnd) {
    LoopbackServer server(routes);
    const auto remote = probe_of(server.url("/mirror"));
    ASSERT_TRUE(remote) << remote.error().text();
    EXPECT_EQ(remote->sha256, std::string(64, 'a'));
    // The linked size from the redirect wins over the 5 bytes that /final serves.
    EXPECT_EQ(remote->size, 1234u);
    // The weak mark W/ and the quotes are gone from the tag.
    EXPECT_EQ(remote->etag, "v2");
}

TEST(Probe, ReadsTheLengthAndIgnoresAShortDigest) {
    LoopbackServer server(routes);
    const auto final = probe_of(server.url("/final"));
    ASSERT_TRUE(final);
    EXPECT_EQ(final->size, 5u);
    const auto empty = probe_of(server.url("/short-digest"));
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->sha256, std::nullopt);
    EXPECT_EQ(empty->size, std::nullopt); // a length of 0 counts as none
}

TEST(Probe, FailuresNameTheUrlAsked) {
    LoopbackServer server(routes);
    const std::pair<std::string, std::string> cases[] = {
        {"/not-modified", "redirect without location"},
        {"/loop/0", "too many redirects"},
        {"/to-file", "refused redirect to file"},
        {"/gone", "HTTP status 410"},
    };
    // For /loop/0 the error must name /loop/0 itself, not the address where the chain was cut off.
    for (const auto& [path, text] : cases) {
        const auto remote = probe_of(server.url(path));
        ASSERT_FALSE(remote) << path;
        EXPECT_EQ(remote.error(), CoreError::network(server.url(path) + ": " + text));
    }
}

} // namespace
