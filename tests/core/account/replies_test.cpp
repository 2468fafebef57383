/*
 * Decodes small JSON bodies into the reply structs and checks which shapes are read, which fall
 * back to defaults and which fail the decode. One table runs many bodies through a single
 * parameterised test, and a second drives classify_deletion, which turns a call's result into an
 * outcome or hands the error back. The remaining tests cover repeated usage entries and the
 * clamping of UsageInfo::fraction.
 */
#include "core/account/replies.hpp"

#include <gtest/gtest.h>

using namespace core;
using namespace core::account;
using wire::decode;

namespace {

TEST(Replies, ReadAnEmptyObjectAsDefaults) {
    EXPECT_FALSE(decode<HeartbeatReply>("{}")->ok);
    EXPECT_FALSE(decode<Accepted>("{}")->accepted);
    EXPECT_EQ(decode<ExchangeResponse>("{}")->data.token, "");
    EXPECT_TRUE(decode<Usage>("{}")->usage.empty());
    EXPECT_TRUE(decode<DeviceList>("{}")->devices.empty());
    EXPECT_EQ(decode<Details>("{}")->user.id, 0);
}

TEST(Replies, ReadSixtyFourBitNumbersAsNumbersOrTexts) {
    // 9007199254740993 is 2^53 + 1, which a double cannot hold: a reader going through floating
    // point would give 9007199254740992 and fail here.
    const auto as_numbers = decode<Details>(R"({"user":{"id":9007199254740993,"name":"A"}})");
    const auto as_texts = decode<Details>(R"({"user":{"id":"9007199254740993","name":"A"}})");
    ASSERT_TRUE(as_numbers && as_texts);
    EXPECT_EQ(as_numbers->user.id, 9007199254740993);
    EXPECT_EQ(as_texts->user.id, as_numbers->user.id);

    const auto usage_numbers = decode<Usage>(R"({"usage":{"slide":{"limit":-1,"used":3,"remaining":7}}})");
    const auto usage_texts = decode<Usage>(R"({"usage":{"slide":{"limit":"-1","used":"3","remaining":"+7"}}})");
    ASSERT_TRUE(usage_numbers && usage_texts);
    const UsageInfo& a = usage_numbers->usage.at("slide");
    const UsageInfo& b = usage_texts->usage.at("slide");
    EXPECT_EQ(std::tie(a.limit, a.used, a.remaining), std::tie(b.limit, b.used, b.remaining));
    EXPECT_EQ(a.limit, -1);

    // A user id that is not a whole number reads as 0 without failing the decode, unlike a null
    // name, which the table below rejects. The -> relies on that success, since an absent result
    // must not be dereferenced.
    for (std::string_view odd : {R"("4x2")", "4.5", "null", "true"})
        EXPECT_EQ(decode<AuthData>(std::string(R"({"userId":)") + std::string(odd) + "}")->user_id, 0) << odd;
}

struct DecodeCase {
    // Becomes the suffix of the test's name, so labels must be unique within the table and use
    // only letters, digits and underscores.
    const char* label;
    std::function<bool(std::string_view)> reads;
    std::string_view body;
    bool readable;
};

template <typename T>
bool reads(std::string_view body) {
    return decode<T>(body).has_value();
}

// Quoted numbers are not accepted for these fields: an ad width of "300" or a device limit of "5"
// fails, while the usage limit "-1" above is read. Unknown members are skipped, be they text,
// number, null, array or object.
const DecodeCase decode_cases[] = {
    {"ad_width_number", reads<AdInfo>, R"({"width":300,"hasAd":false,"title":"t"})", true},
    {"ad_width_text", reads<AdInfo>, R"({"width":"300"})", false},
    {"ad_refresh_negative", reads<AdInfo>, R"({"refreshSeconds":-1})", false},
    {"ad_refresh_fraction", reads<AdInfo>, R"({"refreshSeconds":1.5})", false},
    {"ad_attribution", reads<AdInfo>, R"({"attribution":{"label":"L","infoUrl":"u"}})", true},
    {"name_null", reads<AuthData>, R"({"name":null})", false},
    {"name_number", reads<AuthData>, R"({"name":5})", false},
    {"unknown_members", reads<AuthData>, R"({"x":"t","y":1,"z":null,"w":[],"v":{}})", true},
    {"usage_used_twice", reads<Usage>, R"({"usage":{"slide":{"used":1,"used":2}}})", false},
    {"device_limit_text", reads<DeviceList>, R"({"limit":"5"})", false},
    {"device_limit_zero", reads<DeviceList>, R"({"limit":0,"devices":[{"deviceId":"d","current":true}]})", true},
    {"device_current_null", reads<DeviceList>, R"({"devices":[{"current":null}]})", false},
    {"ack_object", reads<Ack>, R"({"anything":[1]})", true},
    {"ack_empty_array", reads<Ack>, "[]", true},
    {"ack_array", reads<Ack>, "[1]", false},
    {"ack_null", reads<Ack>, "null", false},
    {"ack_empty", reads<Ack>, "", false},
    {"error_body_details", reads<ErrorBody>, R"({"code":"x","message":"m","details":[{}]})", true},
    {"error_body_number_code", reads<ErrorBody>, R"({"code":5})", false},
    {"refresh_twice", reads<RefreshResponse>, R"({"token":"a","token":"b"})", false},
};

class ReplyBodies : public testing::TestWithParam<DecodeCase> {};

TEST_P(ReplyBodies, ReadOrFailWhole) { EXPECT_EQ(GetParam().reads(GetParam().body), GetParam().readable); }

INSTANTIATE_TEST_SUITE_P(Replies, ReplyBodies, testing::ValuesIn(decode_cases),
                         [](const auto& info) { return std::string(info.param.label); });

TEST(Usage, KeepsTheLaterEntryOfATypeGivenTwice) {
    const auto usage = decode<Usage>(R"({"usage":{"slide":{"used":1},"referat":{},"slide":{"used":2}}})");
    ASSERT_TRUE(usage);
    // The second slide object replaces the first instead of failing the decode, whereas a field
    // repeated inside one entry (usage_used_twice) does fail.
    EXPECT_EQ(usage->usage.at("slide").used, 2);
    EXPECT_EQ(usage->usage.begin()->first, "referat");
}

TEST(UsageInfo, FractionIsClampedAndZeroWithoutALimit) {
    // The ratio is used over limit: 5 of 3 gives 1.67 and is cut to 1, and 1 of 4 gives exactly
    // 0.25. A limit of 0 or -1 yields 0.
    EXPECT_EQ((UsageInfo{3, 5, 0}.fraction()), 1.0f);
    EXPECT_EQ((UsageInfo{0, 5, 0}.fraction()), 0.0f);
    EXPECT_EQ((UsageInfo{-1, 5, 0}.fraction()), 0.0f);
    EXPECT_EQ((UsageInfo{4, 1, 0}.fraction()), 0.25f);
    EXPECT_EQ((UsageInfo{4, -1, 0}.fraction()), 0.0f);
}

struct DeletionCase {
    const char* label;
    Result<wire::Value> result;
    Result<DeletionOutcome> expected;
};

// FailedPrecondition is split by its message: text containing reauthentication_required gives
// ReauthRequired, but the same word in capitals does not match and falls to Admin. NotFound and
// network failures have no outcome of their own and come back as the original error.
const DeletionCase deletion_cases[] = {
    {"success", wire::Value(), DeletionOutcome::Deleted},
    {"unauthenticated", fail(CoreError::unauthenticated("x")), DeletionOutcome::SignInAgain},
    {"wrong_password", fail(CoreError::refused(RpcCode::PermissionDenied, "x")), DeletionOutcome::WrongPassword},
    {"reauth", fail(CoreError::refused(RpcCode::FailedPrecondition, "err: reauthentication_required")),
     DeletionOutcome::ReauthRequired},
    {"reauth_capitals", fail(CoreError::refused(RpcCode::FailedPrecondition, "REAUTHENTICATION_REQUIRED")),
     DeletionOutcome::Admin},
    {"unavailable", fail(CoreError::refused(RpcCode::Unavailable, "x")), DeletionOutcome::Unavailable},
    {"not_found", fail(CoreError::refused(RpcCode::NotFound, "x")), fail(CoreError::refused(RpcCode::NotFound, "x"))},
    {"network", fail(CoreError::network("down")), fail(CoreError::network("down"))},
};

class Deletions : public testing::TestWithParam<DeletionCase> {};

TEST_P(Deletions, ClassifyTheCallsResult) {
    EXPECT_EQ(classify_deletion(GetParam().result), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Replies, Deletions, testing::ValuesIn(deletion_cases),
                         [](const auto& info) { return std::string(info.param.label); });

} // namespace
