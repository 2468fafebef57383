/*
 * Checks the framing of a JSON message stream in which each frame is a flag byte, a four-byte
 * big-endian length and a body. Small helpers build frames by hand, so the reader is tested
 * against bytes that `envelope` did not produce. `FrameReader` takes bytes in pieces, returns the
 * frames completed so far and keeps the rest, and `finish` then tells whether the stream stopped
 * on a frame boundary. `frames` does the same for a whole body and also requires an end-of-stream
 * message, whose error becomes the result's error.
 */
#include "core/connect_stream/connect_stream.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

using namespace core;
using namespace core::connect_stream;

namespace {

std::string frame(std::uint8_t flags, std::string_view body) {
    std::string out(1, static_cast<char>(flags));
    const auto length = static_cast<std::uint32_t>(body.size());
    // Writes the highest byte first: a length of 258 gives 0, 0, 1, 2.
    for (int shift = 24; shift >= 0; shift -= 8)
        out += static_cast<char>((length >> shift) & 0xFF);
    return out + std::string(body);
}

std::string message(std::string_view json) { return frame(0, json); }
std::string end_frame(std::string_view json) { return frame(end_stream_flag, json); }

Result<std::vector<Frame>> push(FrameReader& reader, std::string_view bytes) { return reader.push(as_bytes(bytes)); }

TEST(Envelope, FramesCompactJsonWithBigEndianLength) {
    const auto bytes = envelope(nlohmann::json{{"a", 1}});
    const std::string text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    // The length is passed because the text starts with zero bytes, which would end a plain C
    // string at once. Five header bytes and the seven of `{"a":1}` make 12.
    EXPECT_EQ(text, std::string("\0\0\0\0\x07{\"a\":1}", 12));
    const auto empty = envelope(nlohmann::json::object());
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(empty.data()), empty.size()), std::string("\0\0\0\0\x02{}", 7));
}

TEST(FrameReader, ReturnsAFrameSplitAtAnyByteExactlyOnce) {
    const std::string body = message(R"({"n":1})") + end_frame("{}");
    // The body is 12 + 7 = 19 bytes, and the cut runs from 0 to 19 inclusive. That covers an empty
    // first push and an empty second one as well as cuts inside a header, inside a body and
    // between the frames.
    for (std::size_t cut = 0; cut <= body.size(); ++cut) {
        FrameReader reader;
        auto first = push(reader, std::string_view(body).substr(0, cut));
        auto second = push(reader, std::string_view(body).substr(cut));
        ASSERT_TRUE(first && second) << cut;
        std::vector<Frame> all = std::move(*first);
        all.insert(all.end(), second->begin(), second->end());
        ASSERT_EQ(all.size(), 2u) << cut;
        EXPECT_EQ(wire::to_text(*all[0].message()), R"({"n":1})");
        EXPECT_TRUE(all[1].is_end());
        EXPECT_TRUE(reader.finish());
    }
}

TEST(FrameReader, KeepsTheIncompleteRestBuffered) {
    FrameReader reader;
    const std::string three = message("1") + message("2") + message("3");
    // The first three frames are complete. The fourth stops after four bytes, one short of its
    // header, so not even its length is known yet. An empty push then returns no frames, which is
    // not an error, and leaves those four bytes in place.
    auto frames = push(reader, three + message("4").substr(0, 4));
    ASSERT_TRUE(frames);
    EXPECT_EQ(frames->size(), 3u);
    EXPECT_EQ(reader.buffered(), 4u);
    EXPECT_FALSE(reader.finish());
    auto none = push(reader, "");
    ASSERT_TRUE(none);
    EXPECT_TRUE(none->empty());
    EXPECT_EQ(reader.buffered(), 4u);
}

TEST(FrameReader, ReadsCompressedFlagFramesAsPlainMessages) {
    FrameReader reader;
    // The flag bit does not stop the body from being read as JSON just as it is. No decompression
    // takes place.
    auto frames = push(reader, frame(0x01, R"({"x":true})"));
    ASSERT_TRUE(frames);
    ASSERT_EQ(frames->size(), 1u);
    EXPECT_NE(frames->front().message(), nullptr);
}

TEST(FrameReader, FailsOnAMessageThatIsNotOneJsonValueAndKeepsLaterBytes) {
    for (std::string_view bad : {"", "{", "1 2", "{\"a\":1}x"}) {
        FrameReader reader;
        // The valid message `1` comes first in the same push, but the error replaces the whole
        // result, so that frame is not returned. The faulty frame is consumed all the same, which
        // leaves only the two bytes after it.
        auto frames = push(reader, message("1") + message(bad) + std::string(2, '\0'));
        ASSERT_FALSE(frames) << bad;
        EXPECT_EQ(frames.error().kind(), ErrorKind::Service);
        EXPECT_EQ(reader.buffered(), 2u);
    }
}

struct EndCase {
    const char* label;
    std::string body;
    // `error` is empty both for a good end and for an unreadable one, so this flag tells the two
    // apart.
    bool readable;
    std::optional<CoreError> error; // of a readable end
};

// Codes match by exact spelling: `Unauthenticated` with a capital falls back to a plain service
// error, like an unknown code. A missing message becomes an empty text. Null is accepted for
// `error`, where it means no error, but not for `details`, where it makes the whole end message
// unreadable.
const EndCase end_cases[] = {
    {"empty_object", "{}", true, std::nullopt},
    {"null_error", R"({"error":null})", true, std::nullopt},
    {"not_found", R"({"error":{"code":"not_found","message":"M"}})", true, CoreError::refused(RpcCode::NotFound, "M")},
    {"unauthenticated", R"({"error":{"code":"unauthenticated","message":"M"}})", true, CoreError::unauthenticated("M")},
    {"capital_code", R"({"error":{"code":"Unauthenticated","message":"M"}})", true, CoreError::service("M")},
    {"unknown_code", R"({"error":{"code":"internal","details":[]}})", true, CoreError::service("")},
    {"empty_body", "", false, std::nullopt},
    {"not_json", "oops", false, std::nullopt},
    {"null_details", R"({"error":{"code":"internal","details":null}})", false, std::nullopt},
    {"error_is_text", R"({"error":"boom"})", false, std::nullopt},
};

class EndStreams : public testing::TestWithParam<EndCase> {};

// An end-of-stream message that cannot be read may hide the service's error,
// so it fails instead of ending the stream well.
TEST_P(EndStreams, MapTheirErrorOrFailWhenUnreadable) {
    const EndCase& c = GetParam();
    FrameReader reader;
    auto frames = push(reader, end_frame(c.body));
    ASSERT_EQ(frames.has_value(), c.readable) << (frames ? "" : frames.error().text());
    if (!c.readable)
        return;
    ASSERT_EQ(frames->size(), 1u);
    std::optional<ConnectError> error = frames->front().end()->error;
    ASSERT_EQ(error.has_value(), c.error.has_value());
    if (error) {
        EXPECT_EQ(std::move(*error).into_core(), *c.error);
    }
}

INSTANTIATE_TEST_SUITE_P(FrameReader, EndStreams, testing::ValuesIn(end_cases),
                         [](const auto& info) { return std::string(info.param.label); });

TEST(Frames, CollectMessagesUpToTheEnd) {
    // The message after the end frame is well formed, yet it is left out of the values without an
    // error.
    auto values = frames(as_bytes(message("1") + end_frame("{}") + message("2")));
    ASSERT_TRUE(values);
    ASSERT_EQ(values->size(), 1u);
    EXPECT_EQ(wire::to_text(values->front()), "1");
}

TEST(Frames, FailWithTheEndStreamError) {
    auto values = frames(as_bytes(message("1") + end_frame(R"({"error":{"code":"permission_denied","message":"no"}})")));
    ASSERT_FALSE(values);
    EXPECT_EQ(values.error(), CoreError::refused(RpcCode::PermissionDenied, "no"));
}

TEST(Frames, FailWhenTheBodyStopsInsideAFrame) {
    auto values = frames(as_bytes(message("1") + std::string(2, '\0')));
    ASSERT_FALSE(values);
    EXPECT_EQ(values.error(), CoreError::service("stream ended in the middle of a message"));
}

// A connection cut between two frames must not pass for a complete stream.
TEST(Frames, FailWithoutAnEndStreamMessage) {
    // Even an empty body fails, so a stream without messages still has to send its end frame.
    for (const std::string& body : {std::string(), message("1")}) {
        auto values = frames(as_bytes(body));
        ASSERT_FALSE(values);
        EXPECT_EQ(values.error(), CoreError::service("stream ended without an end-of-stream message"));
    }
}

TEST(Frames, FailOnInvalidJsonAfterTheEndSinceTheWholeBodyIsCut) {
    // The whole body is split and parsed before the end is looked for. A valid message after the
    // end is dropped, while a broken one there still fails the call.
    EXPECT_FALSE(frames(as_bytes(message("1") + end_frame("{}") + message("{"))));
}

TEST(ConnectError, FindsDetailsByTheNameAfterTheLastSlash) {
    ConnectError error;
    // The first entry ends in `Quota` but has another package, so it does not match. The second
    // and third both have the wanted full name, one after a slash and one without any, and the
    // first of them in the list wins, giving `BB`. A bare `Quota` finds nothing, because the whole
    // name is compared, and letter case counts.
    error.details = {{"type.example.com/other.Quota", "AA", std::nullopt},
                     {"type.example.com/ravilo.assist.v1.Quota", "BB", std::nullopt},
                     {"ravilo.assist.v1.Quota", "CC", std::nullopt}};
    ASSERT_NE(error.detail("ravilo.assist.v1.Quota"), nullptr);
    EXPECT_EQ(error.detail("ravilo.assist.v1.Quota")->value, "BB");
    EXPECT_EQ(error.detail("Quota"), nullptr);
    EXPECT_EQ(error.detail("ravilo.assist.v1.quota"), nullptr);
}

} // namespace
