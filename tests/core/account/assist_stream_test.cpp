// The writing assistant's stream and the paper download against a loopback
// service that sends Connect frames in pieces, with pauses, cuts and errors.
#include <atomic>
#include <thread>

#include <gtest/gtest.h>

#include "core/account/account_client.hpp"
#include "core/text/base64.hpp"
#include "tests/core/account/fake_service.hpp"
#include "tests/support/long_reply.hpp"

using namespace core;
using namespace core::account;
using namespace std::chrono_literals;
using test_support::FakeService;

namespace {

// The paths have no leading "/", because FakeService drops the first character of a request's path
// before it looks up the handler.
constexpr const char* write_path = "ravilo.assist.v1.AssistService/Write";
constexpr const char* refresh_path = "ravilo.auth.v1.AuthService/Refresh";
constexpr const char* download_path = "ravilo.documents.v1.DocumentsService/Download";

// Blocks the test's thread until the task has finished on the shared runtime, so a test can read
// the result on its next line.
template <typename T>
T run(runtime::Task<T> task) {
    return runtime::Runtime::shared().block_on(std::move(task));
}

std::string frame(std::uint8_t flags, std::string_view body) { return test_support::connect_frame(flags, body); }

// The text goes into the JSON unescaped, so it must hold no quote, backslash or control character.
std::string delta(std::string_view text) { return frame(0, R"({"delta":{"text":")" + std::string(text) + R"("}})"); }
// An ordinary message with flags 0, not the end-of-stream frame, which has flags 2. It carries no
// text, so a finished outcome's text has to come from the deltas.
const std::string done = frame(0, R"({"done":{"finishReason":"stop","usage":{"used":1,"limit":5}}})");

// Sends `pieces` one by one with `pause` between; `cut` drops the connection
// after them instead of ending the body.
void stream_pieces(httplib::Response& response, std::vector<std::string> pieces, std::chrono::milliseconds pause,
                   bool cut = false) {
    // The server calls the provider after the handler has returned, once per piece and once more
    // to end. So the lambda owns the pieces and keeps its position in `next` between calls, which
    // is why it is mutable.
    response.set_chunked_content_provider(
        "application/connect+json",
        [pieces = std::move(pieces), pause, cut, next = std::size_t{0}](std::size_t, httplib::DataSink& sink) mutable {
            if (next == pieces.size()) {
                // Returning false abandons the response without the final chunk, so the client
                // sees a broken body. sink.done() writes that chunk and ends the body properly.
                if (cut)
                    return false;
                sink.done();
                return true;
            }
            // The first piece goes out at once and nothing is waited for after the last, so n
            // pieces take n - 1 pauses: 13 pieces at 250 ms take 3 s.
            if (next > 0)
                std::this_thread::sleep_for(pause);
            const std::string& piece = pieces[next++];
            // A false from write, when the client has gone, ends the provider early, so the
            // remaining pieces are not sent.
            return sink.write(piece.data(), piece.size());
        });
}

// The expiry is the largest possible time, so it gives the client no reason to refresh before the
// first request. A refresh in these tests then comes from the service's rejection.
Session fresh_session() {
    Session session;
    session.token = "access";
    session.refresh_token = "refresh";
    session.expires_at = UINT64_MAX;
    return session;
}

// What one write gave: the final result, and the delta texts in the order the callback received
// them.
struct Written {
    Result<assist::WriteOutcome> outcome;
    std::vector<std::string> deltas;
};

// Runs one whole write against the fake and blocks until it ends. The session is taken by value,
// so a token refreshed during one call is not carried into the next, which starts again with
// "access".
Written write(const FakeService& fake, std::chrono::seconds timeout = 10s, CancelToken cancel = {},
          Session session = fresh_session()) {
    const AccountClient client = AccountClient::create(fake.base_url(), timeout).value();
    // Shared with the callback, so the vector lives as long as either this function or a copy of
    // the callback holds it.
    auto deltas = std::make_shared<std::vector<std::string>>();
    assist::WriteRequest request{assist::Operation::Rewrite, assist::Editor::Word, "text", "", "", ""};
    auto outcome = run(client.assist_write(session, request, cancel, [deltas, cancel](const assist::WriteEvent& e) {
        // Events of other kinds, such as the started one, are passed over; only texts are
        // collected.
        if (const auto* d = std::get_if<assist::WriteEvent::Delta>(&e.value))
            deltas->push_back(d->text);
    }));
    return {std::move(outcome), *deltas};
}

// Null for an error and for an outcome other than Finished. The pointer leads into `written`, so
// it must not be used after that object is gone.
const assist::WriteOutcome::Finished* finished(const Written& written) {
    return written.outcome ? std::get_if<assist::WriteOutcome::Finished>(&written.outcome->value) : nullptr;
}

// Every byte its own chunk, heads included, with pauses between.
TEST(AssistWrite, FramesSplitAtEveryByteWithPauses) {
    FakeService fake;
    // Four frames with a 5-byte head each. Sent byte by byte, a head arrives in five chunks, so
    // the client has to keep a partial head as well as a partial body between reads.
    const std::string body = frame(0, R"({"started":{}})") + delta("Hel") + delta("lo") + done;
    fake.on(write_path, [&](const httplib::Request& request, httplib::Response& response) {
        EXPECT_EQ(request.get_header_value("Content-Type"), "application/connect+json");
        std::vector<std::string> bytes;
        for (char c : body)
            bytes.emplace_back(1, c);
        stream_pieces(response, bytes, 1ms);
    });
    const Written result = write(fake);
    ASSERT_TRUE(finished(result)) << (result.outcome ? "" : result.outcome.error().text());
    EXPECT_EQ(finished(result)->text, "Hello");
    // One delta per frame, however many chunks the frame came in: two entries here, not five
    // single letters.
    EXPECT_EQ(result.deltas, (std::vector<std::string>{"Hel", "lo"}));
    const std::string sent = fake.received().at(0).body;
    // The request body is a Connect frame too, so its first 5 bytes, flags and length, are
    // skipped. The three empty strings of the WriteRequest do not appear in the JSON.
    EXPECT_EQ(sent.substr(5), R"({"editor":"EDITOR_WORD","operation":"OPERATION_REWRITE","text":"text"})");
}

// The client's timeout limits silences, not the whole stream: a stream three
// times as long as it, with a delta at every quarter, still finishes.
TEST(AssistWrite, ALongHealthyStreamOutlastsTheTimeout) {
    FakeService fake;
    fake.on(write_path, [](const httplib::Request&, httplib::Response& response) {
        // Twelve deltas and the done frame make twelve pauses of 250 ms, 3 s in all against a
        // timeout of 1 s, while no single silence is longer than a quarter of it.
        std::vector<std::string> pieces(12, delta("."));
        pieces.push_back(done);
        stream_pieces(response, pieces, 250ms);
    });
    const Written result = write(fake, 1s);
    ASSERT_TRUE(finished(result)) << (result.outcome ? "" : result.outcome.error().debug());
    EXPECT_EQ(finished(result)->text, "............");
}

TEST(AssistWrite, AHundredMegabytesOfTextAreRefusedAtTheCap) {
    FakeService fake;
    fake.on(write_path, [](const httplib::Request&, httplib::Response& response) {
        // A frame of 65,562 bytes: 64 KiB of text, 21 bytes of JSON around it and the 5-byte head.
        // It is copied into the provider, which runs after this handler has returned.
        const std::string piece = delta(std::string(64 * 1024, 'x'));
        response.set_chunked_content_provider("application/connect+json",
                                              [piece, sent = std::size_t{0}](std::size_t, httplib::DataSink& sink) mutable {
                                                  // The limit is 104,857,600 bytes, so a client that
                                                  // read on would get 1,600 pieces before the body
                                                  // ended. No done frame follows them.
                                                  if (sent >= std::size_t{100} << 20) {
                                                      sink.done();
                                                      return true;
                                                  }
                                                  sent += piece.size();
                                                  return sink.write(piece.data(), piece.size());
                                              });
    });
    // Measured just before the write, so that only growth from here on counts. The fake service
    // runs in the same process, so its buffers are part of the figure, and the bound below leaves
    // room for them.
    const std::size_t before = test_support::peak_resident_bytes();
    const Written written = write(fake);
    // The exact cap error is expected, which tells a stop at the cap from a stream that merely
    // ended or broke.
    EXPECT_EQ(written.outcome.error(), http::body_cap_error(max_stream_reply));
    EXPECT_LT(test_support::peak_resident_bytes() - before, max_stream_reply * 6);
}

TEST(AssistWrite, ASilenceLongerThanTheTimeoutIsANetworkError) {
    FakeService fake;
    fake.on(write_path, [](const httplib::Request&, httplib::Response& response) {
        // The first delta arrives at once, then nothing for 2.5 s, more than twice the client's
        // timeout of 1 s. The text already received does not turn the result into an outcome.
        stream_pieces(response, {delta("a"), done}, 2500ms);
    });
    const Written result = write(fake, 1s);
    ASSERT_FALSE(result.outcome);
    EXPECT_EQ(result.outcome.error().kind(), ErrorKind::Network) << result.outcome.error().debug();
}

TEST(AssistWrite, StopEndsTheStreamAsCancelled) {
    FakeService fake;
    fake.on(write_path, [](const httplib::Request&, httplib::Response& response) {
        // Forty deltas with 39 pauses last 3.9 s, longer than the 3 s allowed below, and no done
        // frame follows. A quick end with an outcome can therefore only come from the cancel.
        stream_pieces(response, std::vector<std::string>(40, delta("x")), 100ms);
    });
    CancelToken cancel;
    // The thread holds a copy of the token, and write gets another. The test relies on copies
    // sharing one state.
    std::thread stopper([cancel] {
        std::this_thread::sleep_for(300ms);
        cancel.cancel();
    });
    const auto started = std::chrono::steady_clock::now();
    const Written result = write(fake, 10s, cancel);
    // Joined before the first ASSERT: a failed ASSERT returns from the test, and destroying a
    // thread that is still joinable would terminate the program.
    stopper.join();
    // A stop by the user is an outcome, not an error, so the result must hold a value.
    ASSERT_TRUE(result.outcome) << result.outcome.error().text();
    EXPECT_TRUE(std::holds_alternative<assist::WriteOutcome::Cancelled>(result.outcome->value));
    EXPECT_LT(std::chrono::steady_clock::now() - started, 3s);
}

// One way for a write to end badly: what the service sends, and the error or outcome the client
// must make of it.
struct FailureCase {
    const char* label;
    int status;
    std::vector<std::string> pieces;
    // True drops the connection after the pieces; false ends the body properly.
    bool cut;
    // A CoreError with an empty text asks for the kind alone. A string is one of the names the
    // test body tells apart: "quota", "unavailable" or "cancelled".
    std::variant<CoreError, std::string> expected; // an error, or the outcome's name
};

// Flags 2 mark the end-of-stream frame, where Connect reports an error after the HTTP status has
// already gone out as 200.
std::string end_error(std::string_view code) {
    return frame(2, R"({"error":{"code":")" + std::string(code) + R"(","message":"M"}})");
}

// The reason and the reset time sit in the detail's `debug` object, and the quota case expects
// both back in the refusal.
const std::string quota_detail =
    frame(2, R"({"error":{"code":"resource_exhausted","message":"M","details":[{"type":"ravilo.assist.v1.QuotaExceeded",)"
             R"("value":"","debug":{"reason":"daily_limit","usage":{"resetsAt":"2025-03-01T00:00:00Z"}}}]}})");

// Quota, unavailable and canceled become outcomes; the other cases are errors. In "cut" the
// connection drops after 3 bytes of a frame, before even its 5-byte head is complete. The head in
// "two_gib_head" announces 0x80000000, or 2,147,483,648, bytes and none follow. That string needs
// its explicit length of 5, because its first byte is zero and would end a C string.
std::vector<FailureCase> failure_cases() {
    return {
        {"quota", 200, {delta("a"), quota_detail}, false, "quota"},
        {"unavailable", 200, {delta("a"), end_error("unavailable")}, false, "unavailable"},
        {"canceled", 200, {end_error("canceled")}, false, "cancelled"},
        {"unauthenticated_after_started", 200, {frame(0, R"({"started":{}})"), end_error("unauthenticated")}, false,
         CoreError::unauthenticated("M")},
        {"http_503_not_json", 503, {"<html>busy</html>"}, false, CoreError::service("HTTP 503")},
        {"no_done", 200, {delta("a")}, false, CoreError::service("the writing stream ended without a result")},
        {"cut", 200, {delta("a"), done.substr(0, 3)}, true, CoreError::network("")},
        {"two_gib_head", 200, {std::string("\x00\x80\x00\x00\x00", 5)}, false, CoreError::service("")},
    };
}

class WriteFailures : public testing::TestWithParam<FailureCase> {};

// Each case runs against its own service. An expected CoreError and an expected outcome name take
// separate branches, and the error branch returns early.
TEST_P(WriteFailures, EndAsTheirOutcomeOrError) {
    const FailureCase& c = GetParam();
    FakeService fake;
    fake.on(write_path, [&c](const httplib::Request&, httplib::Response& response) {
        response.status = c.status;
        stream_pieces(response, c.pieces, 20ms, c.cut);
    });
    const Written result = write(fake);
    if (const auto* error = std::get_if<CoreError>(&c.expected)) {
        ASSERT_FALSE(result.outcome);
        EXPECT_EQ(result.outcome.error().kind(), error->kind()) << result.outcome.error().debug();
        // The full error is compared only when the case gives a text. The text of a network error
        // is left out, so those cases check the kind alone.
        if (!error->text().empty() && error->kind() != ErrorKind::Network) {
            EXPECT_EQ(result.outcome.error(), *error);
        }
        return;
    }
    ASSERT_TRUE(result.outcome) << result.outcome.error().text();
    const std::string& name = std::get<std::string>(c.expected);
    const auto& value = result.outcome->value;
    if (name == "quota") {
        // std::get throws when the outcome is another alternative, which gtest reports as a
        // failure of this case.
        const auto& quota = std::get<assist::WriteOutcome::Quota>(value).refusal;
        EXPECT_EQ(quota.reason, "daily_limit");
        EXPECT_EQ(quota.usage.resets_at, "2025-03-01T00:00:00Z");
    } else if (name == "unavailable") {
        EXPECT_EQ(std::get<assist::WriteOutcome::Unavailable>(value).message, "M");
    } else {
        EXPECT_TRUE(std::holds_alternative<assist::WriteOutcome::Cancelled>(value));
    }
}

// The label becomes the last part of the test's name, so it must be unique and hold only letters,
// digits and underscores, as in AssistWrite/WriteFailures.EndAsTheirOutcomeOrError/quota.
INSTANTIATE_TEST_SUITE_P(AssistWrite, WriteFailures, testing::ValuesIn(failure_cases()),
                         [](const auto& info) { return std::string(info.param.label); });

// A rejection before anything started refreshes and tries once more; a second
// one ends the write.
TEST(AssistWrite, UnauthenticatedBeforeStartedRefreshesOnce) {
    FakeService fake;
    // The handlers run on the server's threads while the test's thread reads and resets these
    // values, hence the atomics.
    std::atomic<int> refreshes{0};
    std::atomic<bool> accept_second{true};
    fake.on(refresh_path, [&](const httplib::Request&, httplib::Response& response) {
        ++refreshes;
        response.set_content(R"({"token":"new","refreshToken":"r2"})", "application/json");
    });
    std::atomic<int> attempts{0};
    fake.on(write_path, [&](const httplib::Request& request, httplib::Response& response) {
        // The first attempt is always rejected, and later ones only while accept_second is false.
        // The counter goes up either way, since its test comes first.
        if (attempts++ == 0 || !accept_second) {
            response.status = 401;
            response.set_content(R"({"code":"unauthenticated","message":"expired"})", "application/json");
            return;
        }
        // The retry must carry the token from the refresh reply, not the session's original
        // "access".
        EXPECT_EQ(request.get_header_value("Authorization"), "Bearer new");
        stream_pieces(response, {delta("ok"), done}, 1ms);
    });
    const Written retried = write(fake);
    ASSERT_TRUE(finished(retried)) << (retried.outcome ? "" : retried.outcome.error().text());
    EXPECT_EQ(refreshes, 1);
    // From here each attempt gets a 401, so the second write is rejected, refreshes, is rejected
    // again and must then give up.
    accept_second = false;
    attempts = 0;
    const Written twice = write(fake);
    ASSERT_FALSE(twice.outcome);
    // The text is the name of the code, not the "expired" that the service sent as its message.
    EXPECT_EQ(twice.outcome.error(), CoreError::unauthenticated("unauthenticated"));
    // The count runs on from the first write: one refresh for each write, and no second one after
    // the repeated rejection.
    EXPECT_EQ(refreshes, 2);
}

// The paper download ------------------------------------------------------

Result<papers::PaperDownload> download(const FakeService& fake) {
    Session session = fresh_session();
    const AccountClient client = AccountClient::create(fake.base_url(), 10s).value();
    return run(client.download_paper(session, "t-1", papers::PaperFormat::Docx, 1000));
}

TEST(DownloadPaper, JoinsChunksAroundTheMetaAcrossPieces) {
    FakeService fake;
    // The pattern covers all 256 byte values, zero included, because 7 is odd, and it repeats
    // after 256 bytes. The second half starts with (150000 * 7) mod 256 = 144 and the first with
    // 0, so halves joined in the wrong order would not compare equal.
    std::string file(300000, '\0');
    for (std::size_t i = 0; i < file.size(); ++i)
        file[i] = static_cast<char>(i * 7);
    // Each half is encoded on its own. 150,000 is a multiple of 3, so each gives 200,000
    // characters without padding.
    const std::string half1 = text::base64::encode(connect_stream::as_bytes(std::string_view(file).substr(0, 150000)));
    const std::string half2 = text::base64::encode(connect_stream::as_bytes(std::string_view(file).substr(150000)));
    // The meta frame stands between the chunks, so the client may not count on it coming first.
    // The last frame, flags 2 with an empty object, ends the stream without an error.
    const std::string body = frame(0, R"({"chunk":")" + half1 + R"("})") +
                             frame(0, R"({"meta":{"fileName":"a.docx"}})") +
                             frame(0, R"({"chunk":")" + half2 + R"("})") + frame(2, "{}");
    fake.on(download_path, [&](const httplib::Request& request, httplib::Response& response) {
        EXPECT_EQ(request.body.substr(5), R"({"format":"docx","taskId":"t-1"})");
        std::vector<std::string> pieces;
        // The pieces ignore the frame borders: the body of 400,076 bytes goes out as 52 pieces,
        // and substr shortens the last one.
        for (std::size_t at = 0; at < body.size(); at += 7777)
            pieces.push_back(body.substr(at, 7777));
        stream_pieces(response, pieces, 0ms);
    });
    const auto got = download(fake);
    ASSERT_TRUE(got) << got.error().text();
    EXPECT_EQ(got->meta.file_name, "a.docx");
    std::string got_file;
    // The download keeps its data as a list of pieces, so they are joined in order before the
    // comparison.
    for (std::span<const std::byte> piece : got->pieces())
        got_file.append(reinterpret_cast<const char*>(piece.data()), piece.size());
    EXPECT_EQ(got_file, file);
}

TEST(DownloadPaper, Refusals) {
    // In order: a chunk without a meta, base64 text of three characters that is no whole group, an
    // error in the end frame, a head that announces 0x7FFFFFFF bytes with none following, and a
    // stream that stops after its meta. The last shows that a body which ends properly is still
    // refused without the end-of-stream frame.
    const std::pair<std::string, CoreError> cases[] = {
        {frame(0, R"({"chunk":"SGVs"})") + frame(2, "{}"), CoreError::service("the server sent no file")},
        {frame(0, R"({"meta":{},"chunk":"SGV"})") + frame(2, "{}"), CoreError::service("")},
        {frame(2, R"({"error":{"code":"not_found","message":"gone"}})"), CoreError::refused(RpcCode::NotFound, "gone")},
        {std::string("\x00\x7f\xff\xff\xff", 5), CoreError::service("")},
        {frame(0, R"({"meta":{}})"), CoreError::service("stream ended without an end-of-stream message")},
    };
    for (const auto& [body, error] : cases) {
        FakeService fake;
        fake.reply(download_path, 200, body, "application/connect+json");
        const auto got = download(fake);
        ASSERT_FALSE(got);
        EXPECT_EQ(got.error().kind(), error.kind()) << got.error().debug();
        // An empty text in the table means that only the kind is fixed.
        if (!error.text().empty()) {
            EXPECT_EQ(got.error(), error);
        }
    }
}

} // namespace
