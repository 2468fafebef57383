/*
 * Drives the account client over real HTTP against in-process fake services and checks both what
 * goes on the wire and how each answer is classified. Each test registers handlers by path, builds
 * a client on the fake's base URL, blocks on the returned task, then inspects the result and the
 * requests the fake recorded. Plain calls and streams come first, then calls on a `Session`, which
 * the client may refresh and update in place before or after sending. Those mostly run against
 * `TokenService`, whose generation counter decides which tokens are current. Time is passed in as
 * an argument in nearly all of them, so expiry is tested without waiting. The last tests cover
 * reply size caps and avatar redirects.
 */
#include "core/account/account_client.hpp"

#include <atomic>
#include <functional>
#include <thread>

#include <fmt/format.h>

#include <gtest/gtest.h>

#include "tests/core/account/fake_service.hpp"
#include "tests/core/account/jwt.hpp"
#include "tests/support/long_reply.hpp"

using namespace core;
using namespace core::account;
using namespace std::chrono_literals;
using test_support::FakeService;

namespace {

// Paths carry no leading slash, because the fake registers and records them in that form. A full
// URL is therefore `base_url() + "/" + path`.
constexpr const char* heartbeat = "ravilo.rovidiz.v1.RovidizService/Heartbeat";
constexpr const char* refresh_path = "ravilo.auth.v1.AuthService/Refresh";
constexpr const char* devices_path = "ravilo.billing.v1.BillingService/ListDevices";
constexpr const char* download = "ravilo.documents.v1.DocumentsService/Download";

// Blocks the calling thread on the shared runtime until the task is done, so test bodies stay
// synchronous. It may be called from several threads at once, as the eight-caller refresh test
// does.
template <typename T>
T run(runtime::Task<T> task) {
    return runtime::Runtime::shared().block_on(std::move(task));
}

// The suffix is appended to the base URL as it stands, to try odd spellings of it. Tests that need
// to share or observe refreshes pass their own gate; the others leave it null.
AccountClient client_of(const FakeService& fake, const std::string& suffix = "",
                        std::shared_ptr<RefreshGate> gate = nullptr) {
    return AccountClient::create(fake.base_url() + suffix, 10s, std::move(gate)).value();
}

std::string frame(std::uint8_t flags, std::string_view body) { return test_support::connect_frame(flags, body); }

TEST(AccountClient, PostsCompactSortedJsonWithTheConnectHeaders) {
    FakeService fake;
    fake.reply(heartbeat, 200, R"({"ok":true,"latestVersion":"0.3.0"})");
    // The base URL ends in two slashes here, yet the path recorded below must equal `heartbeat`
    // exactly, with no extra slash in front.
    const AccountClient client = client_of(fake, "//");
    const auto reply = run(client.call<HeartbeatReply>(heartbeat, Message{{"b", 1}, {"a", "ʻx"}}, "tok"));
    ASSERT_TRUE(reply) << reply.error().text();
    EXPECT_TRUE(reply->ok);
    EXPECT_EQ(reply->latest_version, "0.3.0");

    const auto got = fake.received();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].path, heartbeat);
    EXPECT_EQ(got[0].body, R"({"a":"ʻx","b":1})");
    EXPECT_EQ(got[0].header("Connect-Protocol-Version"), "1");
    EXPECT_EQ(got[0].header("Content-Type"), "application/json");
    EXPECT_EQ(got[0].header("Authorization"), "Bearer tok");
    EXPECT_EQ(got[0].header("User-Agent"), http::user_agent());
}

// One canned answer and the error it must become. The label is also used as the test's name
// suffix, so it has to be unique and made of letters, digits and underscores.
struct UnaryCase {
    const char* label;
    int status;
    std::string body;
    std::optional<CoreError> error; // none: the reply is read
};

// The rows pin down the fallbacks. A missing or empty message, or a body that is not a readable
// error object, gives "HTTP <status>", so 409 with an empty message reads "HTTP 409". A code
// outside the refusal set, such as "internal", gives a plain service error that keeps its message.
// Codes are matched with letter case, so "Unauthenticated" is not the sign-in error. A successful
// status with an empty body is an error, while "{}" is a valid reply with defaults.
std::vector<UnaryCase> unary_cases() {
    std::vector<UnaryCase> cases = {
        {"ok_empty_object", 200, "{}", std::nullopt},
        {"ok_empty_body", 200, "", CoreError::service("")},
        {"no_content", 204, "", CoreError::service("")},
        {"ok_wrong_type", 200, R"({"ok":"yes"})", CoreError::service("")},
        {"unauthenticated", 401, R"({"code":"unauthenticated","message":"token expired"})",
         CoreError::unauthenticated("token expired")},
        {"unauthenticated_capital", 401, R"({"code":"Unauthenticated","message":"m"})", CoreError::service("m")},
        {"html_401", 401, "<html><body>no</body></html>", CoreError::service("HTTP 401")},
        {"empty_message", 409, R"({"code":"already_exists","message":""})",
         CoreError::refused(RpcCode::AlreadyExists, "HTTP 409")},
        {"unknown_code", 500, R"({"code":"internal","message":"boom"})", CoreError::service("boom")},
        {"code_is_number", 500, R"({"code":5,"message":"boom"})", CoreError::service("HTTP 500")},
        {"extra_members", 503, R"({"code":"unavailable","message":"maintenance","details":[{"type":"x"}]})",
         CoreError::refused(RpcCode::Unavailable, "maintenance")},
        {"no_body", 502, "", CoreError::service("HTTP 502")},
    };
    // All of these codes are sent with the same status, 400, so only the code in the body can tell
    // them apart. The label points straight into the text from `rpc_code_text`, so that text has
    // to outlive the cases and end in a null character.
    for (RpcCode code : {RpcCode::AlreadyExists, RpcCode::InvalidArgument, RpcCode::NotFound,
                         RpcCode::FailedPrecondition, RpcCode::ResourceExhausted, RpcCode::PermissionDenied,
                         RpcCode::Unavailable})
        cases.push_back({rpc_code_text(code).data(), 400,
                         R"({"code":")" + std::string(rpc_code_text(code)) + R"(","message":"m"})",
                         CoreError::refused(code, "m")});
    return cases;
}

class UnaryAnswers : public testing::TestWithParam<UnaryCase> {};

// The service's code picks the error, never the HTTP status alone.
TEST_P(UnaryAnswers, MapToTheReplyOrTheServiceError) {
    const UnaryCase& c = GetParam();
    FakeService fake;
    fake.reply(heartbeat, c.status, c.body);
    const auto reply = run(client_of(fake).call<HeartbeatReply>(heartbeat, Message::object()));
    // The two sides must agree: a reply exactly when the row expects no error. The error is
    // printed only when there is one, since a successful result has none to read.
    ASSERT_EQ(reply.has_value(), !c.error) << (reply ? "" : reply.error().debug());
    if (!c.error)
        return;
    // The kind is compared for every failing row. The full comparison below is left out for rows
    // with an empty text, where the wording comes from the JSON reader and is not fixed here.
    EXPECT_EQ(reply.error().kind(), c.error->kind()) << reply.error().debug();
    if (!c.error->as_text() || !c.error->as_text()->empty()) { // empty: any JSON reader text
        EXPECT_EQ(reply.error(), *c.error);
    }
}

INSTANTIATE_TEST_SUITE_P(AccountClient, UnaryAnswers, testing::ValuesIn(unary_cases()),
                         [](const auto& info) { return std::string(info.param.label); });

// A 200 reply is registered on purpose: if the request did go out, the call would succeed and the
// test would fail. The empty record then shows that the refusal comes before anything is sent, so
// no second header can be slipped in through the token.
TEST(AccountClient, RefusesABearerWithALineBreakAndSendsNothing) {
    FakeService fake;
    fake.reply(heartbeat, 200, "{}");
    const auto reply = run(client_of(fake).call<Ack>(heartbeat, Message::object(), "tok\r\nX-Injected: 1"));
    ASSERT_FALSE(reply);
    EXPECT_EQ(reply.error().kind(), ErrorKind::Network);
    EXPECT_TRUE(fake.received().empty());
}

TEST(AccountClient, SendsSecretsOnlyOverHttpsOrToLoopback) {
    // Creating the client with a plain http address succeeds; the refusal comes when a call is
    // made. The address is from the range reserved for documentation, so no real host is meant to
    // answer. Looking for "https" in the text tells this refusal from an ordinary connection
    // failure, which would be a network error too.
    const AccountClient client = AccountClient::create("http://192.0.2.1:9", 5s).value();
    const auto login = run(client.call<ExchangeResponse>("ravilo.auth.v1.AuthService/Login", {{"password", "p"}}));
    ASSERT_FALSE(login);
    EXPECT_EQ(login.error().kind(), ErrorKind::Network);
    EXPECT_NE(login.error().text().find("https"), std::string::npos) << login.error().text();
}

TEST(AccountClient, NeverFollowsARedirectToAnotherOriginWithASecret) {
    FakeService elsewhere;
    elsewhere.reply(refresh_path, 200, R"({"token":"stolen"})");
    FakeService fake;
    const std::string target = elsewhere.base_url() + "/" + refresh_path;
    fake.on(refresh_path, [target](const httplib::Request&, httplib::Response& response) {
        // Status 307 keeps the method and the body, so a client that followed it would post the
        // refresh token to the second server. That server listens on another port, which makes it
        // another origin.
        response.set_redirect(target, 307);
    });
    Session session;
    session.refresh_token = "r";
    const auto refreshed = run(client_of(fake).refresh(session));
    ASSERT_FALSE(refreshed);
    EXPECT_EQ(refreshed.error().kind(), ErrorKind::Network);
    EXPECT_TRUE(elsewhere.received().empty());
}

// 9223372036854775807 is 2^63 - 1, the largest signed 64-bit value. Reading it through a double
// would round it to 2^63, so both forms have to be parsed as integers.
TEST(AccountClient, ReadsSixtyFourBitMembersAsNumbersOrTexts) {
    FakeService fake;
    fake.reply("ravilo.auth.v1.AuthService/Login", 200, R"({"data":{"userId":"9223372036854775807","token":"a"}})");
    fake.reply("ravilo.auth.v1.AuthService/Signup", 200, R"({"data":{"userId":9223372036854775807,"token":"a"}})");
    const AccountClient client = client_of(fake);
    const auto as_text = run(client.call<ExchangeResponse>("ravilo.auth.v1.AuthService/Login", Message::object()));
    const auto as_number = run(client.call<ExchangeResponse>("ravilo.auth.v1.AuthService/Signup", Message::object()));
    ASSERT_TRUE(as_text && as_number);
    EXPECT_EQ(as_text->data.user_id, INT64_MAX);
    EXPECT_EQ(as_number->data.user_id, as_text->data.user_id);
}

TEST(AccountClient, FetchesTheAvatarWithoutATokenWithinItsCap) {
    FakeService fake;
    // The length is given explicitly because the data ends in a zero byte, which a plain C string
    // would drop. The picture is exactly 5 bytes, the same as the cap used below, and must pass;
    // "big.png" has 6 and must not.
    fake.reply("avatar.png", 200, std::string("\x89PNG\0", 5), "image/png");
    fake.reply("big.png", 200, std::string(6, 'x'), "image/png");
    // This body has no declared length and goes on for as long as the client reads. The client can
    // only finish by counting bytes as they arrive: with 64 KiB blocks, a 1 MiB cap is filled
    // after 16 of them.
    fake.on("endless.png", [](const httplib::Request&, httplib::Response& response) {
        response.set_content_provider("image/png", [](std::size_t, httplib::DataSink& sink) {
            const std::string block(64 * 1024, 'x');
            return sink.write(block.data(), block.size());
        });
    });
    fake.on("to-file.png", [](const httplib::Request&, httplib::Response& response) {
        response.set_redirect("file:///etc/passwd");
    });
    const AccountClient client = client_of(fake);
    const auto picture = run(client.avatar(fake.base_url() + "/avatar.png", 5));
    ASSERT_TRUE(picture) << picture.error().text();
    EXPECT_EQ(*picture, std::string("\x89PNG\0", 5));
    // Going over the cap counts as a service error, while a forbidden target (a file: redirect or
    // plain http to a remote host) is a network error.
    EXPECT_TRUE(run(client.avatar(fake.base_url() + "/big.png", 5)).error().is(ErrorKind::Service));
    EXPECT_TRUE(run(client.avatar(fake.base_url() + "/endless.png", 1 << 20)).error().is(ErrorKind::Service));
    EXPECT_TRUE(run(client.avatar(fake.base_url() + "/to-file.png", 5)).error().is(ErrorKind::Network));
    EXPECT_TRUE(run(client.avatar("http://192.0.2.1/a.png", 5)).error().is(ErrorKind::Network)) << "plain http";
    // Nothing is registered for this path, so the fake answers 404 and the status alone forms the
    // text.
    EXPECT_EQ(run(client.avatar(fake.base_url() + "/gone.png", 5)).error(), CoreError::service("HTTP 404"));
}

TEST(LocaleUrl, ReplacesEveryPlaceholder) {
    EXPECT_EQ(locale_url("https://x/{locale}/a?l={locale}", "ru"), "https://x/ru/a?l=ru");
    EXPECT_EQ(locale_url("https://x/a", "ru"), "https://x/a");
}

// Streams -------------------------------------------------------------------

const std::string stream_body = frame(0, R"({"n":1})") + frame(0, R"({"n":2})") + frame(2, "{}");
// Offset at which the end-of-stream envelope begins. An envelope is a flags byte, a four-byte
// length and the body, so each {"n":…} message takes 5 + 7 = 12 bytes and the offset is 24. The
// last envelope, with flag 2 and "{}", takes 7 more, 31 in all. It is computed from `stream_body`,
// which has to stay defined above it.
const std::size_t last_envelope = stream_body.size() - frame(2, "{}").size();

TEST(AccountClientStream, SendsOneEnvelopeAndReadsTheMessages) {
    FakeService fake;
    fake.reply(download, 200, stream_body, "application/connect+json");
    const auto messages = run(client_of(fake).stream(download, "tok", {{"id", 7}}));
    ASSERT_TRUE(messages) << messages.error().text();
    // Three envelopes were sent but two messages come back: the end-of-stream envelope is consumed
    // as a marker and not handed to the caller.
    ASSERT_EQ(messages->size(), 2u);
    EXPECT_EQ(wire::to_text((*messages)[1]), R"({"n":2})");
    const auto got = fake.received();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].body, frame(0, R"({"id":7})"));
    EXPECT_EQ(got[0].header("Content-Type"), "application/connect+json");
    EXPECT_EQ(got[0].header("Connect-Protocol-Version"), "1");
    EXPECT_EQ(got[0].header("Authorization"), "Bearer tok");
}

// A stream cut anywhere in its end-of-stream envelope never passes for complete.
TEST(AccountClientStream, CutAtEveryByteOfTheLastEnvelopeFails) {
    FakeService fake;
    std::atomic<std::size_t> cut{0};
    fake.on(download, [&cut](const httplib::Request&, httplib::Response& response) {
        // The HTTP response is complete at every cut, with a length that matches the shortened
        // body. Only the envelope framing can show that something is missing.
        response.set_content(stream_body.substr(0, cut), "application/connect+json");
    });
    const AccountClient client = client_of(fake);
    // A cut at 24 falls between envelopes, so the end marker is simply absent. Cuts at 25 to 30
    // leave part of an envelope, in its prefix or its body. At 31 nothing is missing and the
    // stream must be accepted, which shows that the loop covers the whole envelope.
    for (std::size_t at = last_envelope; at <= stream_body.size(); ++at) {
        cut = at;
        const auto messages = run(client.stream(download, "tok", Message::object()));
        if (at == stream_body.size()) {
            ASSERT_TRUE(messages) << messages.error().text();
            EXPECT_EQ(messages->size(), 2u);
        } else if (at == last_envelope) {
            EXPECT_EQ(messages.error(), CoreError::service("stream ended without an end-of-stream message"));
        } else {
            EXPECT_EQ(messages.error(), CoreError::service("stream ended in the middle of a message")) << at;
        }
    }
}

// The same kind of cut as above, but the transport breaks as well. The transport failure must win
// over the framing error, so the caller sees a network error and not a service error.
TEST(AccountClientStream, ADroppedConnectionIsANetworkError) {
    FakeService fake;
    fake.on(download, [](const httplib::Request&, httplib::Response& response) {
        response.set_chunked_content_provider("application/connect+json", [](size_t offset, httplib::DataSink& sink) {
            if (offset > 0)
                return false; // drops the connection mid-body
            // Sends the two full messages and two bytes of the last envelope, 26 bytes in all. The
            // next call has a non-zero offset and ends the body without the closing chunk.
            return sink.write(stream_body.data(), last_envelope + 2);
        });
    });
    const auto messages = run(client_of(fake).stream(download, "tok", Message::object()));
    ASSERT_FALSE(messages);
    EXPECT_EQ(messages.error().kind(), ErrorKind::Network) << messages.error().debug();
}

// Unlike the unary cases, the error is not optional: each row here has to fail, and with exactly
// this error.
struct StreamCase {
    const char* label;
    int status;
    std::string body;
    CoreError error;
};

// A stream can fail at two levels. A non-200 status is read like a unary error, with the same
// "HTTP <status>" fallback. With status 200 the error may sit in the end-of-stream envelope, and
// then it replaces the messages already read. The two-byte row stops inside the five-byte envelope
// prefix.
const StreamCase stream_cases[] = {
    {"unauthenticated", 401, R"({"code":"unauthenticated","message":"M"})", CoreError::unauthenticated("M")},
    {"html_503", 503, "<html>down</html>", CoreError::service("HTTP 503")},
    {"exhausted_no_message", 429, R"({"code":"resource_exhausted"})",
     CoreError::refused(RpcCode::ResourceExhausted, "HTTP 429")},
    {"end_with_error", 200, frame(0, "{}") + frame(2, R"({"error":{"code":"permission_denied","message":"M"}})"),
     CoreError::refused(RpcCode::PermissionDenied, "M")},
    {"cut_in_header", 200, std::string("\0\0", 2), CoreError::service("stream ended in the middle of a message")},
    {"empty_no_content", 204, "", CoreError::service("stream ended without an end-of-stream message")},
};

class StreamAnswers : public testing::TestWithParam<StreamCase> {};

TEST_P(StreamAnswers, MapToTheServiceError) {
    FakeService fake;
    fake.reply(download, GetParam().status, GetParam().body, "application/connect+json");
    const auto messages = run(client_of(fake).stream(download, "tok", Message::object()));
    ASSERT_FALSE(messages);
    EXPECT_EQ(messages.error(), GetParam().error);
}

INSTANTIATE_TEST_SUITE_P(AccountClientStream, StreamAnswers, testing::ValuesIn(stream_cases),
                         [](const auto& info) { return std::string(info.param.label); });

TEST(AccountClientStream, ASinkCanStopReadingEarly) {
    FakeService fake;
    fake.reply(download, 200, stream_body, "application/connect+json");
    // Shared pointers let any copy of the sink feed the same reader and counter, and keep both
    // alive for as long as a copy exists.
    auto reader = std::make_shared<connect_stream::FrameReader>();
    auto seen = std::make_shared<int>(0);
    ChunkSink sink = [reader, seen](std::span<const std::byte> chunk) -> Result<Flow> {
        // A framing error leaves the sink here as its result instead of being counted as an empty
        // chunk. An empty list is normal: the chunk ended before a whole envelope was there, so
        // reading goes on.
        auto frames = TRY(reader->push(chunk));
        *seen += static_cast<int>(frames.size());
        return frames.empty() ? Flow::Continue : Flow::Stop;
    };
    const auto opened = run(client_of(fake).open_stream(download, "tok", Message::object(), sink));
    ASSERT_TRUE(opened) << opened.error().text();
    EXPECT_EQ(opened->status, 200);
    // Stopping early is a success: the status is reported and no refusal is set, although the
    // end-of-stream envelope may not have been seen.
    EXPECT_FALSE(opened->refusal);
    // Only a lower bound can be checked, because one chunk may hold one envelope or several.
    EXPECT_GE(*seen, 1);
}

// Signed-in calls -----------------------------------------------------------

// A service whose tokens are "access-N"/"refresh-N": Refresh hands out the next
// pair for the current refresh token, ListDevices accepts only the newest token.
struct TokenService {
    FakeService fake;
    // Guards `generation`, which the handlers read and change on the server's threads. The option
    // members below are not guarded by it everywhere, so set them before the first request.
    std::mutex mutex;
    // Number of refreshes granted so far. It picks both current tokens: after one refresh they are
    // the access token of generation 1 and, unless the refresh token is kept, "refresh-1".
    int generation = 0;
    // Counts each refresh request that arrives, including those answered with 401.
    std::atomic<int> refreshes{0};
    std::chrono::milliseconds refresh_delay{0};
    // Expiry written into the generation 0 access token. Later generations add one second each,
    // which also makes every token's text different: generation 1 expires at 1900000001.
    std::uint64_t next_expiry = 1900000000;
    bool reject_every_token = false;
    // When set, "refresh-0" stays valid for good and is handed out again on each refresh, while
    // the access token still changes.
    bool keep_refresh_token = false;

    TokenService() {
        fake.on(refresh_path, [this](const httplib::Request& request, httplib::Response& response) {
            ++refreshes;
            // Sleeps before taking the lock, so a slow refresh does not hold up the device
            // handler, and refreshes sent at the same time overlap.
            std::this_thread::sleep_for(refresh_delay);
            std::lock_guard lock(mutex);
            const int expected = keep_refresh_token ? 0 : generation;
            // The body is compared as exact text, so an extra member or a stray space is refused
            // just like a retired token.
            if (request.body != R"({"refreshToken":"refresh-)" + std::to_string(expected) + "\"}") {
                response.status = 401;
                response.set_content(R"({"code":"unauthenticated","message":"refresh token reused"})", "application/json");
                return;
            }
            // Has to come before the reply is built: `access_token()` reads the generation, and
            // the reply must carry the new token. From here on the previous access token is
            // rejected.
            ++generation;
            response.set_content(R"({"token":")" + access_token() + R"(","refreshToken":"refresh-)" +
                                     std::to_string(keep_refresh_token ? 0 : generation) + R"(","userId":"42"})",
                                 "application/json");
        });
        fake.on(devices_path, [this](const httplib::Request& request, httplib::Response& response) {
            std::lock_guard lock(mutex);
            if (reject_every_token || request.get_header_value("Authorization") != "Bearer " + access_token()) {
                response.status = 401;
                response.set_content(R"({"code":"unauthenticated","message":"stale token"})", "application/json");
                return;
            }
            response.set_content(R"({"devices":[{"deviceId":"d1","current":true}],"limit":3})", "application/json");
        });
    }
    // Takes no lock, because the handlers and `session()` call it with the mutex already held and
    // a `std::mutex` cannot be locked twice by one thread.
    std::string access_token() const { return test_support::token_expiring(next_expiry + generation); }
    // The expiry stored in the session is the caller's choice and need not match the one inside
    // the token. That is how a test makes a session look expired, or of unknown expiry, while its
    // token is still accepted.
    Session session(std::optional<std::uint64_t> expires_at) {
        std::lock_guard lock(mutex);
        Session s;
        s.token = access_token();
        s.refresh_token = "refresh-" + std::to_string(generation);
        s.name = "Ali";
        s.expires_at = expires_at;
        return s;
    }
};

struct ExpiryCase {
    const char* label;
    std::uint64_t now;
    std::optional<std::uint64_t> expires_at;
    int refreshes;
};

// A session is used as it is only if it expires later than now + 3600. With now = 1000000 the
// limit is 1003600, so 1003601 passes and 1003600 is refreshed. In the last row the sum would wrap
// round to 3499 and make the session look fresh; held at UINT64_MAX it is not exceeded, so the
// session is refreshed.
const ExpiryCase expiry_cases[] = {
    {"more_than_an_hour_left", 1000000, 1003601, 0},
    {"exactly_an_hour_left", 1000000, 1003600, 1},
    {"expired", 1000000, 999999, 1},
    {"unknown", 1000000, std::nullopt, 1},
    {"limit_saturates", UINT64_MAX - 100, UINT64_MAX, 1},
};

class SignedInExpiry : public testing::TestWithParam<ExpiryCase> {};

TEST_P(SignedInExpiry, RefreshesFirstUnlessMoreThanAnHourIsLeft) {
    TokenService service;
    Session session = service.session(GetParam().expires_at);
    const AccountClient client = client_of(service.fake);
    const auto list = run(client.devices(session, "d1", GetParam().now));
    ASSERT_TRUE(list) << list.error().text();
    EXPECT_EQ(list->limit, 3);
    EXPECT_EQ(service.refreshes, GetParam().refreshes);
    // A refresh made up front replaces the rejected attempt, so the device call goes out once in
    // every row.
    EXPECT_EQ(service.fake.count(devices_path), 1u);
}

INSTANTIATE_TEST_SUITE_P(AccountClient, SignedInExpiry, testing::ValuesIn(expiry_cases),
                         [](const auto& info) { return std::string(info.param.label); });

TEST(AccountClientSignedIn, RefreshesAndRetriesOnceWhenTheTokenIsRejected) {
    TokenService service;
    Session session = service.session(1900000000);
    // The stored expiry is far ahead of now = 1000, so no refresh comes first. The client learns
    // that the token is bad only from the 401.
    session.token = "revoked";
    const auto list = run(client_of(service.fake).devices(session, "d1", 1000));
    ASSERT_TRUE(list) << list.error().text();
    EXPECT_EQ(service.refreshes, 1);
    EXPECT_EQ(service.fake.count(devices_path), 2u);
    EXPECT_EQ(session.refresh_token, "refresh-1");
    // The refresh reply has the id as the text "42" and no name, so the id is converted and the
    // old name is kept.
    EXPECT_EQ(session.user_id, 42);
    EXPECT_EQ(session.name, "Ali");
    // The reply has no expiry member; the value comes from the new access token itself, 1900000000
    // + 1.
    EXPECT_EQ(session.expires_at, 1900000001u);

    const auto got = service.fake.received();
    const auto refresh = std::find_if(got.begin(), got.end(), [](const auto& r) { return r.path == refresh_path; });
    EXPECT_EQ(refresh->body, R"({"refreshToken":"refresh-0"})");
    // The refresh token in the body is the credential, so the rejected access token is not sent
    // along.
    EXPECT_FALSE(refresh->has("Authorization"));
}

TEST(AccountClientSignedIn, StopsAfterTwoRefreshesAndTwoAttempts) {
    TokenService service;
    service.reject_every_token = true;
    // The unknown expiry forces a refresh before the first attempt. The rejection brings a second
    // refresh and one retry, and the second rejection is returned as it is, so a service that
    // refuses every token cannot cause an endless loop.
    Session session = service.session(std::nullopt);
    const auto list = run(client_of(service.fake).devices(session, "d1", 1000));
    EXPECT_EQ(list.error(), CoreError::unauthenticated("stale token"));
    EXPECT_EQ(service.refreshes, 2);
    EXPECT_EQ(service.fake.count(devices_path), 2u);
    // The session holds the newest pair even though the call failed, since the earlier refresh
    // tokens are already used up.
    EXPECT_EQ(session.refresh_token, "refresh-2");
}

TEST(AccountClientSignedIn, AFailedRefreshLeavesTheSessionAndSendsNoCall) {
    TokenService service;
    Session session = service.session(std::nullopt);
    session.refresh_token = "refresh-unknown";
    const Session before = session;
    const auto list = run(client_of(service.fake).devices(session, "d1", 1000));
    EXPECT_EQ(list.error(), CoreError::unauthenticated("refresh token reused"));
    // A failed refresh must not leave a half-updated session, so all of it is compared and not
    // just the tokens.
    EXPECT_EQ(session, before);
    EXPECT_EQ(service.fake.count(devices_path), 0u);
}

TEST(AccountClientSignedIn, NoRefreshForAnHtml401OrANetworkFailure) {
    FakeService fake;
    fake.reply(devices_path, 401, "<html>login</html>", "text/html");
    Session session;
    // The largest possible expiry rules out a refresh before the call. If one were seen, the 401
    // page would have caused it; that page lacks the "unauthenticated" code, so it must not.
    session.expires_at = UINT64_MAX;
    const auto list = run(client_of(fake).devices(session, "d1", 1000));
    EXPECT_EQ(list.error(), CoreError::service("HTTP 401"));
    EXPECT_EQ(fake.count(refresh_path), 0u);

    // Relies on nothing listening on port 1 of the loopback address, so the connection is refused
    // at once.
    const AccountClient unreachable = AccountClient::create("http://127.0.0.1:1", 5s).value();
    EXPECT_EQ(run(unreachable.devices(session, "d1", 1000)).error().kind(), ErrorKind::Network);
}

// The service rotates refresh tokens: eight calls refreshing at once with the
// same one would sign the user out. They share one refresh instead.
TEST(AccountClientSignedIn, EightConcurrentCallsRefreshOnce) {
    TokenService service;
    // Keeps the first refresh in flight long enough for the other callers to arrive and wait on
    // it.
    service.refresh_delay = 50ms;
    std::atomic<int> saved{0};
    // The callback counts refreshes that produced a session, not callers, so it must run once for
    // all eight. `saved` is declared before the gate and the client and therefore outlives both.
    auto gate = std::make_shared<RefreshGate>([&saved](const Session&) { ++saved; });
    const AccountClient client = client_of(service.fake, "", gate);
    // Expiry 100 is in the past for now = 1000, so each caller starts out needing a refresh with
    // the same "refresh-0".
    const Session expired = service.session(100);

    std::vector<Session> sessions(8, expired);
    std::vector<std::optional<Result<DeviceList>>> results(8);
    std::vector<std::thread> threads;
    // Each thread works on its own session and result slot, so the vectors need no lock as long as
    // they are not resized. The client and its gate are what the threads share.
    for (std::size_t i = 0; i < 8; ++i)
        threads.emplace_back([&, i] { results[i] = run(client.devices(sessions[i], "d1", 1000)); });
    for (auto& thread : threads)
        thread.join();

    EXPECT_EQ(service.refreshes, 1);
    EXPECT_EQ(saved, 1);
    for (std::size_t i = 0; i < 8; ++i) {
        ASSERT_TRUE(*results[i]) << results[i]->error().text();
        EXPECT_EQ(sessions[i].refresh_token, "refresh-1");
        // Callers that waited must receive the whole refreshed session, not just its refresh
        // token.
        EXPECT_EQ(sessions[i], sessions[0]);
    }
}

// A service that keeps the refresh token: a session that expired after an
// earlier refresh is refreshed again, not handed back expired.
TEST(AccountClientSignedIn, RefreshesAgainWhenTheServiceKeepsTheRefreshToken) {
    TokenService service;
    service.keep_refresh_token = true;
    const AccountClient client = client_of(service.fake, "", std::make_shared<RefreshGate>());
    Session session = service.session(100);
    ASSERT_TRUE(run(client.devices(session, "d1", 1000)));
    EXPECT_EQ(service.refreshes, 1);
    // The refresh token is the same before and after, so it cannot tell whether a session has
    // already been refreshed. The next step depends on this.
    ASSERT_EQ(session.refresh_token, "refresh-0");
    // The first refresh set the expiry to 1900000001, so now is 1900000011 and the session has
    // expired again. Reusing the earlier result would send an expired token; a second refresh is
    // needed. The fake compares token text and does not look at the clock, so the newest token is
    // accepted.
    const auto later = run(client.devices(session, "d1", *session.expires_at + 10));
    ASSERT_TRUE(later) << later.error().text();
    EXPECT_EQ(service.refreshes, 2);
    EXPECT_EQ(session.token, service.access_token());
}

// The new refresh token must survive a call that fails after the refresh, or
// the next refresh would use one the service has already retired.
TEST(AccountClientSignedIn, KeepsTheRefreshedSessionWhenTheCallThenFails) {
    TokenService service;
    // Replaces the device handler that `TokenService` installed, so the refresh succeeds and the
    // call after it fails.
    service.fake.reply(devices_path, 404, R"({"code":"not_found","message":"gone"})");
    std::optional<Session> saved;
    auto gate = std::make_shared<RefreshGate>([&saved](const Session& s) { saved = s; });
    Session session = service.session(std::nullopt);
    const auto list = run(client_of(service.fake, "", gate).devices(session, "d1", 1000));
    EXPECT_EQ(list.error(), CoreError::refused(RpcCode::NotFound, "gone"));
    EXPECT_EQ(session.refresh_token, "refresh-1");
    ASSERT_TRUE(saved);
    // The callback must have been given the same session the caller ends up with, or the stored
    // copy and the one in use would drift apart.
    EXPECT_EQ(*saved, session);
}

TEST(AccountClientSignedIn, StreamsRefreshAndRetryOnUnauthenticated) {
    TokenService service;
    std::atomic<int> attempts{0};
    service.fake.on(download, [&](const httplib::Request&, httplib::Response& response) {
        // Refuses the first attempt whatever its token. The stored expiry is far off, so the one
        // refresh counted below can only come from this 401.
        if (attempts++ == 0) {
            response.status = 401;
            response.set_content(R"({"code":"unauthenticated","message":"M"})", "application/json");
            return;
        }
        response.set_content(stream_body, "application/connect+json");
    });
    Session session = service.session(1900000000);
    const auto messages = run(client_of(service.fake).authorized_stream(session, download, {{"id", 1}}, 1000));
    ASSERT_TRUE(messages) << messages.error().text();
    EXPECT_EQ(messages->size(), 2u);
    EXPECT_EQ(service.refreshes, 1);
    EXPECT_EQ(attempts, 2);
}

// The assistant's status keeps the reply's order and repeats, skips names it
// does not know (letter case matters) and ignores other members.
TEST(AccountClientSignedIn, AssistStatusListsTheEnabledOperations) {
    FakeService fake;
    const std::string status_path = "ravilo.assist.v1.AssistService/GetStatus";
    fake.reply(status_path, 200,
               R"({"operations":["OPERATION_REWRITE","OPERATION_NEW","OPERATION_PROMPT","OPERATION_REWRITE",)"
               R"("operation_shorten"],"quota":3})");
    Session session;
    session.token = "access";
    session.expires_at = UINT64_MAX;
    const AccountClient client = client_of(fake);
    const auto status = run(client.assist_status(session, 1));
    ASSERT_TRUE(status) << status.error().text();
    // REWRITE appears twice and stays twice. OPERATION_NEW is unknown and "operation_shorten"
    // differs in letter case, so both are dropped without failing the reply.
    EXPECT_EQ(status->operations, (std::vector<assist::Operation>{assist::Operation::Rewrite, assist::Operation::Prompt, assist::Operation::Rewrite}));
    EXPECT_EQ(fake.received().at(0).header("Authorization"), "Bearer access");
    // A member of the wrong type is an error, whereas a missing one, as in the next reply, means
    // an empty list.
    fake.reply(status_path, 200, R"({"operations":"OPERATION_PROMPT"})");
    EXPECT_EQ(run(client.assist_status(session, 1)).error().kind(), ErrorKind::Service);
    fake.reply(status_path, 200, "{}");
    EXPECT_TRUE(run(client.assist_status(session, 1))->operations.empty());
}

TEST(AssistOperations, EveryWireNameInItsOrder) {
    // The position in this array is cast to the enum, so the names must follow the order of its
    // values. A value inserted in the middle of the enum has to be inserted here at the same
    // place.
    const char* names[] = {"OPERATION_CONTINUE",   "OPERATION_REWRITE",    "OPERATION_SHORTEN",
                           "OPERATION_EXPAND",     "OPERATION_FIX_GRAMMAR", "OPERATION_TONE_FORMAL",
                           "OPERATION_TONE_SIMPLE", "OPERATION_SUMMARIZE", "OPERATION_PROMPT"};
    for (std::size_t i = 0; i < std::size(names); ++i)
        EXPECT_EQ(assist::operation_from_wire(names[i]), static_cast<assist::Operation>(i)) << names[i];
    // Names are matched exactly; a leading space is not trimmed.
    EXPECT_EQ(assist::operation_from_wire(" OPERATION_PROMPT"), std::nullopt);
}

TEST(AccountClientSignedIn, DeletionSendsThePasswordAndClassifiesTheAnswer) {
    FakeService fake;
    fake.reply("ravilo.auth.v1.AuthService/DeleteAccount", 403, R"({"code":"permission_denied","message":"x"})");
    Session session;
    session.expires_at = UINT64_MAX;
    const AccountClient client = client_of(fake);
    // "permission_denied" is turned into an ordinary outcome here, not returned as an error, so
    // the caller can ask for the password again.
    EXPECT_EQ(run(client.delete_account(session, "pw", 1)), DeletionOutcome::WrongPassword);
    // For this call a body of "null" counts as success.
    fake.reply("ravilo.auth.v1.AuthService/DeleteAccount", 200, "null");
    EXPECT_EQ(run(client.delete_account(session, "", 1)), DeletionOutcome::Deleted);
    const auto got = fake.received();
    EXPECT_EQ(got[0].body, R"({"password":"pw"})");
    // An empty password leaves the member out altogether instead of sending an empty text.
    EXPECT_EQ(got[1].body, "{}");
}

} // namespace

namespace {

// Each call with a reply of 100 MB: refused at its cap, without holding the reply.
TEST(AccountClient, RefusesAHundredMegabyteReplyAtTheCallsCap) {
    constexpr std::size_t hundred_mb = std::size_t{100} << 20;
    FakeService fake;
    const AccountClient client = client_of(fake);
    Session session;
    session.token = "tok";
    // Far beyond the real clock that `unix_now()` reads, so the calls below send no refresh first.
    session.expires_at = 4'000'000'000;
    struct Case {
        const char* name;
        std::function<Result<void>()> call;
        std::size_t cap;
    };
    // The calls return different result types. This keeps only success or the error, so that they
    // fit in one table.
    const auto discard = [](auto result) -> Result<void> {
        if (!result)
            return fail(std::move(result).error());
        return {};
    };
    const std::vector<Case> cases = {
        {"ravilo.auth.v1.AuthService/GetDetails",
         [&] { return discard(run(client.profile(session, unix_now()))); }, max_unary_reply},
        {devices_path, [&] { return discard(run(client.devices(session, "d", unix_now()))); }, max_unary_reply},
        {"ravilo.documents.v1.DocumentsService/ListHistory",
         [&] { return discard(run(client.paper_history(session, 1, 20, unix_now()))); }, max_unary_reply},
        {"ravilo.rovidiz.v1.RovidizService/ReportAd",
         [&] { return discard(run(client.report_ad(Message{{"impressionToken", "i"}}))); }, max_service_reply},
    };
    for (const Case& c : cases) {
        fake.on(c.name, [&](const httplib::Request&, httplib::Response& response) {
            test_support::long_reply(response, hundred_mb);
        });
        // The peak only ever rises, so the difference is what this call added and cannot go below
        // zero. The fake runs in the same process, so its memory is counted as well.
        const std::size_t before = test_support::peak_resident_bytes();
        const Result<void> result = c.call();
        ASSERT_FALSE(result) << c.name;
        EXPECT_EQ(result.error(), http::body_cap_error(c.cap)) << c.name;
        EXPECT_EQ(result.error().text(), fmt::format("the reply is larger than {} bytes", c.cap));
        EXPECT_LT(test_support::peak_resident_bytes() - before, max_unary_reply * 8) << c.name;
    }
    // A refused stream's error body is held to the small cap too.
    fake.on("ravilo.x.v1.X/Stream", [&](const httplib::Request&, httplib::Response& response) {
        // The cap error takes the place of "HTTP 400": the body is cut off before it can be read
        // as a service error.
        response.status = 400;
        test_support::long_reply(response, hundred_mb);
    });
    const auto refused = run(client.stream("ravilo.x.v1.X/Stream", "tok", Message::object()));
    EXPECT_EQ(refused.error(), http::body_cap_error(max_service_reply));
}

} // namespace

namespace {

// The avatar carries no token: it follows redirects to other hosts, up to
// ten, and keeps to https (or loopback) on every hop.
TEST(AccountClient, TheAvatarFollowsRedirectsToAnotherHost) {
    FakeService service;
    FakeService pictures;
    // Takes the port after the last colon of the base URL and pairs it with the name localhost.
    // The redirect then names its host differently but still reaches this machine.
    const std::string elsewhere = "http://localhost:" + pictures.base_url().substr(pictures.base_url().rfind(':') + 1);
    pictures.reply("avatar.png", 200, std::string("\x89PNG\0", 5), "image/png");
    // hop/N on either server sends to hop/N-1 on the other; hop/0 to the picture.
    for (FakeService* server : {&service, &pictures})
        for (int n = 0; n <= 10; ++n) {
            // Fetching hop/N takes N + 1 redirects, the last one leading to the picture: hop/0
            // takes one, hop/9 ten and hop/10 eleven. Consecutive hops change server each time.
            const std::string target = n == 0              ? elsewhere + "/avatar.png"
                                       : server == &service ? elsewhere + "/hop/" + std::to_string(n - 1)
                                                            : service.base_url() + "/hop/" + std::to_string(n - 1);
            server->on("hop/" + std::to_string(n),
                       [target](const httplib::Request&, httplib::Response& response) { response.set_redirect(target); });
        }
    service.on("downgrade.png", [](const httplib::Request&, httplib::Response& response) {
        response.set_redirect("http://192.0.2.1/avatar.png");
    });
    const AccountClient client = client_of(service);
    const auto once = run(client.avatar(service.base_url() + "/hop/0", 1 << 20));
    ASSERT_TRUE(once) << once.error().text();
    EXPECT_EQ(*once, std::string("\x89PNG\0", 5));
    const auto tenth = run(client.avatar(service.base_url() + "/hop/9", 1 << 20));
    ASSERT_TRUE(tenth) << tenth.error().text();
    // One fetch for hop/0 and one for hop/9. The count is checked again at the end to show that
    // neither of the failing requests got as far as the picture.
    EXPECT_EQ(pictures.count("avatar.png"), 2u);
    const auto eleventh = run(client.avatar(service.base_url() + "/hop/10", 1 << 20));
    EXPECT_EQ(eleventh.error(), CoreError::network("Number of redirects hit maximum amount: 10"));
    const auto downgraded = run(client.avatar(service.base_url() + "/downgrade.png", 1 << 20));
    // The first address is loopback and allowed over http, so the error shows that the rule is
    // applied to the redirect's target as well. The exact text also proves that the client refused
    // it itself and did not just fail to connect.
    EXPECT_EQ(downgraded.error(), CoreError::network("a private address needs https: 192.0.2.1"));
    EXPECT_EQ(pictures.count("avatar.png"), 2u);
}

} // namespace
