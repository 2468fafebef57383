/*
 * Exercises Session as a JSON record: to_json and from_json must round-trip it, save, load and
 * forget keep that text in a secret store, and from_auth and refreshed build sessions from server
 * replies. The expiry is optional and, in the reply tests, comes out of the token itself. Records
 * that cannot be read or written give an error of kind Config, whereas an entry missing from the
 * store loads as an empty optional.
 */
#include "core/account/session.hpp"

#include <random>

#include <gtest/gtest.h>

#include "tests/core/account/jwt.hpp"

using namespace core;
using namespace core::account;

namespace {

// The texts hold quotes, a backslash, a newline and a non-ASCII letter, so the expected JSON shows
// which are escaped and which pass through as UTF-8.
Session sample() {
    Session s;
    s.token = "t";
    s.refresh_token = "r";
    s.user_id = -7;
    s.name = "Ali \"Ota\"";
    s.surname = "Oʻzbek\\";
    s.email = "a@b.uz";
    s.role = "user";
    s.phone = "+998\n";
    s.expires_at = 1700000000;
    return s;
}

TEST(Session, WritesTheNineKeysInOrder) {
    EXPECT_EQ(Session{}.to_json().value(),
              R"({"token":"","refresh_token":"","user_id":0,"name":"","surname":"","email":"","role":"","phone":"","expires_at":null})");
    EXPECT_EQ(sample().to_json().value(),
              R"({"token":"t","refresh_token":"r","user_id":-7,"name":"Ali \"Ota\"","surname":"Oʻzbek\\","email":"a@b.uz","role":"user","phone":"+998\n","expires_at":1700000000})");
}

TEST(Session, RoundTripsAnyTexts) {
    // The fixed seed makes a failing round repeat on the next run.
    std::mt19937 random(7);
    // Each piece is a whole UTF-8 character, so any concatenation stays valid and gives to_json no
    // reason to refuse it.
    const std::string alphabet[] = {"a", "\"", "\\", "\x01", "\x1f", "\n", "\x7f", "ʻ", "Ў", "😀", " "};
    for (int round = 0; round < 200; ++round) {
        Session s;
        for (std::string* field : {&s.token, &s.refresh_token, &s.name, &s.surname, &s.email, &s.role, &s.phone})
            for (int i = static_cast<int>(random() % 8); i > 0; --i)
                *field += alphabet[random() % std::size(alphabet)];
        s.user_id = static_cast<std::int64_t>(random()) - 1000000;
        // Rounds 0, 3, 6 and so on leave the expiry unset, so null is round-tripped too.
        if (round % 3)
            s.expires_at = random() * 1000ull;
        const auto text = s.to_json();
        ASSERT_TRUE(text);
        const auto back = Session::from_json(*text);
        ASSERT_TRUE(back) << *text;
        EXPECT_EQ(*back, s);
    }
}

TEST(Session, RefusesATextThatIsNotUtf8) {
    Session s;
    // The byte 0xff never occurs in UTF-8.
    s.name = "\xff";
    const auto text = s.to_json();
    ASSERT_FALSE(text);
    EXPECT_EQ(text.error().kind(), ErrorKind::Config);
}

struct StoredCase {
    const char* label;
    std::string_view text;
    bool readable;
};

// Numbers are read strictly here: a quoted user_id fails, though the user id in a Details reply
// may be quoted. Unknown keys are skipped, and blanks may follow the object but other text may
// not.
const StoredCase stored_cases[] = {
    {"empty_object", "{}", true},
    {"unknown_keys", R"({"x":null,"y":[1,{}],"name":"a"})", true},
    {"null_expiry", R"({"expires_at":null})", true},
    {"trailing_blanks", "{}  \n\t", true},
    {"negative_expiry", R"({"expires_at":-5})", false},
    {"fraction_expiry", R"({"expires_at":1.5})", false},
    {"quoted_expiry", R"({"expires_at":"5"})", false},
    {"quoted_user_id", R"({"user_id":"5"})", false},
    {"null_name", R"({"name":null})", false},
    {"key_twice", R"({"token":"a","token":"b"})", false},
    {"trailing_text", "{}x", false},
    {"array", "[]", false},
};

class StoredSessions : public testing::TestWithParam<StoredCase> {};

TEST_P(StoredSessions, ReadStrictly) {
    const auto session = Session::from_json(GetParam().text);
    ASSERT_EQ(session.has_value(), GetParam().readable) << (session ? "" : session.error().text());
    if (!session) {
        EXPECT_EQ(session.error().kind(), ErrorKind::Config);
    }
}

INSTANTIATE_TEST_SUITE_P(Session, StoredSessions, testing::ValuesIn(stored_cases),
                         [](const auto& info) { return std::string(info.param.label); });

TEST(Session, ReadsAnEmptyRecordAsDefaults) {
    EXPECT_EQ(Session::from_json("{}").value(), Session{});
    EXPECT_EQ(Session::from_json(R"({"name":"a","x":5})")->name, "a");
}

TEST(Session, TellsAnAbsentExpiryFromZero) {
    Session zero;
    // An expiry of 0 is a set value, so equality has to compare presence as well as the number.
    zero.expires_at = 0;
    EXPECT_NE(zero, Session{});
}

TEST(Session, DisplaysTheJoinedNameElseTheEmail) {
    Session s;
    s.email = "e@x.uz";
    s.name = "Ali";
    EXPECT_EQ(s.display_name(), "Ali");
    s.surname = "Valiyev";
    EXPECT_EQ(s.display_name(), "Ali Valiyev");
    // U+3000 and U+00A0 are blank but not ASCII, so the check for an empty name has to know
    // Unicode spaces before it falls back to the email.
    s.name = "\u3000";
    s.surname = " \u00a0";
    EXPECT_EQ(s.display_name(), "e@x.uz");
    s.email.clear();
    EXPECT_EQ(s.display_name(), "");
}

TEST(Session, TakesTheSignInReplyAndItsExpiry) {
    AuthData data;
    data.token = test_support::token_expiring(1700000000);
    data.refresh_token = "r";
    data.user_id = 42;
    data.name = "Ali";
    data.telegram_username = "ali";
    const Session s = Session::from_auth(data);
    EXPECT_EQ(s.token, data.token);
    EXPECT_EQ(s.refresh_token, "r");
    EXPECT_EQ(s.user_id, 42);
    EXPECT_EQ(s.name, "Ali");
    EXPECT_EQ(s.expires_at, 1700000000u);
}

TEST(Session, RefreshKeepsOldIdentityWhereTheReplyIsEmpty) {
    const Session before = sample();
    // The tokens are taken from the reply even when empty, while user_id, email and role fall back
    // to the old session. The old expiry is dropped because the new token carries none.
    const Session kept = Session::refreshed(before, RefreshResponse{});
    EXPECT_EQ(kept.token, "");
    EXPECT_EQ(kept.refresh_token, "");
    EXPECT_EQ(kept.user_id, before.user_id);
    EXPECT_EQ(kept.email, before.email);
    EXPECT_EQ(kept.role, before.role);
    EXPECT_EQ(kept.expires_at, std::nullopt);

    RefreshResponse reply{test_support::token_expiring(99), "r2", 5, "new@x.uz", "admin"};
    const Session taken = Session::refreshed(before, reply);
    EXPECT_EQ(taken.refresh_token, "r2");
    EXPECT_EQ(taken.user_id, 5);
    EXPECT_EQ(taken.email, "new@x.uz");
    EXPECT_EQ(taken.role, "admin");
    // Name, surname and phone carry over even when the reply fills in the other identity fields.
    EXPECT_EQ(taken.name, before.name);
    EXPECT_EQ(taken.surname, before.surname);
    EXPECT_EQ(taken.phone, before.phone);
    EXPECT_EQ(taken.expires_at, 99u);
}

} // namespace

namespace {

TEST(SessionStore, SavesLoadsAndForgetsTheAccountEntry) {
    const auto store = secrets::MemoryStore::shared();
    EXPECT_EQ(Session::load(*store).value(), std::nullopt);
    Session s;
    s.token = std::string(2048, 'a'); // sign-in tokens run to kilobytes
    s.refresh_token = "r";
    ASSERT_TRUE(s.save(*store));
    EXPECT_EQ(store->get("account").value(), s.to_json().value());
    EXPECT_EQ(Session::load(*store).value(), s);
    ASSERT_TRUE(Session::forget(*store));
    EXPECT_EQ(Session::load(*store).value(), std::nullopt);
    // Forgetting an entry that is already gone succeeds, so callers need no check first.
    EXPECT_TRUE(Session::forget(*store));
}

TEST(SessionStore, LeavesAnUnreadableRecordInPlace) {
    const auto store = secrets::MemoryStore::shared();
    // to_json writes an unset name as empty text, so the null has to be put in through the store
    // directly.
    ASSERT_TRUE(store->set("account", R"({"name":null})"));
    const auto loaded = Session::load(*store);
    ASSERT_FALSE(loaded);
    EXPECT_EQ(loaded.error().kind(), ErrorKind::Config);
    EXPECT_EQ(store->get("account").value(), R"({"name":null})");
}

} // namespace
