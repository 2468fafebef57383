#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>

#include <nlohmann/json.hpp>
#include <stb/stb_image_write.h>

#include "app/centres/ads.hpp"
#include "core/config/settings.hpp"
#include "tests/app/support/job_watch.hpp"
#include "tests/core/http/loopback_server.hpp"

namespace {

using namespace std::chrono_literals;
using app::ads::AdCenter;
using app::ads::Instant;
using app::widgets::ad_attribution::AdReportReason;
using core::orsival::AdReportOutcome;
using core::orsival::HiddenAds;
using nlohmann::json;

constexpr std::string_view service_path = "/ravilo.rovidiz.v1.RovidizService/";

// GetAd, TrackImpression and ReportAd over loopback, each answering by its
// script, plus pictures under /pic/; every call's procedure and body is kept.
class AdService {
public:
    using Answer = std::function<void(const httplib::Request&, httplib::Response&)>;

    AdService()
        : m_server([this](httplib::Server& server, const test_support::LoopbackServer& self) {
              server.Post(R"(/ravilo\.rovidiz\.v1\.RovidizService/(\w+))",
                          [this](const httplib::Request& request, httplib::Response& response) {
                              Answer answer;
                              {
                                  std::lock_guard lock(m_mutex);
                                  m_calls.push_back({request.matches[1], request.body});
                                  answer = m_answers[request.matches[1]];
                              }
                              if (answer)
                                  answer(request, response);
                              else
                                  response.set_content("{}", "application/json");
                          });
              server.Get(R"(/pic/(\w+)\.png)", [this, &self](const httplib::Request& request, httplib::Response& response) {
                  const std::string name = request.matches[1];
                  if (name == "endless") {
                      response.set_chunked_content_provider("image/png", [&self](std::size_t, httplib::DataSink& sink) {
                          const std::string block(64 << 10, 'x');
                          self.stall(1ms);
                          return sink.write(block.data(), block.size());
                      });
                      return;
                  }
                  std::lock_guard lock(m_mutex);
                  response.set_content(m_pictures[name], "image/png");
              });
          }) {}

    void answer(const std::string& procedure, Answer answer) {
        std::lock_guard lock(m_mutex);
        m_answers[procedure] = std::move(answer);
    }
    void reply(const std::string& procedure, int status, std::string body) {
        answer(procedure, [status, body](const httplib::Request&, httplib::Response& response) {
            response.status = status;
            response.set_content(body, "application/json");
        });
    }
    void picture(const std::string& name, std::string bytes) {
        std::lock_guard lock(m_mutex);
        m_pictures[name] = std::move(bytes);
    }
    // Bodies sent to one procedure, in order.
    std::vector<json> bodies(std::string_view procedure) const {
        std::lock_guard lock(m_mutex);
        std::vector<json> out;
        for (const auto& [name, body] : m_calls)
            if (name == procedure)
                out.push_back(json::parse(body));
        return out;
    }
    std::size_t calls() const {
        std::lock_guard lock(m_mutex);
        return m_calls.size();
    }
    std::string url(const std::string& path = "") const { return m_server.url(path); }
    // A handler's wait that the server's end cuts short.
    void stall(std::chrono::milliseconds longest) const { m_server.stall(longest); }

private:
    mutable std::mutex m_mutex;
    std::map<std::string, Answer> m_answers;
    std::map<std::string, std::string> m_pictures;
    std::vector<std::pair<std::string, std::string>> m_calls;
    test_support::LoopbackServer m_server; // last: stops before the rest goes
};

std::string ad_json(std::string_view key, std::string_view token, std::uint32_t refresh = 0) {
    return json{{"hasAd", true},         {"type", "text"},
                {"title", "Kitoblar"},   {"clickUrl", "https://shop.example/books"},
                {"adKey", key},          {"impressionToken", token},
                {"refreshSeconds", refresh}}
        .dump();
}

std::string png(int width, int height) {
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * height * 4, 200);
    std::string out;
    stbi_write_png_to_func(
        [](void* context, void* data, int size) { static_cast<std::string*>(context)->append(static_cast<char*>(data), size); },
        &out, width, height, 4, pixels.data(), width * 4);
    return out;
}

// The head of a PNG that claims 20000 × 20000 pixels; stb reads no CRC.
std::string huge_png_header() {
    std::string out("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR", 16);
    for (std::uint32_t side : {20000u, 20000u})
        for (int shift = 24; shift >= 0; shift -= 8)
            out += static_cast<char>((side >> shift) & 0xFF);
    out += std::string("\x08\x06\0\0\0\0\0\0\0", 9);
    return out;
}

struct Fixture {
    AdService service;
    app::testing::JobWatch watch;
    app::jobs::JobRunner runner = watch.runner();
    core::config::AccountSettings account;
    core::config::AdSettings settings = core::config::Settings::defaults().ads;
    HiddenAds hidden;
    AdCenter centre;
    Instant now{std::chrono::hours(1)};

    Fixture() {
        account.api_base_url = service.url();
        account.timeout_secs = 2;
        centre.now = [this] { return now; };
    }
    ~Fixture() {
        centre.clear();
        watch.end();
    }
    void poll(bool focused = true) { centre.poll(runner, account, settings, focused, hidden); }
    // Polls (the clock standing still) until every job has ended and its result was taken.
    void settle(bool focused = true) {
        for (int i = 0; i < 4000; ++i) {
            poll(focused);
            if (watch.running() == 0) {
                poll(focused);
                return;
            }
            std::this_thread::sleep_for(2ms);
        }
        FAIL() << "jobs still running";
    }
    // One visible frame a second later, as the slot writes it.
    void frame(std::chrono::milliseconds step = 1000ms) {
        now += step;
        centre.in_view = true;
        settle();
    }
    void show_side_ad(std::string body) {
        service.reply("GetAd", 200, std::move(body));
        centre.slot_width = 240;
        settle();
    }
};

TEST(AdCenter, TheSideFetchWaitsForAWidthAndTheFocusThenAsksForAboutThreeWidths) {
    Fixture f;
    f.service.reply("GetAd", 200, R"({"hasAd": false})");
    for (int i = 0; i < 3; ++i)
        f.settle();
    EXPECT_EQ(f.service.calls(), 0u) << "a slot never drawn asks for nothing";
    f.centre.slot_width = 259.6f;
    f.settle(false);
    EXPECT_EQ(f.service.calls(), 0u) << "nor does an unfocused window";
    f.settle();
    const auto sent = f.service.bodies("GetAd");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].dump(),
              R"({"device":"rovidiz","height":779,"hideKeys":[],"placement":"right_rail","surface":"app","width":260})");
    EXPECT_FALSE(f.centre.sidebar.ad);

    // No ad: the next fetch comes 60 s after this one started.
    f.now += 59s;
    f.settle();
    EXPECT_EQ(f.service.bodies("GetAd").size(), 1u);
    f.now += 1s;
    f.settle();
    EXPECT_EQ(f.service.bodies("GetAd").size(), 2u);
}

TEST(AdCenter, AFailedOrHostileReplyLeavesTheSideEmpty) {
    struct Case {
        std::string name;
        AdService::Answer answer;
    };
    const std::string huge = json{{"hasAd", true}, {"text", std::string(10 << 20, 'a')}}.dump();
    const std::vector<Case> cases{
        {"500", [](auto&, httplib::Response& r) { r.status = 500; }},
        {"not json", [](auto&, httplib::Response& r) { r.set_content("<html>", "text/html"); }},
        {"attribution twice",
         [](auto&, httplib::Response& r) {
             r.set_content(R"({"hasAd":true,"attribution":{"label":"a","label":"b"}})", "application/json");
         }},
        {"10 MB text", [huge](auto&, httplib::Response& r) { r.set_content(huge, "application/json"); }},
        {"cut", [](auto&, httplib::Response& r) { test_support::send_cut(r, ad_json("0123456789abcdef", "t"), 10); }},
    };
    for (const Case& c : cases) {
        Fixture f;
        f.service.answer("GetAd", c.answer);
        f.centre.slot_width = 240;
        f.settle();
        EXPECT_EQ(f.service.bodies("GetAd").size(), 1u) << c.name;
        EXPECT_FALSE(f.centre.sidebar.ad) << c.name;
        EXPECT_FALSE(f.centre.sidebar.job) << c.name;
    }
}

TEST(AdCenter, ASlowServiceIsGivenUpAtTheTimeLimit) {
    Fixture f;
    f.account.timeout_secs = 1;
    f.service.answer("GetAd", [&f](auto&, httplib::Response& r) {
        f.service.stall(10s);
        r.set_content(ad_json("0123456789abcdef", "t"), "application/json");
    });
    f.centre.slot_width = 240;
    const auto start = std::chrono::steady_clock::now();
    f.settle();
    EXPECT_FALSE(f.centre.sidebar.ad);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 9s);
}

TEST(AdCenter, AnImpressionIsSentOnceAfterASecondOfFocus) {
    Fixture f;
    f.show_side_ad(ad_json("0123456789abcdef", "imp-1"));
    ASSERT_TRUE(f.centre.sidebar.ad);
    f.now += 999ms;
    f.settle();
    f.settle(false); // focus lost: the stretch starts again
    f.now += 1ms;
    f.settle();
    f.now += 999ms;
    f.settle();
    EXPECT_TRUE(f.service.bodies("TrackImpression").empty());
    f.now += 1ms;
    f.settle();
    for (int i = 0; i < 5; ++i)
        f.frame();
    const auto sent = f.service.bodies("TrackImpression");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].dump(), R"({"impressionToken":"imp-1"})");
}

TEST(AdCenter, RotationRefetchesWithPrevDropsTheSameKeyAndSwapsWhenTheSlotIsReady) {
    Fixture f;
    f.show_side_ad(ad_json("00000000000000a1", "t1", 30));
    f.service.reply("GetAd", 200, ad_json("00000000000000a1", "t1", 30));
    for (int i = 0; i < 30; ++i)
        f.frame();
    auto sent = f.service.bodies("GetAd");
    ASSERT_EQ(sent.size(), 2u) << "due after 30 visible seconds";
    EXPECT_FALSE(sent[0].contains("prev"));
    EXPECT_EQ(sent[1]["prev"], "00000000000000a1");
    EXPECT_FALSE(f.centre.sidebar.pending) << "the same key is no replacement";
    EXPECT_FALSE(f.centre.sidebar.rotation.due);

    f.service.reply("GetAd", 200, ad_json("00000000000000b2", "t2", 30));
    for (int i = 0; i < 30; ++i)
        f.frame();
    ASSERT_EQ(f.service.bodies("GetAd").size(), 3u);
    ASSERT_TRUE(f.centre.sidebar.pending);
    for (int i = 0; i < 40; ++i)
        f.frame();
    EXPECT_EQ(f.service.bodies("GetAd").size(), 3u) << "no further fetch while one waits";
    f.centre.swap_ready = true;
    f.settle();
    ASSERT_TRUE(f.centre.sidebar.ad);
    EXPECT_EQ(f.centre.sidebar.ad->ad_key, "00000000000000b2");
    EXPECT_EQ(f.centre.sidebar.rotation.count, 1u);
    EXPECT_FALSE(f.centre.sidebar.pending);
}

TEST(AdCenter, AHiddenSideAdIsFetchedAgainAtOnceWithoutItsKey) {
    Fixture f;
    f.show_side_ad(ad_json("0123456789abcdef", "t"));
    std::optional<core::account::AdInfo> gone = f.centre.hide(false);
    ASSERT_TRUE(gone);
    ASSERT_TRUE(f.hidden.hide(gone->ad_key));
    f.settle();
    auto sent = f.service.bodies("GetAd");
    ASSERT_EQ(sent.size(), 2u) << "no retry wait after a hide";
    EXPECT_EQ(sent[1]["hideKeys"], json::array({"0123456789abcdef"}));
    EXPECT_FALSE(f.centre.sidebar.ad) << "a reply with a hidden key is no ad";
}

TEST(AdCenter, ReportsComeBackInStartOrder) {
    Fixture f;
    EXPECT_FALSE(f.centre.report(f.runner, f.account, false, AdReportReason::Scam)) << "no ad";
    f.show_side_ad(ad_json("0123456789abcdef", ""));
    EXPECT_FALSE(f.centre.report(f.runner, f.account, false, AdReportReason::Scam)) << "no token";
    f.centre.sidebar.ad->impression_token = "imp";

    std::atomic<int> next{0};
    f.service.answer("ReportAd", [&next](auto&, httplib::Response& r) {
        switch (next++) {
        case 0: r.set_content(R"({"status":"duplicate"})", "application/json"); break;
        case 1: r.status = 404; r.set_content(R"({"code":"not_found","message":"gone"})", "application/json"); break;
        case 2:
            r.status = 429;
            r.set_content(R"({"code":"resource_exhausted","message":"slow"})", "application/json");
            break;
        case 3: r.status = 403; r.set_content(R"({"code":"permission_denied","message":"no"})", "application/json"); break;
        default: r.set_content("{}", "application/json");
        }
    });
    std::vector<app::ads::ReportResult> results;
    for (int i = 0; i < 5; ++i) {
        ASSERT_TRUE(f.centre.report(f.runner, f.account, false, AdReportReason::Scam));
        ASSERT_TRUE(f.watch.wait_idle(10s));
        for (auto& result : f.centre.take_reports())
            results.push_back(std::move(result));
    }
    ASSERT_EQ(results.size(), 5u);
    EXPECT_EQ(std::get<AdReportOutcome>(results[0]), AdReportOutcome::Duplicate);
    EXPECT_EQ(std::get<AdReportOutcome>(results[1]), AdReportOutcome::Expired);
    EXPECT_EQ(std::get<AdReportOutcome>(results[2]), AdReportOutcome::TryLater);
    EXPECT_TRUE(std::holds_alternative<app::jobs::JobError>(results[3]));
    EXPECT_EQ(std::get<AdReportOutcome>(results[4]), AdReportOutcome::Reported);
    EXPECT_EQ(f.service.bodies("ReportAd")[0].dump(), R"({"impressionToken":"imp","reason":"scam"})");
    EXPECT_TRUE(f.centre.sidebar.ad) << "a report leaves the ad";
}

TEST(AdCenter, TheInterstitialCountsDownAndADismissedOneClosesItself) {
    Fixture f;
    f.service.reply("GetAd", 200, ad_json("0123456789abcdef", "i-1"));
    f.centre.open_interstitial(f.runner, f.account, f.settings, 10s, f.hidden);
    f.settle();
    const auto sent = f.service.bodies("GetAd");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].dump(),
              R"({"device":"rovidiz","height":420,"hideKeys":[],"placement":"interstitial","surface":"app","width":520})");
    ASSERT_TRUE(f.centre.interstitial && f.centre.interstitial->ad);
    f.now += 1s;
    f.settle();
    f.now += 4s;
    EXPECT_FALSE(f.centre.close_interstitial());
    f.now += 5s;
    EXPECT_TRUE(f.centre.close_interstitial());
    EXPECT_FALSE(f.centre.interstitial);

    f.centre.open_interstitial(f.runner, f.account, f.settings, 10s, f.hidden);
    f.settle();
    f.now += 2s;
    EXPECT_TRUE(f.centre.hide(true));
    f.now += 7s;
    f.settle();
    ASSERT_TRUE(f.centre.interstitial) << "open for the rest of its countdown";
    EXPECT_FALSE(f.centre.interstitial->ad);
    f.now += 1s;
    f.settle();
    EXPECT_FALSE(f.centre.interstitial);
    EXPECT_EQ(f.service.bodies("TrackImpression").size(), 1u) << "the first was seen; the second was hidden at once";
}

// Frames start only the jobs the rules ask for: a runner that records each
// start (and runs nothing) sees one impression in 300 frames, no fetch.
TEST(AdCenter, FramesDoNoWorkOfTheirOwn) {
    std::vector<int> starts;
    const app::jobs::JobRunner recording([] {}, [&starts](std::move_only_function<void()>) { starts.push_back(1); });
    AdCenter centre;
    Instant now{std::chrono::hours(1)};
    centre.now = [&now] { return now; };
    core::account::AdInfo ad;
    ad.has_ad = true;
    ad.impression_token = "t";
    centre.sidebar.ad = ad;
    centre.slot_width = 240;
    centre.sidebar.retry_at = now + 1h;
    const core::config::AdSettings settings = core::config::Settings::defaults().ads;
    for (int i = 0; i < 300; ++i) {
        now += 16ms;
        centre.in_view = true;
        centre.poll(recording, {}, settings, true, {});
    }
    EXPECT_EQ(starts.size(), 1u);
}

TEST(RemotePictures, OnlyWebPicturesWithinTheCapsAreLoaded) {
    Fixture f;
    f.service.picture("banner", png(300, 250));
    f.service.picture("huge", huge_png_header());
    f.service.picture("junk", "not a picture");
    app::pictures::RemotePictures pictures;
    using State = app::pictures::Picture::State;
    const auto load = [&](const std::string& url) {
        app::pictures::Picture picture = pictures.request(f.runner, f.account, url);
        for (int i = 0; i < 5000 && picture.state == State::Loading; ++i) {
            std::this_thread::sleep_for(2ms);
            picture = pictures.request(f.runner, f.account, url);
        }
        return picture;
    };
    const app::pictures::Picture banner = load(f.service.url("/pic/banner.png"));
    EXPECT_EQ(banner.state, State::Ready);
    EXPECT_EQ(banner.width, 300);
    EXPECT_EQ(banner.height, 250);
    for (const std::string& url : {f.service.url("/pic/huge.png"), f.service.url("/pic/junk.png"),
                                   f.service.url("/pic/endless.png")})
        EXPECT_EQ(load(url).state, State::Failed) << url;
    const std::size_t fetched = pictures.fetches_started();
    for (const std::string url : {"file:///etc/passwd", "\\\\host\\share\\a.png", "javascript:alert(1)"})
        EXPECT_EQ(load(url).state, State::Failed) << url;
    EXPECT_EQ(pictures.fetches_started(), fetched) << "no fetch for an address that is no web address";
}

} // namespace
