/*
 * Checks the advertising widgets: which menu entries an ad's data allows, how a picture is fitted,
 * when a card counts as in view, and what the card and the interstitial draw and report. Plain
 * functions are tested with tables of values, while the widgets are drawn through the UI harness
 * and judged by their probes and by the action they return. The drawn tests share CardFixture,
 * whose scene reads the ad again on each frame, so a test can change the ad and draw again. The
 * action of a click stays stored until the test resets it.
 */
#include <gtest/gtest.h>

#include "app/widgets/ad_attribution.hpp"
#include "app/widgets/ad_creative.hpp"
#include "app/widgets/interstitial.hpp"
#include "tests/app/support/job_watch.hpp"
#include "tests/app/support/ui_harness.hpp"

namespace {

using namespace std::chrono_literals;
using app::widgets::ad_attribution::AdMenuAction;
using app::widgets::ad_attribution::AdMenuEntry;
using app::widgets::ad_attribution::AdReportReason;
using app::widgets::ad_creative::AdCardAction;
using core::account::AdInfo;

// An ad with all its menu entries available, from which the tests take away or change single
// fields. The key is 16 lower-case hexadecimal digits, the form that the hide entry depends on.
AdInfo full_ad() {
    AdInfo ad;
    ad.has_ad = true;
    ad.type = "text";
    ad.title = "Kitoblar do‘koni";
    ad.text = "Har kuni yangi kitoblar";
    ad.cta = "Ko‘rish";
    ad.click_url = "https://shop.example/books";
    ad.ad_key = "0123456789abcdef";
    ad.impression_token = "imp";
    ad.attribution = {"Shop", "https://shop.example", "https://ads.example/about", "https://ads.example/advertise"};
    return ad;
}

// Flattens the entries to strings, so that one comparison covers both which are present and their
// order. An entry that is not an Item is written as "report".
std::vector<std::string> entry_keys(const std::vector<AdMenuEntry>& entries) {
    std::vector<std::string> out;
    for (const AdMenuEntry& entry : entries)
        if (const auto* item = std::get_if<AdMenuEntry::Item>(&entry.value))
            out.emplace_back(item->key);
        else
            out.emplace_back("report");
    return out;
}

TEST(AdMenu, EntriesFollowTheAdsData) {
    struct Case {
        std::string name;
        std::function<void(AdInfo&)> change;
        std::vector<std::string> keys;
    };
    // Hiding needs a key of exactly 16 characters in lower case, so the upper-case, 15- and
    // 17-character keys lose that entry alone. Reporting depends on the impression token, and
    // about on the info URL.
    const std::vector<Case> cases{
        {"everything", [](AdInfo&) {}, {"ads.about", "ads.hide", "report", "ads.advertise"}},
        {"upper-case key", [](AdInfo& a) { a.ad_key = "0123456789ABCDEF"; }, {"ads.about", "report", "ads.advertise"}},
        {"15 characters", [](AdInfo& a) { a.ad_key = "0123456789abcde"; }, {"ads.about", "report", "ads.advertise"}},
        {"17 characters", [](AdInfo& a) { a.ad_key = "0123456789abcdef0"; }, {"ads.about", "report", "ads.advertise"}},
        {"no token", [](AdInfo& a) { a.impression_token.clear(); }, {"ads.about", "ads.hide", "ads.advertise"}},
        {"only advertise",
         [](AdInfo& a) {
             a.attribution.info_url.clear();
             a.ad_key.clear();
             a.impression_token.clear();
         },
         {"ads.advertise"}},
    };
    for (const Case& c : cases) {
        // Built anew for each case, so the changes do not add up.
        AdInfo ad = full_ad();
        c.change(ad);
        EXPECT_EQ(entry_keys(app::widgets::ad_attribution::menu_entries(ad)), c.keys) << c.name;
    }
    const auto entries = app::widgets::ad_attribution::menu_entries(full_ad());
    // The first entry is ads.about, as the table's first case has shown.
    EXPECT_EQ(std::get<AdMenuEntry::Item>(entries[0].value).action,
              (AdMenuAction{AdMenuAction::Open{"https://ads.example/about"}}))
        << "the infoUrl as received";
    EXPECT_EQ(app::widgets::ad_attribution::reason_wire(AdReportReason::Scam), "scam");
    // Pins the number as well as the wire name, so reordering the reasons fails here.
    EXPECT_EQ(static_cast<int>(AdReportReason::Scam), 2);
}

TEST(MediaSize, FitsTheBoxKeepingTheAspect) {
    using app::widgets::ad_creative::media_size;
    struct Case {
        ImVec2 max;
        std::optional<ImVec2> natural;
        ImVec2 size;
    };
    // 300 x 250 is scaled by 0.8 to a width of 240, giving 240 x 200. An unknown size or a zero
    // width falls back to half as high as wide, 240 x 120. In the last case the height is the
    // limit and the picture grows from 100 to 420 on both sides.
    for (const Case& c : std::vector<Case>{{{240, 720}, ImVec2(300, 250), {240, 200}},
                                           {{240, 720}, ImVec2(728, 90), {240, 240.0f * 90 / 728}},
                                           {{240, 720}, std::nullopt, {240, 120}},
                                           {{240, 720}, ImVec2(0, 250), {240, 120}},
                                           {{520, 420}, ImVec2(100, 100), {420, 420}}}) {
        const ImVec2 got = media_size(c.max, c.natural);
        EXPECT_NEAR(got.x, c.size.x, 0.01f);
        EXPECT_NEAR(got.y, c.size.y, 0.01f);
    }
}

TEST(AdCard, HalfTheCardInsideTheClipIsInView) {
    using app::widgets::ad_creative::visible_share;
    const ImRect clip(ImVec2(0, 0), ImVec2(240, 100));
    // The card is 100 points high and its upper 50 lie in the clip, which gives exactly 0.5. One
    // point lower leaves 0.49, and a card without area counts as 0 instead of dividing by zero.
    EXPECT_FLOAT_EQ(visible_share(ImRect(ImVec2(0, 50), ImVec2(240, 150)), clip), 0.5f);
    EXPECT_LT(visible_share(ImRect(ImVec2(0, 51), ImVec2(240, 151)), clip), 0.5f);
    EXPECT_EQ(visible_share(ImRect(ImVec2(0, 0), ImVec2(0, 0)), clip), 0.0f);
}

// Made afresh inside each test that draws a widget, so no ad, action or picture passes from one
// test to the next.
struct CardFixture {
    app::testing::UiHarness harness;
    app::i18n::I18n i18n{"en"};
    // Must stay above runner, which is obtained from it.
    app::testing::JobWatch watch;
    app::jobs::JobRunner runner = watch.runner();
    core::config::AccountSettings account;
    app::pictures::RemotePictures pictures;
    AdInfo ad = full_ad();
    std::optional<AdCardAction> action;
    float max_width = 240;

    CardFixture() {
        // Points at the local machine with a one-second timeout, so a test neither depends on an
        // outside service nor waits long.
        account.api_base_url = "http://127.0.0.1:9";
        account.timeout_secs = 1;
    }
    // Runs before the members are destroyed, so the pictures and the account still exist while the
    // watch ends.
    ~CardFixture() { watch.end(); }
    app::testing::UiHarness::Scene scene() {
        return [this](app::ui::Ui& ui) {
            ImGui::SetNextWindowPos(ImVec2(20, 20));
            ImGui::SetNextWindowSize(ImVec2(600, 780));
            ImGui::Begin("card", nullptr, ImGuiWindowFlags_NoDecoration);
            // The height limit is three times the width, 720 for the usual 240. Storing just a
            // returned action keeps the click's result through the later frames that return none.
            if (auto got = app::widgets::ad_creative::ad_card(ui, "card", i18n, ad, max_width, 3 * max_width,
                                                              {pictures, runner, account}))
                action = got;
            ImGui::End();
        };
    }
    // A missing probe is recorded as a failure and replaced by an empty one, so the test can go on
    // without reading through a null pointer.
    const app::ui::Probe& probe(std::string_view id) {
        const app::ui::Probe* found = harness.probes().find(id);
        EXPECT_NE(found, nullptr) << id;
        static const app::ui::Probe none;
        return found ? *found : none;
    }
};

TEST(AdCard, AnImageAdOfKnownSizeFillsTheSlotWidth) {
    CardFixture f;
    f.ad.type = "image";
    f.ad.image_url = "http://127.0.0.1:9/banner.png";
    f.ad.width = 300;
    f.ad.height = 250;
    // One frame is enough: the size comes from the ad's own numbers, 300 x 250 scaled to 240 x
    // 200, not from a loaded picture.
    f.harness.frame(f.scene());
    EXPECT_FLOAT_EQ(f.probe("card.picture").rect.width(), 240);
    EXPECT_FLOAT_EQ(f.probe("card.picture").rect.height(), 200);
}

TEST(AdCard, AFailedPictureShowsTheTextAndTheOverlaysSitOnTheCard) {
    CardFixture f;
    f.ad.type = "image";
    f.ad.image_url = "file:///etc/passwd"; // fails without a fetch
    f.harness.settle(f.scene());
    EXPECT_EQ(f.harness.probes().find("card.picture"), nullptr);
    const auto& card = f.probe("card").rect;
    const auto& pill = f.probe("card.pill").rect;
    EXPECT_EQ(f.probe("card.pill").label, "Ad");
    EXPECT_FLOAT_EQ(pill.x0, card.x0 + 4);
    EXPECT_FLOAT_EQ(pill.y0, card.y0 + 4);
    EXPECT_FLOAT_EQ(pill.height(), 16);
    const auto& options = f.probe("card.options").rect;
    EXPECT_FLOAT_EQ(options.x1, card.x1 - 4);
    EXPECT_FLOAT_EQ(options.width(), 16);
    // The options button is 16 wide and ends 4 points inside the card, so it begins 20 points from
    // the card's right edge and the chip ends 24 points from it.
    EXPECT_FLOAT_EQ(f.probe("card.chip").rect.x1, options.x0 - 4);
    EXPECT_FLOAT_EQ(options.y0, pill.y0) << "a short label stays on the pill's line";

    f.harness.click("card.creative", f.scene());
    EXPECT_EQ(f.action, (AdCardAction{AdCardAction::Open{"https://shop.example/books"}}));
    // Emptied so that a chip click without effect shows up as no action, not as the creative's.
    f.action.reset();
    f.harness.click("card.chip", f.scene());
    // The chip opens the advertiser's own link and reports it as a menu action, unlike the
    // creative, which opens the ad's click URL directly.
    EXPECT_EQ(f.action, (AdCardAction{AdCardAction::Menu{AdMenuAction{AdMenuAction::Open{"https://shop.example"}}}}));

    // A label that would come within 4 points of the pill moves the row under it.
    f.ad.attribution.label = std::string(40, 'W');
    f.harness.settle(f.scene());
    EXPECT_FLOAT_EQ(f.probe("card.options").rect.y0, f.probe("card.pill").rect.y1 + 4);
}

TEST(AdCard, TheOptionsMenuGivesTheChosenReasonAndCloses) {
    CardFixture f;
    f.harness.settle(f.scene());
    f.harness.click("card.options", f.scene());
    ASSERT_NE(f.harness.probes().find("ad_menu.hide"), nullptr);
    // The window covers 20 to 620 across and 20 to 800 down, so this point is outside it. The menu
    // must close without choosing anything.
    f.harness.click_at(ImVec2(5, 810), f.scene()); // elsewhere
    EXPECT_FALSE(f.action);
    EXPECT_EQ(f.harness.probes().find("ad_menu.hide"), nullptr);

    f.harness.click("card.options", f.scene());
    const auto& report = f.probe("ad_menu.report").rect;
    // Resting the mouse on the report row opens the list of reasons, which can take a few frames
    // to appear.
    f.harness.move_mouse(ImVec2((report.x0 + report.x1) / 2, (report.y0 + report.y1) / 2), f.scene());
    for (int i = 0; i < 3 && !f.harness.probes().find("ad_menu.reason_scam"); ++i)
        f.harness.frame(f.scene());
    ASSERT_NE(f.harness.probes().find("ad_menu.reason_scam"), nullptr);
    EXPECT_EQ(f.probe("ad_menu.reason_scam").label, "Scam or fraud");
    f.harness.click("ad_menu.reason_scam", f.scene());
    EXPECT_EQ(f.action, (AdCardAction{AdCardAction::Menu{AdMenuAction{AdMenuAction::Report{AdReportReason::Scam}}}}));
    f.harness.frame(f.scene());
    EXPECT_EQ(f.harness.probes().find("ad_menu.report"), nullptr) << "both menus closed";
}

TEST(AdCard, NothingToClickWithoutLinkOrTexts) {
    CardFixture f;
    f.ad.click_url.clear();
    f.harness.settle(f.scene());
    // The texts are still drawn without a link, but clicking them gives no action.
    f.harness.click("card.creative", f.scene());
    EXPECT_FALSE(f.action);
    f.ad = AdInfo{};
    f.ad.has_ad = true;
    f.harness.settle(f.scene());
    EXPECT_EQ(f.harness.probes().find("card.creative"), nullptr);
    EXPECT_EQ(f.harness.probes().find("card.options"), nullptr);
    EXPECT_EQ(f.harness.probes().find("card.chip"), nullptr);
    // The pill is 16 high with 4 points above and below it, which makes 24.
    EXPECT_FLOAT_EQ(f.probe("card").rect.height(), 24) << "only the pill's room";
}

TEST(Interstitial, TheCountdownRoundsUpAndGivesWayToClose) {
    const app::i18n::I18n i18n("en");
    app::ads::InterstitialView view;
    view.opened = app::ads::Instant(std::chrono::hours(1));
    view.countdown = 10s;
    struct Case {
        app::ads::Duration after;
        std::optional<std::string> text;
    };
    // The seconds left are rounded up: after 800 ms there are 9.2 s left, shown as 10, and after
    // 9999 ms the last millisecond still shows 1. At exactly 10 s the text is gone, so it does not
    // show 0.
    for (const Case& c : std::vector<Case>{{0s, "Closes in 10 s"},
                                           {500ms, "Closes in 10 s"},
                                           {800ms, "Closes in 10 s"},
                                           {9010ms, "Closes in 1 s"},
                                           {9999ms, "Closes in 1 s"},
                                           {10s, std::nullopt},
                                           {12s, std::nullopt}})
        EXPECT_EQ(app::widgets::interstitial::countdown_text(i18n, view, view.opened + c.after), c.text)
            << c.after.count();
    // Without a countdown there is no text even at the moment of opening.
    view.countdown = 0s;
    EXPECT_EQ(app::widgets::interstitial::countdown_text(i18n, view, view.opened), std::nullopt);
}

TEST(Interstitial, AHiddenAdLeavesTheNoteAndCloseEndsIt) {
    CardFixture f;
    app::ads::InterstitialView view;
    view.opened = app::ads::Instant(std::chrono::hours(1));
    view.countdown = 10s;
    view.dismissed = true;
    app::ads::Instant now = view.opened + 2s;
    std::optional<app::widgets::interstitial::InterstitialAction> action;
    // Captures now by reference, so assigning to it below moves the dialog's time forward without
    // a new scene.
    const auto scene = [&](app::ui::Ui& ui) {
        ImGui::SetNextWindowPos(ImVec2(20, 20));
        ImGui::SetNextWindowSize(ImVec2(560, 780));
        ImGui::Begin("dialog", nullptr, ImGuiWindowFlags_NoDecoration);
        if (auto got = app::widgets::interstitial::interstitial(ui, f.i18n, view, 420, now,
                                                                {f.pictures, f.runner, f.account}))
            action = got;
        ImGui::End();
    };
    f.harness.settle(scene);
    // Two of the ten seconds have passed. Hiding the ad does not shorten the wait, so there is no
    // close button yet.
    EXPECT_EQ(f.probe("interstitial.countdown").label, "Closes in 8 s");
    EXPECT_EQ(f.harness.probes().find("interstitial.close"), nullptr);
    EXPECT_EQ(f.probe("interstitial.hidden").label, "Ad hidden. You will not see it again.");
    const float top = f.probe("interstitial.countdown").rect.y1;
    // The note keeps well clear of the countdown, more than 210 points below it, instead of moving
    // up into the hidden ad's place.
    EXPECT_GT(f.probe("interstitial.hidden").rect.y0 - top, 210);
    // Exactly the end of the countdown, the first moment at which the close button is offered.
    now = view.opened + 10s;
    f.harness.settle(scene);
    f.harness.click("interstitial.close", scene);
    EXPECT_TRUE(action && std::holds_alternative<app::widgets::interstitial::InterstitialAction::Close>(action->value));
}

} // namespace
