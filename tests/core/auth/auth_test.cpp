/*
 * Checks the sign-in and sign-up rules, the sign-up request body and the mapping of service errors
 * to failures shown to the user. Each failure is reduced to its position in a variant, so one
 * integer comparison tells which rule fired.
 */
#include "core/auth/auth.hpp"

#include <gtest/gtest.h>

using namespace core;
using namespace core::auth;

namespace {

// The failure's position in the variant, or -1 when valid.
int kind(const Check& check) { return check ? static_cast<int>(check->value.index()) : -1; }

// These numbers follow the order of the variant's alternatives, so reordering those means changing
// this line too.
constexpr int valid = -1, missing = 0, invalid_email = 1, mismatch = 2, wrong = 3, taken = 4, offline = 5, message = 6;

TEST(ValidEmail, AcceptsAndRejects) {
    // Outer spaces and tabs are ignored. The part after the @ needs a dot that is neither first
    // nor last, but two dots in a row inside it pass.
    for (const char* email : {"a@b.uz", "  a@b.uz\t", "a.b.c@d.uz", "a@b.c..d", "x@y.z.uz", "ʻali@b.uz"})
        EXPECT_TRUE(valid_email(email)) << email;
    // A space inside the address is refused, the no-break space included, as is a second @.
    for (const char* email : {"@b.uz", "ab.uz", "a@buz", "a@.uz", "a@uz.", "a@b.uz.", "a@b@c.uz", "a b@c.uz",
                              "a@b\u00A0.uz", "a@b.u\tz", "", "a@"})
        EXPECT_FALSE(valid_email(email)) << email;
}

TEST(Checks, FirstFailingRuleWins) {
    EXPECT_EQ(kind(check_email("  ")), missing);
    EXPECT_EQ(kind(check_email("a@b")), invalid_email);
    EXPECT_EQ(kind(check_email("a@b.uz")), valid);
    EXPECT_EQ(kind(check_login("a@b.uz", "   ")), missing) << "the password is trimmed for this check";
    EXPECT_EQ(kind(check_login("a@b", "")), invalid_email) << "the e-mail first";
    EXPECT_EQ(kind(check_login("a@b.uz", " x ")), valid);

    struct Case {
        SignupForm form;
        int expected;
    };
    // The order is missing fields, then the form of the e-mail, then the password match. Passwords
    // are compared exactly, so "p" and "p " differ. Three spaces are accepted here, although the
    // login check counts them as missing.
    const std::vector<Case> cases = {
        {{"", "", "bad", "p", "p"}, missing},
        {{"Ali", "", "a@b.uz", "", ""}, missing},
        {{"Ali", "", " ", "p", "p"}, missing},
        {{"Ali", "", "a@b", "p", "p"}, invalid_email},
        {{"Ali", "", "a@b.uz", "p", "q"}, mismatch},
        {{"Ali", "", "a@b.uz", "p", "p "}, mismatch},
        {{"Ali", "", "a@b.uz", "   ", "   "}, valid},
        {{"Ali", "", "a@b.uz", "p", "p"}, valid},
    };
    for (const Case& c : cases)
        EXPECT_EQ(kind(c.form.validate()), c.expected) << c.form.name << "|" << c.form.email << "|" << c.form.password;
}

// Spaces may be part of a password, so both copies go out untouched. A blank surname is sent as an
// empty string, not left out.
TEST(SignupForm, TheBodyTrimsNamesAndKeepsPasswords) {
    const SignupForm form{" Ali ", "   ", " a@b.uz ", " p ", " p "};
    EXPECT_EQ(form.body().dump(),
              R"({"confirmPassword":" p ","email":"a@b.uz","name":"Ali","password":" p ","surname":""})");
}

TEST(AuthFailure, FromTheServiceErrors) {
    // Refusal codes without a failure of their own, such as PermissionDenied, fall through to the
    // general message. InvalidArgument is shown as missing fields.
    const std::vector<std::pair<CoreError, int>> cases = {
        {CoreError::network("down"), offline},
        {CoreError::unauthenticated("no"), wrong},
        {CoreError::refused(RpcCode::AlreadyExists, "x"), taken},
        {CoreError::refused(RpcCode::InvalidArgument, "x"), missing},
        {CoreError::refused(RpcCode::PermissionDenied, "x"), message},
        {CoreError::service("boom"), message},
    };
    for (const auto& [error, expected] : cases)
        EXPECT_EQ(kind(AuthFailure::from(error)), expected) << error.debug();
    // The general failure carries the error's own text unchanged.
    EXPECT_EQ(std::get<AuthFailure::Message>(AuthFailure::from(CoreError::service("boom")).value).text,
              CoreError::service("boom").text());
}

} // namespace
