/*
 * Runs the account deletion dialog against the loopback service with a signed-in centre. start()
 * sends the DeleteAccount call through the runner, and poll() later turns the reply into a result,
 * an outcome or an error. The tests set the service's answer first, then check those three, the
 * password left in the form and the body that was sent.
 */
#include "app/widgets/account_deletion.hpp"

#include <gtest/gtest.h>

#include "tests/app/account/account_service.hpp"

using namespace std::chrono_literals;
using app::widgets::account_deletion::AccountDeletion;
using app::widgets::account_deletion::DeletionDialogResult;
using core::account::DeletionOutcome;
using test_support::Answer;

namespace {

struct Deletion : test_support::CentreParts {
    AccountDeletion dialog;

    Deletion() {
        sign_in_with(service.session(4'000'000'000));
        // The centre's own jobs end first, so they don't run into the answer a test sets next.
        settle();
    }
    std::optional<DeletionDialogResult> run(std::string password) {
        dialog.confirm = true;
        dialog.password = std::move(password);
        dialog.start(centre, runner, settings);
        std::optional<DeletionDialogResult> result;
        // The dialog is polled inside the condition, and the round that ends the job also ends the
        // loop, so result keeps what that last poll returned. EXPECT is used because ASSERT can't
        // leave a function that returns a value.
        EXPECT_TRUE(poll_until([&] {
            result = dialog.poll(centre, [](const app::jobs::JobError& error) { return error.debug(); });
            return !dialog.busy();
        }));
        return result;
    }
    // The last match wins, so after a repeated call this is the repeat's body; empty when nothing
    // was sent.
    std::string last_body() const {
        std::string body;
        for (const auto& received : service.fake.received())
            if (received.path == test_support::auth + "DeleteAccount")
                body = received.body;
        return body;
    }
};

TEST(AccountDeletion, EachAnswerBecomesItsOutcome) {
    struct Case {
        Answer answer;
        std::optional<DeletionDialogResult> result;
        std::optional<DeletionOutcome> outcome;
        std::string password_after;
        bool error;
    };
    // Each row expects just one of result, outcome and error. The password is wiped after success
    // or a wrong password and kept otherwise. Reauthenticate and AdminOnly share status and code,
    // so only the message tells them apart.
    for (const Case& c : {
             Case{Answer::Ok, DeletionDialogResult::Deleted, std::nullopt, "", false},
             Case{Answer::PermissionDenied, std::nullopt, DeletionOutcome::WrongPassword, "", false},
             Case{Answer::Reauthenticate, std::nullopt, DeletionOutcome::ReauthRequired, "secret", false},
             Case{Answer::AdminOnly, std::nullopt, DeletionOutcome::Admin, "secret", false},
             Case{Answer::Unavailable, std::nullopt, DeletionOutcome::Unavailable, "secret", false},
             // Rejected even after the refresh: the sign-in expired, the account is not known to be gone.
             Case{Answer::Unauthenticated, std::nullopt, DeletionOutcome::SignInAgain, "secret", false},
             Case{Answer::InvalidArgument, std::nullopt, std::nullopt, "secret", true},
             Case{Answer::Cut, std::nullopt, std::nullopt, "secret", true},
         }) {
        Deletion f;
        f.service.set("DeleteAccount", c.answer);
        EXPECT_EQ(f.run("secret"), c.result) << static_cast<int>(c.answer);
        EXPECT_EQ(f.dialog.outcome, c.outcome) << static_cast<int>(c.answer);
        EXPECT_EQ(f.dialog.password, c.password_after) << static_cast<int>(c.answer);
        EXPECT_EQ(f.dialog.error.has_value(), c.error) << static_cast<int>(c.answer);
        EXPECT_EQ(f.last_body(), R"({"password":"secret"})");
        EXPECT_TRUE(f.centre.session()) << "signing out is the finishing step's, not the dialog's";
    }
}

TEST(AccountDeletion, AnEmptyPasswordSendsAnEmptyObjectAndAStartClearsTheLastOutcome) {
    Deletion f;
    f.service.set("DeleteAccount", Answer::Unavailable);
    EXPECT_FALSE(f.run(""));
    EXPECT_EQ(f.last_body(), "{}");
    EXPECT_EQ(f.dialog.outcome, DeletionOutcome::Unavailable);
    f.service.set("DeleteAccount", Answer::Delay);
    // Long enough to see the dialog busy, and its outcome cleared by start() itself, before the
    // reply comes.
    f.service.delay = 200ms;
    f.dialog.start(f.centre, f.runner, f.settings);
    EXPECT_FALSE(f.dialog.outcome);
    EXPECT_TRUE(f.dialog.busy());
    std::optional<DeletionDialogResult> result;
    ASSERT_TRUE(f.poll_until([&] { return (result = f.dialog.poll(f.centre, {})).has_value(); }));
    EXPECT_EQ(result, DeletionDialogResult::Deleted);
}

TEST(AccountDeletion, SignedOutNothingStarts) {
    Deletion f;
    ASSERT_TRUE(f.centre.sign_out());
    f.dialog.start(f.centre, f.runner, f.settings);
    // start() is busy at once when it sends, as the test above shows, so no wait is needed here.
    EXPECT_FALSE(f.dialog.busy());
    EXPECT_EQ(f.service.fake.count(test_support::auth + "DeleteAccount"), 0u);
}

} // namespace
