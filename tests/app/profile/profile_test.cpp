#include "app/screens/profile/profile_screen.hpp"

#include <gtest/gtest.h>

#include "app/context/app_ctx.hpp"
#include "app/ui/layout.hpp"
#include "tests/app/support/ui_harness.hpp"

namespace app::screens::profile {
namespace {

using core::account::Profile;
using core::account::Session;
using core::account::UsageInfo;
using testing::UiHarness;

const i18n::I18n& english() {
    static const i18n::I18n catalogs("en");
    return catalogs;
}

std::string no_text(const jobs::JobError&) { return "other"; }

struct Page {
    UiHarness harness;
    ProfileView view;
    std::optional<ProfileAction> action;

    UiHarness::Scene scene() {
        return [this](ui::Ui& ui) {
            ui::begin_panel(ui, "region", ImRect(ImVec2(0, 0), ImVec2(900, 800)), {IM_COL32(255, 255, 255, 255), 0, 0, 0});
            action = profile_view(ui, english(), view, no_text);
            ui::end_panel();
        };
    }
    void settle() { harness.settle(scene()); }
    const ui::Probe* find(std::string_view id) const { return harness.probes().find(id); }
    std::string label(std::string_view id) const {
        const ui::Probe* probe = find(id);
        return probe ? probe->label : "(none)";
    }
};

Session session() {
    Session s;
    s.user_id = 1;
    s.name = "Aziza";
    s.surname = "Karimova";
    s.email = "session@ravilo.uz";
    s.phone = "+998 90 000 00 00";
    s.role = "teacher";
    return s;
}

TEST(ProfileHeader, TheUserRecordFirstThenTheSession) {
    struct Case {
        std::string name, surname, email, phone;
        std::string shown_name, shown_email;
        bool phone_line;
    };
    for (const Case& c : {
             Case{"Ali", "Valiyev", "ali@ravilo.uz", "+998 91", "Ali Valiyev", "ali@ravilo.uz", true},
             Case{"  ", "", "", "", "Aziza Karimova", "session@ravilo.uz", true},
             Case{"", " Valiyev ", "", "", "Valiyev", "session@ravilo.uz", true},
         }) {
        Page page;
        const Session held = session();
        Profile profile;
        profile.details.user.name = c.name;
        profile.details.user.surname = c.surname;
        profile.details.user.email = c.email;
        profile.details.user.phone = c.phone;
        page.view.session = &held;
        page.view.profile = &profile;
        page.settle();
        EXPECT_EQ(page.label("profile.name"), c.shown_name) << c.name;
        EXPECT_NE(page.label("profile.email").find(c.shown_email), std::string::npos) << c.name;
        EXPECT_EQ(page.find("profile.phone") != nullptr, c.phone_line) << c.name;
        EXPECT_EQ(page.label("profile.role"), "Role: teacher");
    }
    Page page;
    Session bare = session();
    bare.phone.clear();
    bare.role.clear();
    page.view.session = &bare;
    page.settle();
    EXPECT_EQ(page.find("profile.phone"), nullptr) << "an empty phone hides its line";
    EXPECT_EQ(page.find("profile.role"), nullptr);
}

TEST(ProfileUsage, RowsInKindOrderWithTheirTextsAndBars) {
    Page page;
    const Session held = session();
    Profile profile;
    profile.usage.usage = {{"slide", UsageInfo{0, 3, 0}},
                           {"referat", UsageInfo{10, 12, 0}},
                           {"dissertation", UsageInfo{-1, 2, 0}},
                           {"flashcards", UsageInfo{5, 1, 4}}};
    page.view.session = &held;
    page.view.profile = &profile;
    page.settle();
    EXPECT_EQ(page.label("profile.usage.slide.label"), "Presentations");
    EXPECT_EQ(page.label("profile.usage.slide.value"), "3 of 0");
    EXPECT_EQ(page.label("profile.usage.referat.value"), "12 of 10");
    EXPECT_EQ(page.label("profile.usage.dissertation.value"), "2 \u00B7 unlimited");
    EXPECT_EQ(page.label("profile.usage.flashcards.label"), "flashcards");
    // Ascending kind order: dissertation, flashcards, referat, slide.
    EXPECT_LT(page.find("profile.usage.dissertation.label")->rect.y0, page.find("profile.usage.flashcards.label")->rect.y0);
    EXPECT_LT(page.find("profile.usage.referat.label")->rect.y0, page.find("profile.usage.slide.label")->rect.y0);
    ImDrawData* draw = page.harness.draw_data();
    const ImU32 red = IM_COL32(220, 38, 38, 255);
    EXPECT_TRUE(testing::drawn_in(draw, page.find("profile.usage.referat.bar")->rect, red)) << "over the limit: red";
    EXPECT_FALSE(testing::drawn_in(draw, page.find("profile.usage.slide.bar")->rect, red));
    EXPECT_FALSE(testing::drawn_in(draw, page.find("profile.usage.dissertation.bar")->rect, red));
    EXPECT_EQ(usage_key("business_plan"), "account.usage_business_plan");
    EXPECT_EQ(usage_key("flashcards"), std::nullopt);
}

TEST(ProfilePage, PlaceholdersWhileTheFirstSyncRunsAndNothingWithoutOne) {
    Page page;
    const Session held = session();
    page.view.session = &held;
    page.view.syncing = true;
    page.settle();
    EXPECT_NE(page.find("profile.placeholder.1"), nullptr);
    EXPECT_EQ(page.find("profile.usage"), nullptr);
    page.view.syncing = false;
    page.harness.frame(page.scene());
    EXPECT_EQ(page.find("profile.placeholder.0"), nullptr);
    Profile empty;
    page.view.profile = &empty;
    page.harness.frame(page.scene());
    EXPECT_EQ(page.find("profile.usage"), nullptr) << "an empty usage map hides the card";
}

TEST(ProfilePage, ASyncErrorShowsItsLineAndRetries) {
    struct Case {
        jobs::JobError error;
        std::string line;
    };
    for (const Case& c : {Case{jobs::JobError::Offline{"x"}, "No internet connection. Check your connection and try again."},
                          Case{jobs::JobError::Failed{"HTTP 500"}, "HTTP 500"},
                          Case{jobs::JobError::Rejected{"no"}, "no"},
                          Case{jobs::JobError::DiskFull{}, "other"}}) {
        Page page;
        const Session held = session();
        page.view.session = &held;
        page.view.sync_error = &c.error;
        page.settle();
        EXPECT_EQ(page.label("profile.error.line"), c.line);
        page.harness.click("profile.retry", page.scene());
        EXPECT_EQ(page.action, ProfileAction::Refresh);
    }
}

TEST(ProfilePage, SignedOutOffersSignInOrTheWaitingRow) {
    Page page;
    page.settle();
    EXPECT_EQ(page.label("profile.signed_out.title"), "Sign in to your account");
    page.harness.click("profile.sign_in", page.scene());
    EXPECT_EQ(page.action, ProfileAction::SignIn);
    page.view.waiting = true;
    page.harness.frame(page.scene());
    EXPECT_EQ(page.find("profile.sign_in"), nullptr);
    EXPECT_EQ(page.label("profile.waiting"), "Finish signing in on the page that opened in your browser.");
    page.harness.click("profile.cancel_login", page.scene());
    EXPECT_EQ(page.action, ProfileAction::CancelSignIn);
}

TEST(ProfilePage, TheDeleteIntentOpensAFreshDialog) {
    ProfileScreen screen;
    screen.apply_intent(context::Intent{context::Intent::Text{"x"}});
    EXPECT_FALSE(screen.deletion);
    screen.apply_intent(context::Intent{context::Intent::DeleteAccount{}});
    ASSERT_TRUE(screen.deletion);
    screen.deletion->password = "typed";
    screen.deletion->confirm = true;
    screen.apply_intent(context::Intent{context::Intent::DeleteAccount{}});
    EXPECT_TRUE(screen.deletion->password.empty());
    EXPECT_FALSE(screen.deletion->confirm);
}

} // namespace
} // namespace app::screens::profile
