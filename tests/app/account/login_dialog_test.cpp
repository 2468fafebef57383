/*
 * Drives the login dialog's password, e-mail code and sign-up forms against the loopback service.
 * submit() either refuses the form at once with an error or starts an attempt on the runner, and
 * poll() hands over the session when a sign-in succeeds. A finished sign-in shows in the store and
 * in the shared epoch too, which is how the tests see that a closed dialog left nothing behind.
 */
#include "app/login/login_dialog.hpp"

#include <gtest/gtest.h>

#include "tests/app/account/account_service.hpp"

using namespace std::chrono_literals;
using app::login::LoginDialog;
using app::login::LoginMode;
using core::auth::AuthFailure;
using test_support::AccountService;
using test_support::Answer;

namespace {

struct Fixture : test_support::ServiceParts {
    std::shared_ptr<core::account::AccountEpoch> epoch = std::make_shared<core::account::AccountEpoch>();
    LoginDialog dialog;

    Fixture() { dialog.show(); }
    void submit() { dialog.submit(runner, settings, store, epoch); }
    // Polls until the attempt is over; the session it yielded, if any.
    std::optional<core::account::Session> finish() {
        std::optional<core::account::Session> session;
        // Up to 2000 rounds of 5 ms, about 10 s. The poll that ends the attempt also ends the
        // loop, so its session isn't overwritten; a form refused by submit() isn't running and
        // yields nothing.
        for (int i = 0; i < 2000 && dialog.running(); ++i) {
            session = dialog.poll();
            std::this_thread::sleep_for(5ms);
        }
        EXPECT_FALSE(dialog.running());
        return session;
    }
    template <typename V>
    bool shows() const {
        return dialog.error && dialog.error->is<V>();
    }
};

TEST(LoginDialog, PasswordFormSignsInOrShowsTheFixedText) {
    Fixture f;
    f.dialog.form.email = "  ali@ravilo.uz ";
    f.dialog.form.password = " secret ";
    f.service.set("Login", Answer::Unauthenticated);
    f.submit();
    EXPECT_FALSE(f.finish());
    EXPECT_TRUE(f.shows<AuthFailure::WrongCredentials>());
    // The e-mail is sent trimmed, the password with its spaces.
    EXPECT_EQ(f.service.fake.received().back().body, R"({"email":"ali@ravilo.uz","password":" secret "})");
    EXPECT_FALSE(f.stored());

    f.service.set("Login", Answer::Ok);
    f.submit();
    const auto session = f.finish();
    ASSERT_TRUE(session);
    EXPECT_EQ(session->email, "ali@ravilo.uz");
    EXPECT_TRUE(f.stored());
    EXPECT_FALSE(f.dialog.open) << "closed signed in";
    EXPECT_TRUE(f.dialog.form.password.empty());
    EXPECT_EQ(f.epoch->current().user_id, AccountService::user_id);

    // A 3 MB answer is read like any other; one past the cap fails (below).
    Fixture big;
    big.service.set("Login", Answer::Huge);
    big.dialog.form.email = "ali@ravilo.uz";
    big.dialog.form.password = "p";
    big.submit();
    EXPECT_TRUE(big.finish());
}

TEST(LoginDialog, ServiceAnswersBecomeFixedFailures) {
    struct Case {
        Answer answer;
        LoginMode mode;
        int failure; // index in AuthFailure's variant
    };
    // The numbers follow the order of AuthFailure's alternatives, so reordering those means
    // changing this table. A cut connection has its own failure, 5, while an unavailable service,
    // an unreadable body and one past the cap share 6.
    const std::vector<Case> cases = {
        {Answer::AlreadyExists, LoginMode::SignUp, 4}, {Answer::InvalidArgument, LoginMode::SignUp, 0},
        {Answer::Unavailable, LoginMode::Password, 6}, {Answer::Unreadable, LoginMode::Password, 6},
        {Answer::Cut, LoginMode::Password, 5},  {Answer::TooLarge, LoginMode::Password, 6},
    };
    for (const Case& c : cases) {
        Fixture f;
        f.dialog.switch_mode(c.mode);
        // Fills both forms so that one loop body serves either mode; the equal confirm gets
        // sign-up past its local checks.
        f.dialog.form.email = f.dialog.form.signup.email = "ali@ravilo.uz";
        f.dialog.form.password = f.dialog.form.signup.password = f.dialog.form.signup.confirm = "p";
        f.dialog.form.signup.name = "Ali";
        f.service.set(c.mode == LoginMode::SignUp ? "Signup" : "Login", c.answer);
        f.submit();
        EXPECT_FALSE(f.finish());
        ASSERT_TRUE(f.dialog.error);
        EXPECT_EQ(static_cast<int>(f.dialog.error->value.index()), c.failure) << static_cast<int>(c.answer);
    }
    Fixture offline;
    // A loopback port where no listener is expected, so the connection itself fails.
    offline.settings.api_base_url = "http://127.0.0.1:9";
    offline.dialog.form.email = "ali@ravilo.uz";
    offline.dialog.form.password = "p";
    offline.submit();
    offline.finish();
    EXPECT_TRUE(offline.shows<AuthFailure::Offline>());
}

TEST(LoginDialog, CodeFormSendsThenVerifies) {
    Fixture f;
    f.dialog.switch_mode(LoginMode::EmailCode);
    f.dialog.form.email = "ali@ravilo.uz";
    f.submit();
    f.finish();
    EXPECT_TRUE(f.dialog.form.code_sent);
    ASSERT_TRUE(f.dialog.code_sent_at);
    const auto sent = *f.dialog.code_sent_at;
    // The time is passed in, so nothing waits: 60 s less 59.2 s leaves 800 ms, and at exactly 60 s
    // the wait is over and the result empty.
    EXPECT_EQ(f.dialog.resend_wait(60s, sent + 59200ms), std::optional<LoginDialog::Clock::duration>(800ms));
    EXPECT_FALSE(f.dialog.resend_wait(60s, sent + 60s));
    EXPECT_EQ(f.service.fake.received().back().body, R"({"email":"ali@ravilo.uz"})");

    // The same submit() now means verify, because the code was sent; without a code it fails
    // locally, so no finish() is needed.
    f.submit();
    EXPECT_TRUE(f.shows<AuthFailure::MissingFields>()) << "the code is needed now";
    f.dialog.form.code = " 123456 ";
    f.service.set("PasswordlessVerify", Answer::Unauthenticated);
    f.submit();
    f.finish();
    EXPECT_TRUE(f.shows<AuthFailure::WrongCredentials>());
    // A rejected code leaves the dialog in the verify step, so the next submit needs no new code
    // sent.
    f.service.set("PasswordlessVerify", Answer::Ok);
    f.submit();
    EXPECT_TRUE(f.finish());
    EXPECT_EQ(f.service.fake.received().back().body, R"({"email":"ali@ravilo.uz","token":"123456"})");
}

TEST(LoginDialog, SignUpReportsTheFirstFieldErrorBeforeAnyCall) {
    Fixture f;
    f.dialog.form.email = "ali@ravilo.uz";
    f.dialog.switch_mode(LoginMode::SignUp);
    EXPECT_EQ(f.dialog.form.signup.email, "ali@ravilo.uz");
    auto& signup = f.dialog.form.signup;
    signup.email = "bad";
    // Name and e-mail are both wrong here, and the name is reported. In the next step the bad
    // e-mail wins over the confirm that doesn't match, so the order is name, e-mail, mismatch.
    f.submit();
    EXPECT_TRUE(f.shows<AuthFailure::MissingFields>()) << "the name first";
    signup.name = "Ali";
    signup.password = "p";
    f.submit();
    EXPECT_TRUE(f.shows<AuthFailure::InvalidEmail>());
    signup.email = "vali@ravilo.uz";
    signup.confirm = "q";
    f.submit();
    EXPECT_TRUE(f.shows<AuthFailure::PasswordMismatch>());
    EXPECT_TRUE(f.service.fake.received().empty());
    f.dialog.switch_mode(LoginMode::Password);
    EXPECT_EQ(f.dialog.form.email, "vali@ravilo.uz") << "the sign-up e-mail comes along";
}

TEST(LoginDialog, ClosingDuringADelayedLoginStoresNothing) {
    Fixture f;
    f.service.set("Login", Answer::Delay);
    f.service.delay = 500ms;
    f.dialog.form.email = "ali@ravilo.uz";
    f.dialog.form.password = "p";
    f.submit();
    // Waits up to 2 s for the request to reach the service, so that close() falls inside the 500
    // ms delay and not before the call.
    for (int i = 0; i < 400 && f.service.fake.count(test_support::auth + "Login") == 0; ++i)
        std::this_thread::sleep_for(5ms);
    f.dialog.close();
    EXPECT_FALSE(f.dialog.running());
    std::this_thread::sleep_for(900ms); // the request completes on its own
    EXPECT_FALSE(f.stored());
    EXPECT_EQ(f.epoch->current().epoch, 0u);
    EXPECT_FALSE(f.dialog.poll());
}

} // namespace
