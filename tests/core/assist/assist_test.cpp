/*
 * Drives the writing-assistant client with hand-built input and compares its events, outcomes and
 * errors with exact values. Requests are checked against size limits and dumped as JSON, and a
 * status reply is decoded from JSON. Stream tests wrap JSON bodies in length-prefixed frames, feed
 * them to a reader and collect events through a callback until an outcome or an error comes back.
 * Quota tests build protobuf bytes by hand, encode them as base64 inside an error detail and read
 * them back.
 */
#include "core/assist/assist.hpp"

#include <gtest/gtest.h>

#include "core/text/base64.hpp"
#include "core/wire/record.hpp"

using namespace core;
using namespace core::assist;

namespace {

// Lays out one flag byte, four length bytes with the highest first, then the body. With flags 0
// and a 5-byte body the head is 00 00 00 00 05. The stream tests use flags 0 for a message and 2
// for the end of the stream.
std::string frame(std::uint8_t flags, std::string_view body) {
    std::string out(1, static_cast<char>(flags));
    // The shift has to be signed: it runs 24, 16, 8, 0 and stops at -8, while an unsigned one
    // would wrap round and never fall below zero.
    for (int shift = 24; shift >= 0; shift -= 8)
        out += static_cast<char>((body.size() >> shift) & 0xFF);
    return out + std::string(body);
}

// A view, not a copy: a frame built inside a call lives only to the end of that statement, so the
// result must not be kept in a variable.
std::span<const std::byte> bytes(std::string_view text) { return connect_stream::as_bytes(text); }

// One request with the issue it should raise; no issue means the request is accepted. The limits
// stand in the order text, context, instruction, and 0 switches a limit off.
struct IssueCase {
    const char* label;
    std::optional<Operation> operation;
    std::string text;
    std::string context;
    std::string instruction;
    InputLimits limits;
    std::optional<WriteIssue> issue;
};

// Limits count characters, not bytes: the ten Cyrillic letters at the limit take 20 bytes and
// pass, and the eleventh fails. Blank covers Unicode spaces too, such as U+3000 and U+00A0.
const IssueCase issue_cases[] = {
    {"no_operation", std::nullopt, "text", "", "", {}, WriteIssue::Operation},
    {"prompt_without_text", Operation::Prompt, "", "", "write a poem", {}, std::nullopt},
    {"prompt_blank_instruction", Operation::Prompt, "some text", "", " \n\u3000", {}, WriteIssue::Instruction},
    {"rewrite_blank_text", Operation::Rewrite, " \n\t\u00a0", "", "", {}, WriteIssue::Text},
    {"text_at_limit_multibyte", Operation::Rewrite, "ўзбекчаўзб", "", "", {10, 0, 0}, std::nullopt},
    {"text_over_limit", Operation::Rewrite, "ўзбекчаўзбе", "", "", {10, 0, 0}, WriteIssue::TextLong},
    {"no_limit", Operation::Rewrite, std::string(100000, 'a'), "", "", {0, 0, 0}, std::nullopt},
    {"prompt_text_limit", Operation::Prompt, "abcdef", "", "x", {5, 0, 0}, WriteIssue::TextLong},
    {"context_after_text", Operation::Rewrite, "abc", "abcdef", "", {5, 5, 0}, WriteIssue::ContextLong},
    {"text_before_context", Operation::Rewrite, "abcdef", "abcdef", "", {5, 5, 0}, WriteIssue::TextLong},
    {"instruction_long", Operation::Shorten, "abc", "", "abcdef", {0, 0, 5}, WriteIssue::InstructionLong},
};

class Issues : public testing::TestWithParam<IssueCase> {};

// A request can break several rules but reports one. When text and context are both 6 characters
// against limits of 5, the text is named. The instruction limit holds for Shorten as well, not
// only for Prompt.
TEST_P(Issues, FirstRuleThatApplies) {
    const IssueCase& c = GetParam();
    WriteRequest request{c.operation, Editor::Word, c.text, c.context, c.instruction, ""};
    EXPECT_EQ(request.issue(c.limits), c.issue);
}

// The labels become test names, so each must be unique and use only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(WriteRequest, Issues, testing::ValuesIn(issue_cases),
                         [](const auto& info) { return std::string(info.param.label); });

// Operation and editor are written as null when unset, while a blank language disappears. Text
// that is kept goes out untrimmed, as " ctx " shows.
TEST(WriteRequest, BodyLeavesBlankFieldsOutInNameOrder) {
    WriteRequest none;
    none.language = " \t";
    EXPECT_EQ(none.body().dump(), R"({"editor":null,"operation":null})");
    WriteRequest full{Operation::Prompt, Editor::Excel, "", " ctx ", "poem", "ru"};
    EXPECT_EQ(full.body().dump(),
              R"({"context":" ctx ","editor":"EDITOR_EXCEL","instruction":"poem","language":"ru",)"
              R"("operation":"OPERATION_PROMPT"})");
}

// Unknown members and unknown operation names are passed over, yet a known operation listed twice
// stays twice. The usage boolean that the reply lacks comes out false.
TEST(Status, ReadsEveryMemberAndRefusesRepeatsAndStrings) {
    const auto reply = wire::decode<StatusWire>(
        R"({"usage":{"used":3,"limit":10,"remaining":7,"resetsAt":"2025-03-01T00:00:00Z"},)"
        R"("limits":{"maxTextChars":8000},"languages":[{"name":"Русский","code":"ru"}],)"
        R"("operations":["OPERATION_SHORTEN","OPERATION_X","OPERATION_SHORTEN"],"extra":1})");
    ASSERT_TRUE(reply) << reply.error().text();
    const Status status = Status::from(*reply);
    EXPECT_EQ(status.operations, (std::vector{Operation::Shorten, Operation::Shorten}));
    EXPECT_EQ(status.usage, (Usage{3, 10, 7, false, "2025-03-01T00:00:00Z"}));
    EXPECT_EQ(status.limits.max_text_chars, 8000u);
    EXPECT_EQ(status.languages, (std::vector<Language>{{"Русский", "ru"}}));
    // Each text has a single fault: a repeated key, a string for a number, a negative count, a
    // fraction, or null in place of a string or a list. One such fault fails the whole decode.
    for (const char* bad : {R"({"operations":[],"operations":[]})", R"({"usage":{"used":"3"}})",
                            R"({"limits":{"maxTextChars":-1}})", R"({"usage":{"limit":1.5}})",
                            R"({"usage":{"resetsAt":null}})", R"({"languages":null})"})
        EXPECT_FALSE(wire::decode<StatusWire>(bad)) << bad;
}

// The writing stream ------------------------------------------------------

const std::string stream = frame(0, R"({"started":{"usage":{"used":1}}})") + frame(0, R"({"delta":{"text":"Hel"}})") +
                           frame(0, R"({"delta":{"text":"lo"},"delta":{"text":"lo"}})") +
                           frame(0, R"({"done":{"finishReason":"stop","usage":{"used":2,"limit":5}}})") +
                           frame(0, R"({"delta":{"text":"after"}})");

// The callback holds a pointer to this object, so the object must stay in place for as long as a
// reader may call it. Whatever is not a delta is logged as "started".
struct Seen {
    std::vector<std::string> events;
    WriteCallback callback() {
        return [this](const WriteEvent& event) {
            if (const auto* delta = std::get_if<WriteEvent::Delta>(&event.value))
                events.push_back("delta " + delta->text);
            else
                events.push_back("started");
        };
    }
};

// Whatever the cut, even inside a 5-byte head, the same events and outcome.
TEST(WriteStream, ReadsTheSameAtEverySplit) {
    // The stream holds two traps: its third message repeats the delta key but must yield one
    // event, and a delta after done must be ignored. Cut 0 feeds nothing first, and the last cut
    // feeds everything at once.
    for (std::size_t cut = 0; cut <= stream.size(); ++cut) {
        WriteStream reader;
        Seen seen;
        auto first = reader.feed(bytes(std::string_view(stream).substr(0, cut)), seen.callback());
        ASSERT_TRUE(first) << cut;
        // Two layers: the outer result tells whether the bytes were acceptable, and the inner
        // optional stays empty until an outcome is reached.
        std::optional<Attempt> end = *first;
        // Once the cut lies past the done message, the first half already gives the outcome and
        // the rest is not fed.
        if (!end) {
            auto second = reader.feed(bytes(std::string_view(stream).substr(cut)), seen.callback());
            ASSERT_TRUE(second) << cut;
            end = *second;
        }
        ASSERT_TRUE(end) << cut;
        // std::get throws when another alternative is held, so a wrong kind of outcome fails the
        // test here.
        const auto& finished = std::get<WriteOutcome::Finished>(std::get<WriteOutcome>(*end).value);
        EXPECT_EQ(finished.text, "Hello");
        EXPECT_EQ(finished.finish_reason, "stop");
        EXPECT_EQ(finished.usage.limit, 5);
        EXPECT_EQ(seen.events, (std::vector<std::string>{"started", "delta Hel", "delta lo"})) << cut;
    }
}

// The delta has to be handled before done, or its text would be missing from the outcome. A null
// started member raises no event.
TEST(WriteStream, ADeltaAndDoneInOneMessageKeepTheDelta) {
    WriteStream reader;
    Seen seen;
    const auto end = reader.feed(bytes(frame(0, R"({"delta":{"text":"x"},"done":{},"started":null})")), seen.callback());
    ASSERT_TRUE(end && *end);
    EXPECT_EQ(std::get<WriteOutcome::Finished>(std::get<WriteOutcome>(**end).value).text, "x");
    EXPECT_EQ(seen.events, (std::vector<std::string>{"delta x"}));
}

// The code and details are spliced in unescaped, so details must itself be JSON text for an array.
std::string end_error(std::string_view code, std::string details = "[]") {
    return frame(2, R"({"error":{"code":")" + std::string(code) + R"(","message":"M","details":)" + details + "}}");
}

TEST(WriteStream, EndOfStreamCodes) {
    Seen seen;
    // Each call gets a new reader, so no state passes from one code to the next. With started set,
    // a started message goes in first, which changes how a refused session is reported.
    const auto outcome = [&](const std::string& body, bool started = false) {
        WriteStream reader;
        if (started)
            (void)reader.feed(bytes(frame(0, R"({"started":{}})")), seen.callback());
        return reader.feed(bytes(body), seen.callback());
    };
    EXPECT_TRUE(std::holds_alternative<WriteOutcome::Cancelled>(
        std::get<WriteOutcome>(**outcome(end_error("canceled"))).value));
    EXPECT_EQ(std::get<WriteOutcome::Unavailable>(std::get<WriteOutcome>(**outcome(end_error("unavailable"))).value)
                  .message,
              "M");
    // Before any started message, unauthenticated is an outcome of its own, SessionRejected. After
    // one, the same code comes back as an error.
    EXPECT_TRUE(std::holds_alternative<SessionRejected>(**outcome(end_error("unauthenticated"))));
    EXPECT_EQ(outcome(end_error("unauthenticated"), true).error(), CoreError::unauthenticated("M"));
    EXPECT_EQ(outcome(end_error("permission_denied")).error(), CoreError::refused(RpcCode::PermissionDenied, "M"));
    EXPECT_EQ(outcome(end_error("internal")).error(), CoreError::service("M"));
    // An end message without an error is still a failure when no done message came before it.
    EXPECT_EQ(outcome(frame(2, "{}")).error(), CoreError::service("the writing stream ended without a result"));
    EXPECT_EQ(outcome(frame(0, R"({"delta":{"text":5}})")).error().kind(), ErrorKind::Service);
    EXPECT_EQ(outcome(frame(0, "not json")).error().kind(), ErrorKind::Service);
}

TEST(WriteStream, AHeadClaimingTwoGibibytesIsRefusedAtOnce) {
    WriteStream reader;
    Seen seen;
    // The explicit length is needed because the text begins with a zero byte and would otherwise
    // be empty. The length bytes 80 00 00 00 mean 2147483648, and the refusal must come from the
    // head alone, with no body sent.
    const std::string head("\x00\x80\x00\x00\x00", 5);
    const auto end = reader.feed(bytes(head), seen.callback());
    ASSERT_FALSE(end);
    EXPECT_EQ(end.error().kind(), ErrorKind::Service);
}

TEST(WriteStream, EndsInTheMiddleOrWithoutAResult) {
    WriteStream reader;
    Seen seen;
    // Two bytes of a further 5-byte head follow a whole message. Feeding them is no error; only
    // ended() can tell that the rest will not come.
    ASSERT_TRUE(reader.feed(bytes(frame(0, R"({"delta":{"text":"x"}})") + std::string("\0\0", 2)), seen.callback()));
    EXPECT_EQ(reader.ended(), CoreError::service("stream ended in the middle of a message"));
    WriteStream whole;
    ASSERT_TRUE(whole.feed(bytes(frame(0, R"({"delta":{"text":"x"}})")), seen.callback()));
    EXPECT_EQ(whole.ended(), CoreError::service("the writing stream ended without a result"));
}

// The quota detail --------------------------------------------------------

std::string varint(std::uint64_t value) {
    std::string out;
    // Seven bits go out at a time, lowest first, with the high bit set on every byte but the last.
    // 3600 is 28 * 128 + 16 and becomes 90 1C. The test stands at the end of the loop so that 0
    // still yields one byte.
    do {
        std::uint8_t byte = value & 0x7F;
        value >>= 7;
        out += static_cast<char>(value ? byte | 0x80 : byte);
    } while (value);
    return out;
}
// Wire type 0, a plain number: field(2, 5) gives 10 05. A literal 0 also picks this overload,
// since an integer conversion ranks above building a string_view.
std::string field(unsigned number, std::uint64_t value) { return varint(number << 3) + varint(value); }
// Wire type 2, a length and then that many bytes: field(1, "daily_limit") begins 0A 0B. Nested
// messages go through here too.
std::string field(unsigned number, std::string_view bytes) {
    return varint(number << 3 | 2) + varint(bytes.size()) + std::string(bytes);
}
// Strips the '=' signs, so the quota reader has to accept base64 without padding.
std::string unpadded(std::string_view proto) {
    std::string text = text::base64::encode(bytes(proto));
    while (text.ends_with('='))
        text.pop_back();
    return text;
}

// The details are pasted in as JSON text, so they must be a valid array for the parse to succeed.
connect_stream::ConnectError exhausted(std::string details) {
    return connect_stream::ConnectError::from_wire(
               wire::parse(R"({"code":"resource_exhausted","message":"M","details":)" + details + "}").value())
        .value();
}

TEST(QuotaFrom, DebugJsonThenProtobufThenDefaults) {
    // Field 5 is left out and the boolean reads as false. Field 9 here and field 7 in the outer
    // message are unknown numbers that must be skipped without upsetting the rest.
    const std::string usage = field(2, 5) + field(3, 5) + field(4, 0) + field(6, "2025-03-01T00:00:00Z") + field(9, 1);
    const std::string proto = field(1, "daily_limit") + field(2, usage) + field(3, 3600) + field(7, "skipped");
    const std::string value = unpadded(proto);
    const std::string type = R"("type":"type.googleapis.com/ravilo.assist.v1.QuotaExceeded")";
    const QuotaExceeded from_proto = quota_from(exhausted(R"([{)" + type + R"(,"value":")" + value + R"("}])"));
    EXPECT_EQ(from_proto, (QuotaExceeded{"daily_limit", {5, 5, 0, false, "2025-03-01T00:00:00Z"}, 3600}));

    // A usable debug object is enough by itself. Its repeated reason key is allowed, unlike in a
    // status reply, and the last one wins; the usage it lacks stays at its default.
    const QuotaExceeded from_debug = quota_from(exhausted(
        R"([{)" + type + R"(,"value":"","debug":{"reason":"x","reason":"rate_limit","retryAfterSeconds":9}}])"));
    EXPECT_EQ(from_debug, (QuotaExceeded{"rate_limit", {}, 9}));

    // A string where a number belongs makes the debug object unusable as a whole, so the protobuf
    // value is read and the wait is 3600, not 9.
    const QuotaExceeded quoted = quota_from(exhausted(R"([{)" + type + R"(,"value":")" + value +
                                                      R"(","debug":{"retryAfterSeconds":"9"}}])"));
    EXPECT_EQ(quoted, from_proto);

    // With no detail, or one that is not base64, the caller still gets a default record rather
    // than an error.
    EXPECT_EQ(quota_from(exhausted("[]")), QuotaExceeded{});
    EXPECT_EQ(quota_from(exhausted(R"([{)" + type + R"(,"value":"!!"}])")), QuotaExceeded{});
    // A cut stops the parse and keeps what came before it.
    const std::string cut = unpadded(field(1, "daily_limit") + varint(2 << 3 | 2) + varint(50) + "ab");
    // The second field claims 50 bytes and only two follow, so parsing stops there with the reason
    // already read.
    EXPECT_EQ(quota_from(exhausted(R"([{)" + type + R"(,"value":")" + cut + R"("}])")).reason, "daily_limit");
}

// The cut counts characters: sixteen two-byte letters survive whole. Every T within the cut
// becomes a space, not only the one between date and time, and shorter text is not padded.
TEST(ResetTime, FirstSixteenCharactersWithSpaces) {
    const std::pair<const char*, const char*> cases[] = {
        {"2025-03-01T00:00:00Z", "2025-03-01 00:00"}, {"", ""}, {"2025-03-01", "2025-03-01"},
        {"TTTTTTTTTTTTTTTTTT", "                "}, {"ўўўўўўўўўўўўўўўўўў", "ўўўўўўўўўўўўўўўў"}};
    for (const auto& [given, shown] : cases)
        EXPECT_EQ(reset_time(given), shown) << given;
}

} // namespace
