/*
 * Checks the language picker on three levels: the plain functions that search, order and mark
 * languages, the list that a host loads, and the drawn popup. The function tests work on a fixed
 * catalog. The list tests call load() and then ready() in a frame, while FakeHost holds the job
 * senders, so the test decides when and how a load ends. The popup tests drive OpenPicker with
 * clicks and keys, then read the probes, the bound strings and the pending action. Waiting is
 * simulated by advancing the harness clock.
 */
#include "app/widgets/language_combo.hpp"

#include <gtest/gtest.h>

#include "app/testing/fed_job.hpp"
#include "app/ui/layout.hpp"
#include "tests/app/support/ui_harness.hpp"
#include "tests/app/translate/fake_views.hpp"

namespace app::widgets::language_combo {
namespace {

using testing::FedJob;
using testing::UiHarness;
using testing::english;
using testing::FakeViews;
using Languages = std::vector<Language>;

// The order matters: the tests below expect unranked languages in exactly this sequence.
const Languages catalog = {{"eng_Latn", "English"}, {"rus_Cyrl", "Russian"}, {"uzn_Latn", "Uzbek"},
                           {"kaa", "Karakalpak"},   {"deu_Latn", "German"},  {"fra_Latn", "French"},
                           {"tur_Latn", "Turkish"}, {"kaz_Cyrl", "Kazakh"},  {"ukr_Cyrl", "Ukrainian"}};

// Reduces the result to codes, so a failed comparison prints readable strings instead of pointers.
std::vector<std::string> codes(const std::vector<const Language*>& languages) {
    std::vector<std::string> out;
    for (const auto* language : languages)
        out.push_back(language->code);
    return out;
}

// The offline codes are the short ones ("uz"), while the catalog uses "uzn_Latn"; the marks have
// to bridge the two. Downloads stay empty for the test to fill in.
OfflineMarks marks(std::vector<std::string> offline, bool online) {
    OfflineMarks m;
    m.offline = core::hybrid::OfflineLanguages(offline);
    m.online = online;
    return m;
}

TEST(LanguageSearch, TrimmedCaseFreeTextMatchesNameOrCode) {
    struct Case {
        const char* search;
        std::vector<std::string> expected;
    };
    // "  RU " is trimmed and lowered to "ru", which rus_Cyrl contains. "cyrl" occurs in no name,
    // so those three hits come from the code alone. A blank search keeps the whole catalog in its
    // own order.
    const Case cases[] = {
        {"", {"eng_Latn", "rus_Cyrl", "uzn_Latn", "kaa", "deu_Latn", "fra_Latn", "tur_Latn", "kaz_Cyrl", "ukr_Cyrl"}},
        {"   ", {"eng_Latn", "rus_Cyrl", "uzn_Latn", "kaa", "deu_Latn", "fra_Latn", "tur_Latn", "kaz_Cyrl", "ukr_Cyrl"}},
        {"  RU ", {"rus_Cyrl"}},
        {"cyrl", {"rus_Cyrl", "kaz_Cyrl", "ukr_Cyrl"}},
        {"ka", {"kaa", "kaz_Cyrl"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(codes(ordered(catalog, {}, c.search)), c.expected) << c.search;
    // Full Unicode lower-casing, not ASCII only.
    EXPECT_TRUE(matches(Language{"rus_Cyrl", "Русский"}, "РУС"));
}

TEST(LanguageSearch, AtMostFiveRecentLanguagesLeadOnce) {
    const std::vector<std::string> recent = {"kaa", "ukr_Cyrl", "gone", "deu_Latn", "tur_Latn", "fra_Latn", "eng_Latn",
                                             "rus_Cyrl"};
    // "gone" is not in the catalog and is skipped without using up a place, so fra_Latn still
    // comes fifth. The rest follow in catalog order, and nothing is listed twice.
    EXPECT_EQ(codes(ordered(catalog, recent, "")),
              (std::vector<std::string>{"kaa", "ukr_Cyrl", "deu_Latn", "tur_Latn", "fra_Latn", "eng_Latn", "rus_Cyrl",
                                        "uzn_Latn", "kaz_Cyrl"}));
    // The search filters the recent languages too: ukr_Cyrl leads although the catalog has it
    // last.
    EXPECT_EQ(codes(ordered(catalog, recent, "cyrl")), (std::vector<std::string>{"ukr_Cyrl", "rus_Cyrl", "kaz_Cyrl"}));
}

TEST(LanguageSelection, SanitizeAndDisplayName) {
    struct Case {
        std::string selected;
        Languages languages;
        std::string expected;
        bool changed;
    };
    // sanitize() edits the selection in place and returns whether it did: "xyz" is unknown,
    // becomes eng_Latn and gives true, while "kaa" is known, stays and gives false.
    const Case cases[] = {
        {"", {}, "", false},
        {"", catalog, "", false},
        {"kaa", {}, "", true},
        {"kaa", catalog, "kaa", false},
        {"xyz", catalog, "eng_Latn", true},
    };
    // Taken by value, because sanitize() writes to c.selected and the table is const.
    for (auto c : cases) {
        EXPECT_EQ(sanitize(c.selected, c.languages), c.changed);
        EXPECT_EQ(c.selected, c.expected);
    }
    EXPECT_EQ(display_name(catalog, "kaa"), "Karakalpak");
    // The lookup is case-sensitive, and an unknown code is shown as it is.
    EXPECT_EQ(display_name(catalog, "Kaa"), "Kaa");
    EXPECT_EQ(source_options(catalog, "Detect language").front(), (Language{"auto", "Detect language"}));
}

TEST(OfflineMarksTest, AvailabilityMarksAndDownloadSizes) {
    const Language russian{"rus_Cyrl", "Russian"};
    const Language uzbek{"uzn_Latn", "Uzbek"};
    // Offline, a language outside the offline list says that it needs the internet; online, the
    // same language has no suffix.
    EXPECT_EQ(marked_name(english(), marks({"uz"}, false), russian), "Russian \u00B7 " + std::string(english().t("hybrid.internet_needed")));
    EXPECT_EQ(marked_name(english(), marks({"uz"}, true), russian), "Russian");
    EXPECT_EQ(marked_name(english(), marks({"uz"}, true), uzbek), "Uzbek  \uE586");
    // With no offline languages at all, nothing is marked, even without a connection.
    EXPECT_EQ(marked_name(english(), marks({}, false), russian), "Russian");
    // "auto" is a choice but not a language, so it has no availability of its own.
    EXPECT_EQ(marks({"uz"}, false).availability("auto"), Availability::Unmarked);

    OfflineMarks m;
    // Pack codes are compared without regard to case and the first hit wins: uzn_Latn finds "UZ"
    // with 2048, not the later "uz" with 9.
    m.downloads = {{"ru", 100}, {"UZ", 2048}, {"uz", 9}};
    EXPECT_EQ(m.download_size("uzn_Latn"), 2048u);
    EXPECT_EQ(m.download_size("rus_Cyrl"), 100u);
    EXPECT_EQ(m.download_size("kaa"), std::nullopt);
}

TEST(PendingAction, LaterActionWinsAndIsTakenOnce) {
    UiHarness harness;
    emit(harness.ui(), Chosen{"kaa"});
    // There is one slot for the pending action, so this replaces the choice emitted just before.
    emit(harness.ui(), Download{"ru"});
    EXPECT_EQ(take_combo_action(harness.ui()), ComboAction(Download{"ru"}));
    EXPECT_EQ(take_combo_action(harness.ui()), std::nullopt);
}

// Starts a job per load and leaves it unanswered; the length of `jobs` is therefore the number of
// loads so far.
class FakeHost final : public ListHost {
public:
    std::optional<std::string> engine_key() const override { return key; }
    jobs::JobHandle<Languages> start_load() override {
        auto job = FedJob<Languages>::make();
        jobs.push_back(std::move(job.sender));
        return std::move(job.handle);
    }
    std::vector<std::string> model_languages() const override { return model; }
    std::string label(std::string_view code) const override { return "label of " + std::string(code); }
    job_view::ViewContext& view_context() override { return views; }

    std::optional<std::string> key;
    // Deliberately not in catalog order, so a test can tell which order the shown list follows.
    std::vector<std::string> model = {"uz", "kaa", "ru", "en"};
    std::vector<std::optional<jobs::ChannelSender<jobs::JobEvent<Languages>>>> jobs;
    FakeViews views;

    // Answers the newest job only, so a load must have started before. The list takes the outcome
    // in when it next runs.
    void finish(jobs::Outcome<Languages> outcome) {
        (void)jobs.back()->send({jobs::JobEvent<Languages>::Done{std::move(outcome)}});
    }
};

TEST(LanguageListTest, LoadsOnceAndKeepsToTheModelLanguages) {
    UiHarness harness;
    FakeHost host;
    LanguageList list;
    const Languages* shown = nullptr;
    auto frame = [&](ui::Ui& ui) {
        list.load(host, ui.now());
        shown = list.ready(ui, host);
    };
    harness.frame(frame);
    // load() runs in every frame, yet a load in progress must not start another.
    harness.frame(frame);
    EXPECT_EQ(host.jobs.size(), 1u);
    EXPECT_EQ(shown, nullptr);
    EXPECT_NE(harness.probes().find("language-list.text"), nullptr);
    host.finish(catalog);
    harness.frame(frame);
    ASSERT_NE(shown, nullptr);
    // The model's four languages remain of the catalog's nine, in catalog order: eng, rus, uzn,
    // kaa. Their names now come from the host's label().
    ASSERT_EQ(shown->size(), 4u);
    EXPECT_EQ((*shown)[0], (Language{"eng_Latn", "label of eng_Latn"}));
    EXPECT_EQ((*shown)[3].code, "kaa");
    harness.frame(frame);
    EXPECT_EQ(host.jobs.size(), 1u);
    // A new engine resets and loads again; follow_engine alone notices it.
    host.key = "release-2";
    list.follow_engine(host, harness.clock().now());
    EXPECT_EQ(host.jobs.size(), 2u);
    // The key is remembered, so seeing "release-2" again starts nothing.
    list.follow_engine(host, harness.clock().now());
    EXPECT_EQ(host.jobs.size(), 2u);
}

TEST(LanguageListTest, AFailureIsKeptAndLoadedAgainOnlyAfterABackOffAClickOrANewEngine) {
    UiHarness harness;
    FakeHost host;
    LanguageList list;
    auto frame = [&](ui::Ui& ui) {
        list.load(host, ui.now());
        (void)list.ready(ui, host);
    };
    // Advances first and draws after, so an outcome sent before the call is seen at the end of the
    // step, and a back-off counts from there.
    auto wait = [&](std::chrono::milliseconds step) {
        harness.clock().advance(step);
        harness.frame(frame);
    };
    harness.frame(frame);
    host.finish(std::unexpected(jobs::JobError(jobs::JobError::Offline{"down"})));
    for (int i = 0; i < 10; ++i)
        wait(std::chrono::milliseconds(100));
    EXPECT_EQ(host.jobs.size(), 1u) << "no job a frame";
    ASSERT_NE(harness.probes().find("language-list.error"), nullptr);
    wait(std::chrono::milliseconds(1000)); // the failure was seen at 100 ms
    EXPECT_EQ(host.jobs.size(), 1u);
    // The clock is now at 2100 ms, 2000 ms after the failure was seen; the frame before stood at
    // 1900 ms and was too early.
    wait(std::chrono::milliseconds(100));
    EXPECT_EQ(host.jobs.size(), 2u) << "again after 2 s";
    host.finish(std::unexpected(jobs::JobError(jobs::JobError::Offline{"down"})));
    wait(std::chrono::milliseconds(3000));
    EXPECT_EQ(host.jobs.size(), 2u) << "the second wait is 4 s";
    harness.click("language-list.retry", frame);
    // load() comes before ready() in the frame, so one more frame gives it a turn after the click.
    harness.frame(frame);
    EXPECT_EQ(host.jobs.size(), 3u) << "a click tries at once";

    // A missing model is not waited out, only a new engine loads again.
    host.finish(std::unexpected(jobs::JobError(jobs::JobError::Model{core::ModelGap{core::ModelGap::Core{}}})));
    // A short frame takes the failure in first, so the five minutes that follow really pass after
    // it.
    wait(std::chrono::milliseconds(16));
    wait(std::chrono::minutes(5));
    EXPECT_EQ(host.jobs.size(), 3u);
    ASSERT_NE(harness.probes().find("language-list.error"), nullptr);
    // Going from no key to a key counts as a new engine, which also clears the error.
    host.key = "";
    wait(std::chrono::milliseconds(16));
    EXPECT_EQ(host.jobs.size(), 4u);
    EXPECT_EQ(harness.probes().find("language-list.error"), nullptr);
}

// A picker in a plain region, opened and shown (a popup shows from its second frame on).
struct OpenPicker {
    UiHarness harness;
    std::string selected = "eng_Latn";
    std::string search;
    OfflineMarks marks;

    void frame(ui::Ui& ui) {
        ui::begin_panel(ui, "region", ImRect(ImVec2(0, 0), ImVec2(600, 800)), {IM_COL32(255, 255, 255, 255), 0, 0, 16});
        // The id "target" prefixes the probes inside the popup, such as "target/search". The
        // widget writes to `selected` and `search`.
        language_combo(ui, english(), {"target", catalog, marks, selected, search});
        ui::end_panel();
    }
    // The scene captures `this`, so the picker must stay in place while the scene is in use.
    UiHarness::Scene scene() {
        return [this](ui::Ui& ui) { frame(ui); };
    }
    void open() {
        // The button has to be laid out before a click can find it.
        harness.settle(scene());
        harness.click("target", scene());
        harness.frame(scene());
    }
};

TEST(LanguageComboTest, TypingAndEnterPicksTheFirstMatch) {
    OpenPicker picker;
    picker.open();
    ASSERT_NE(picker.harness.probes().find("target/search"), nullptr);
    picker.harness.type("ru", picker.scene());
    EXPECT_EQ(picker.search, "ru");
    picker.harness.key(ui::Key::Enter, ui::Mods::None, picker.scene());
    picker.harness.frame(picker.scene());
    EXPECT_EQ(picker.selected, "rus_Cyrl");
    EXPECT_TRUE(picker.search.empty());
    EXPECT_EQ(picker.harness.probes().find("target/search"), nullptr);
    // A choice is written to the bound string and also emitted as an action for the caller.
    EXPECT_EQ(take_combo_action(picker.harness.ui()), ComboAction(Chosen{"rus_Cyrl"}));
}

TEST(LanguageComboTest, DownloadOfferAsksForThePackAndKeepsThePopupOpen) {
    OpenPicker picker;
    picker.marks = marks({"en"}, true);
    // "en" has a pack too, but it already works offline, so only Russian gets an offer.
    picker.marks.downloads = {{"ru", 5 * 1024 * 1024}, {"en", 10}};
    picker.open();
    EXPECT_EQ(picker.harness.probes().find("target/eng_Latn/download"), nullptr); // works offline already
    ASSERT_NE(picker.harness.probes().find("target/rus_Cyrl/download"), nullptr);
    picker.harness.click("target/rus_Cyrl/download", picker.scene());
    // The action carries the pack code "ru", not the catalog code rus_Cyrl.
    EXPECT_EQ(take_combo_action(picker.harness.ui()), ComboAction(Download{"ru"}));
    EXPECT_NE(picker.harness.probes().find("target/search"), nullptr);
    EXPECT_EQ(picker.selected, "eng_Latn");
}

} // namespace
} // namespace app::widgets::language_combo
