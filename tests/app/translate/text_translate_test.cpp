/*
 * Drives the text translation screen frame by frame against a fake host, with a test clock in
 * place of real waiting. The screen asks the host to start jobs; the host keeps each job's sender,
 * and the test answers through it, so the test decides when a result arrives. A result or a passed
 * pause shows only once another frame is drawn, which is why the steps below alternate between
 * changing something and drawing. History lives in the host and on disk under its data directory,
 * so screens can share it and a later host can load it. The script test alone runs real conversion
 * on a job runner and has to poll for it.
 */
#include "app/screens/translate/text_translate_screen.hpp"

#include <thread>

#include <gtest/gtest.h>

#include "app/jobs/job_runner.hpp"
#include "app/testing/fed_job.hpp"
#include "app/ui/layout.hpp"
#include "core/translate/translate_client.hpp"
#include "core/translate/translate_settings.hpp"
#include "tests/app/support/ui_harness.hpp"
#include "tests/app/translate/fake_views.hpp"
#include "tests/support/files.hpp"
#include "tests/support/temp_dir.hpp"
#include "tests/app/support/job_watch.hpp"

namespace app::screens::translate {
namespace {

using core::translate::Language;
using core::translate::Script;
using core::translate::ScriptLanguage;
using std::chrono::milliseconds;
using testing::FedJob;
using testing::UiHarness;
using testing::english;
using testing::FakeViews;

// One recorded call to start_translation. Holding the sender keeps the job open until the test
// answers it, which lets a test change the text while the job is still running.
struct Started {
    std::string input;
    history::Direction direction;
    bool script_only;
    std::optional<jobs::ChannelSender<jobs::JobEvent<Translated>>> sender;
};

// The context as the screen sees it: language lists and extractions fed by
// the test, translations fed by the test or, for script pairs, run for real.
class FakeHost final : public TextHost {
public:
    explicit FakeHost(std::filesystem::path data) : m_data(std::move(data)) {}

    std::optional<std::string> engine_key() const override { return std::nullopt; }
    // The job is finished before its handle is returned, so the list is ready as soon as the
    // screen polls for it.
    jobs::JobHandle<std::vector<Language>> start_load() override {
        auto job = FedJob<std::vector<Language>>::make();
        job.finish(std::vector<Language>{{"eng_Latn", "English"}, {"rus_Cyrl", "Russian"}, {"kaa", "Karakalpak"},
                                         {"uzn_Latn", "Uzbek"}});
        return std::move(job.handle);
    }
    std::vector<std::string> model_languages() const override { return {"uz", "kaa", "ru", "en"}; }
    // Uses the same four names as start_load; an unknown code comes back unchanged.
    std::string label(std::string_view code) const override {
        for (const auto& [c, name] : std::vector<std::pair<std::string, std::string>>{
                 {"eng_Latn", "English"}, {"rus_Cyrl", "Russian"}, {"kaa", "Karakalpak"}, {"uzn_Latn", "Uzbek"}})
            if (c == code)
                return name;
        return std::string(code);
    }
    widgets::job_view::ViewContext& view_context() override { return m_views; }
    const i18n::I18n& i18n() const override { return english(); }
    std::string default_source() const override { return "uzn_Latn"; }
    std::string default_target() const override { return "kaa"; }
    std::string result_case() const override { return m_result_case; }
    void set_result_case(std::string value) override { m_result_case = std::move(value); }
    widgets::language_combo::OfflineMarks offline_marks() const override { return {}; }

    // Script pairs run for real only when real_scripts is set, and those runs are not added to
    // started. Other calls are recorded in order, so the index in started is the one answer()
    // takes.
    jobs::JobHandle<Translated> start_translation(std::string input, history::Direction direction,
                                                  bool script_only) override {
        if (script_only && real_scripts)
            return run_script_job(input, direction);
        auto job = FedJob<Translated>::make();
        started.push_back(Started{std::move(input), std::move(direction), script_only, std::move(job.sender)});
        return std::move(job.handle);
    }
    jobs::JobHandle<std::string> start_extraction(const std::filesystem::path& path) override {
        auto job = FedJob<std::string>::make();
        extractions.emplace_back(path, std::move(job.sender));
        return std::move(job.handle);
    }
    void count_run(bool transliteration) override { ++(transliteration ? transliterations : translations); }
    std::filesystem::path data_dir() const override { return m_data; }
    std::optional<history::History>& history() override { return stored_history; }
    // A fixed time keeps history entries independent of the day the test runs.
    std::uint64_t unix_now() const override { return 1700000000; }
    void report(const jobs::JobError& error) override { reports.push_back(error.debug()); }
    void offer_model(const core::ModelGap&) override { ++offers; }
    void fail(std::string_view message) override { failures.emplace_back(message); }
    void notify(NoticeKind, std::string_view key) override { notices.emplace_back(key); }

    // Sends the finished text for the job at this index, counted from 0 in start order; at()
    // throws if no such job was started. The screen takes the result in on its next frame, so draw
    // one before checking the output.
    void answer(std::size_t index, std::string text) {
        (void)started.at(index).sender->send(
            {jobs::JobEvent<Translated>::Done{Translated{std::move(text), core::hybrid::Online{}}}});
    }

    std::vector<Started> started;
    std::vector<std::pair<std::filesystem::path, std::optional<jobs::ChannelSender<jobs::JobEvent<std::string>>>>>
        extractions;
    std::vector<std::string> reports, failures, notices;
    int translations = 0, transliterations = 0, offers = 0;
    // Set this before the first text is typed, or the job is recorded in started and waits for an
    // answer instead of converting.
    bool real_scripts = false;
    std::optional<history::History> stored_history;

private:
    jobs::JobHandle<Translated> run_script_job(const std::string& input, const history::Direction& direction) {
        // std::get throws if the direction holds a Transliteration instead of a
        // TranslateDirection, so only pairs given as two codes may come here.
        const auto pair = std::get<history::TranslateDirection>(direction);
        // input and pair are captured by value because the references belong to the caller, and
        // the job runs on after this call has returned.
        return m_runner.spawn_async([input, pair](core::JobContext) -> core::runtime::Task<core::Result<Translated>> {
            auto client = core::translate::TranslateClient::script_only(core::translate::default_translate_settings());
            auto text = co_await client.translate(input, pair.source, pair.target);
            if (!text)
                co_return std::unexpected(text.error());
            co_return Translated{std::move(*text), std::nullopt};
        });
    }

    std::filesystem::path m_data;
    FakeViews m_views;
    std::string m_result_case = "latin";
    // Must stay above m_runner: members are initialised in declaration order and m_runner is made
    // from m_watch. In destruction the runner goes first, while the watch still exists.
    testing::JobWatch m_watch;
    jobs::JobRunner m_runner = m_watch.runner();
};

// A screen with its own host, data directory and harness. The order of the members matters: host
// takes its path from data, and data is destroyed last, after everything that may use the
// directory.
struct Fixture {
    test_support::TempDir data;
    FakeHost host{data.path()};
    TextTranslateScreen screen;
    UiHarness harness;

    explicit Fixture(bool transliterate = false) : screen(transliterate) {}

    // The returned function holds this, so it must not outlive the fixture.
    UiHarness::Scene scene() {
        return [this](ui::Ui& ui) {
            ui::begin_panel(ui, "central", ImRect(ImVec2(0, 0), ImVec2(1240, 820)), {IM_COL32(255, 255, 255, 255), 0, 0, 0});
            screen.show(ui, host);
            ui::end_panel();
        };
    }
    void type(std::string_view text) {
        // Clicks only when the field is not focused yet, so a second call carries on where the
        // first one stopped: "Sal" and then "om" give "Salom". The null check comes first because
        // the probe may not be there.
        if (!harness.probes().find("##input") || !harness.probes().find("##input")->focused)
            harness.click("##input", scene());
        harness.type(text, scene());
    }
    // Moves the test clock first and then draws one frame, so that frame sees the new time.
    // Several pauses need several calls, each with a single frame.
    void wait(milliseconds step) {
        harness.clock().advance(step);
        harness.frame(scene());
    }
    // A fresh screen's first translation, typed and answered.
    void translated(std::string_view input, std::string output) {
        harness.settle(scene());
        type(input);
        // 800 ms is the shortest pause that starts a job, so exactly one new job should be waiting
        // for the answer below.
        wait(milliseconds(800));
        host.answer(host.started.size() - 1, std::move(output));
        // One more frame lets the screen pick up the answer.
        wait(milliseconds(16));
    }
};

TEST(TextTranslateRules, FreeFunctions) {
    // The limit is inclusive: 20,000 characters still translate by themselves, 20,001 do not.
    EXPECT_TRUE(auto_translates(std::string(20'000, 'a')));
    EXPECT_FALSE(auto_translates(std::string(20'001, 'a')));
    // The old target becomes the source. "auto" cannot be a target, so the third argument takes
    // its place; a concrete source such as "rus_Cyrl" is simply swapped over.
    EXPECT_EQ(swap_languages("auto", "kaa", "uzn_Latn"), (std::pair<std::string, std::string>{"kaa", "uzn_Latn"}));
    EXPECT_EQ(swap_languages("rus_Cyrl", "kaa", "uzn_Latn"), (std::pair<std::string, std::string>{"kaa", "rus_Cyrl"}));
    const Instant t0{std::chrono::hours(1)};
    // The arguments are the text, the text last translated, the time of the last edit and the
    // present time. Each refusal isolates one reason: blank text, text already translated, no edit
    // time, and a pause 1 ms too short.
    EXPECT_FALSE(should_translate("  \n", std::nullopt, t0, t0 + milliseconds(900)));
    EXPECT_FALSE(should_translate("a", std::string("a"), t0, t0 + milliseconds(900)));
    EXPECT_FALSE(should_translate("a", std::nullopt, std::nullopt, t0));
    EXPECT_FALSE(should_translate("a", std::nullopt, t0, t0 + milliseconds(799)));
    EXPECT_TRUE(should_translate("a", std::string("b"), t0, t0 + milliseconds(800)));
    // The stored value is "cyrill", so "cyrillic" does not select Cyrillic and the result stays
    // Latin, even for codes that end in _Cyrl. Languages without a choice of script, such as
    // "rus_Cyrl", give nullopt.
    for (const char* code : {"uzn_Latn", "uzb_Cyrl", "uz", "kaa", "kaa_Latn", "kaa_Cyrl"})
        EXPECT_EQ(output_script(code, "cyrillic"), Script::Latin) << code;
    EXPECT_EQ(output_script("kaa", "cyrill"), Script::Cyrillic);
    EXPECT_EQ(output_script("rus_Cyrl", "cyrill"), std::nullopt);
}

// Extensions that can be written are kept with their spelling, as in "a.DOCX". Another extension
// is replaced and a missing one added, both with .txt.
TEST(TextTranslateRules, SavedNamesFollowTheWrittenFormat) {
    EXPECT_EQ(save_path("/d/a.DOCX"), "/d/a.DOCX");
    EXPECT_EQ(save_path("/d/a.md"), "/d/a.md");
    EXPECT_EQ(save_path("/d/a.odt"), "/d/a.txt");
    EXPECT_EQ(save_path("/d/a"), "/d/a.txt");
}

TEST(HistoryRows, TitlesAndPreviews) {
    const std::vector<Language> names{{"kaa", "Karakalpak"}};
    EXPECT_EQ(direction_title(english(), names, history::TranslateDirection{"auto", "kaa"}),
              "Detect language \uE06C Karakalpak");
    // With no name for a code in the list, the code itself is shown.
    EXPECT_EQ(direction_title(english(), {}, history::TranslateDirection{"rus_Cyrl", "kaa"}), "rus_Cyrl \uE06C kaa");
    EXPECT_EQ(direction_title(english(), names, core::translate::Transliteration{ScriptLanguage::Uzbek, Script::Latin}),
              "Uzbek: Latin \uE06C Cyrillic");
    // Runs of spaces and line breaks become one space and the ends are trimmed. The cut comes
    // after 80 characters: 81 give 80 and an ellipsis, while exactly 80 stay whole.
    EXPECT_EQ(preview("  one\n\ntwo   three "), "one two three");
    const std::string long_text(81, 'x');
    EXPECT_EQ(preview(long_text), std::string(80, 'x') + "\u2026");
    EXPECT_EQ(preview(std::string(80, 'x')), std::string(80, 'x'));
}

// The pause counts from the last key. 700 ms after "om" nothing has started, although more than
// 800 ms have passed since "Sal"; the next 100 ms complete the pause.
TEST(TextTranslateScreenTest, OneJobStartsEightHundredMillisecondsAfterTheLastKey) {
    Fixture f;
    f.harness.settle(f.scene());
    EXPECT_EQ(f.screen.target(), "kaa");
    EXPECT_EQ(f.screen.source(), "auto");
    f.type("Sal");
    f.wait(milliseconds(500));
    f.type("om");
    f.wait(milliseconds(700));
    EXPECT_TRUE(f.host.started.empty());
    f.wait(milliseconds(100));
    ASSERT_EQ(f.host.started.size(), 1u);
    EXPECT_EQ(f.host.started[0].input, "Salom");
    EXPECT_EQ(f.host.started[0].direction, history::Direction(history::TranslateDirection{"auto", "kaa"}));
    // The job is left unanswered for another 2000 ms, and the unchanged text must not start a
    // second one.
    for (int i = 0; i < 5; ++i)
        f.wait(milliseconds(400));
    EXPECT_EQ(f.host.started.size(), 1u);
    EXPECT_EQ(f.host.translations, 1);
    // The screen has to ask for a later repaint itself, since without input no frame would come to
    // notice that the pause is over.
    EXPECT_FALSE(f.harness.platform().delayed_repaints.empty());
}

TEST(TextTranslateScreenTest, ResultForAnOldInputIsDroppedAndTheNewOneTranslated) {
    Fixture f;
    f.harness.settle(f.scene());
    f.type("Hello");
    f.wait(milliseconds(800));
    ASSERT_EQ(f.host.started.size(), 1u);
    // The text changes while job 0 is still open, so its answer no longer belongs to what the
    // input shows.
    f.type(" world");
    f.host.answer(0, "stale");
    f.wait(milliseconds(16));
    EXPECT_TRUE(f.screen.output().empty());
    f.wait(milliseconds(800));
    ASSERT_EQ(f.host.started.size(), 2u);
    EXPECT_EQ(f.host.started[1].input, "Hello world");
    f.host.answer(1, "fresh");
    f.wait(milliseconds(16));
    EXPECT_EQ(f.screen.output(), "fresh");
    ASSERT_TRUE(f.host.stored_history);
    // One entry, not two: the dropped result must not reach the history either.
    ASSERT_EQ(f.host.stored_history->entries().size(), 1u);
    EXPECT_EQ(f.host.stored_history->entries()[0].input, "Hello world");
    EXPECT_NE(f.harness.probes().find("text-translate.source-chip"), nullptr);
}

TEST(TextTranslateScreenTest, CopyPutsTheOutputOnTheClipboardAndSwapMovesItIntoTheInput) {
    Fixture f;
    f.translated("Salom", "Salamat");
    f.harness.click("text-translate.copy", f.scene());
    EXPECT_EQ(f.harness.platform().clipboard_text, "Salamat");
    EXPECT_EQ(f.host.notices, std::vector<std::string>{"text_translate.copied"});
    f.harness.click("text-translate.swap", f.scene());
    EXPECT_EQ(f.screen.input(), "Salamat");
    EXPECT_TRUE(f.screen.output().empty());
    // The source was "auto", so the new target "uzn_Latn" comes from the host's default_source,
    // while the old target "kaa" becomes the source.
    EXPECT_EQ(f.screen.source(), "kaa");
    EXPECT_EQ(f.screen.target(), "uzn_Latn");
    // A new pair translates at once, without the pause.
    f.wait(milliseconds(16));
    ASSERT_EQ(f.host.started.size(), 2u);
    EXPECT_EQ(f.host.started[1].direction, history::Direction(history::TranslateDirection{"kaa", "uzn_Latn"}));
}

TEST(TextTranslateScreenTest, LongTextWaitsForTheButtonAndBlankTextNeverStarts) {
    Fixture f;
    f.harness.settle(f.scene());
    // One character over the limit, so even 900 ms, which is longer than the pause, starts nothing
    // and the button is offered instead.
    f.screen.apply_text(std::string(20'001, 'a'), f.harness.clock().now());
    f.wait(milliseconds(900));
    EXPECT_TRUE(f.host.started.empty());
    ASSERT_NE(f.harness.probes().find("text-translate.translate"), nullptr);
    EXPECT_TRUE(f.harness.probes().find("text-translate.counter")->selected);
    f.harness.click("text-translate.translate", f.scene());
    EXPECT_EQ(f.host.started.size(), 1u);

    Fixture blank;
    blank.harness.settle(blank.scene());
    blank.screen.apply_text("   \n ", blank.harness.clock().now());
    blank.wait(milliseconds(900));
    // Ctrl+Enter must not start a job for blank text either. The drop zone stays visible, as the
    // screen treats such text as no input.
    blank.harness.key(ui::Key::Enter, ui::Mods::Ctrl, blank.scene());
    EXPECT_TRUE(blank.host.started.empty());
    EXPECT_EQ(blank.harness.probes().find("text-translate.translate"), nullptr);
    EXPECT_NE(blank.harness.probes().find("text-translate.drop-zone"), nullptr);
}

// The inner scope destroys the first host and screen, so the second pair can know the entry only
// from the files in data, which outlives both.
TEST(TextTranslateScreenTest, HistoryIsListedAfterARestartAndRestoresItsEntry) {
    test_support::TempDir data;
    {
        FakeHost host(data.path());
        TextTranslateScreen screen;
        UiHarness harness;
        auto scene = [&](ui::Ui& ui) { screen.show(ui, host); };
        harness.settle(scene);
        screen.apply_text("Salom dunyo", harness.clock().now());
        // One frame is enough here, without moving the clock by 800 ms, because text set through
        // apply_text does not wait for the typing pause.
        harness.frame(scene);
        ASSERT_EQ(host.started.size(), 1u);
        host.answer(0, "Salem duniya");
        harness.frame(scene);
    }
    // Only the harness of this fixture is used; the host and screen below replace its own, since
    // they must read the shared data directory.
    Fixture f;
    FakeHost host(data.path());
    // Starts in transliteration mode on purpose: restoring a translation entry has to switch the
    // mode back as well as fill in the texts.
    TextTranslateScreen screen(true);
    auto scene = [&](ui::Ui& ui) {
        ui::begin_panel(ui, "central", ImRect(ImVec2(0, 0), ImVec2(1240, 820)), {IM_COL32(255, 255, 255, 255), 0, 0, 0});
        screen.show(ui, host);
        ui::end_panel();
    };
    f.harness.settle(scene);
    f.harness.click("text-translate.history", scene);
    f.harness.frame(scene);
    const auto* row = f.harness.probes().find("text-translate.history.0");
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->label, "Detect language \uE06C kaa\nSalom dunyo");
    f.harness.click("text-translate.history.0", scene);
    EXPECT_FALSE(screen.transliterating());
    EXPECT_EQ(screen.input(), "Salom dunyo");
    EXPECT_EQ(screen.output(), "Salem duniya");
    EXPECT_EQ(screen.target(), "kaa");
    // Restored text is not translated again until it changes.
    f.harness.clock().advance(milliseconds(900));
    // 900 ms is past the pause, so a job would start here if restoring counted as an edit.
    f.harness.frame(scene);
    EXPECT_TRUE(host.started.empty());
}

TEST(TextTranslateScreenTest, BothRoutesShareOneHistory) {
    Fixture f;
    f.translated("Salom", "Salem");
    // A second screen in the other mode over the same host. It sees the entry because the history
    // belongs to the host and not to a screen.
    TextTranslateScreen other(true);
    auto scene = [&](ui::Ui& ui) {
        ui::begin_panel(ui, "central", ImRect(ImVec2(0, 0), ImVec2(1240, 820)), {IM_COL32(255, 255, 255, 255), 0, 0, 0});
        other.show(ui, f.host);
        ui::end_panel();
    };
    // A separate harness keeps the probes and input state of the two screens apart.
    UiHarness harness;
    harness.settle(scene);
    harness.click("text-translate.history", scene);
    harness.frame(scene);
    ASSERT_NE(harness.probes().find("text-translate.history.0"), nullptr);
    EXPECT_NE(harness.probes().find("text-translate.history.0")->label.find("Salom"), std::string::npos);
}

TEST(TextTranslateScreenTest, TransliterateModeWritesUzbekLatinInCyrillic) {
    Fixture f(true);
    f.host.real_scripts = true;
    f.harness.settle(f.scene());
    EXPECT_EQ(f.screen.source(), "uz_latin");
    EXPECT_EQ(f.screen.target(), "uz_cyrillic");
    f.type("salom dunyo");
    f.wait(milliseconds(800));
    EXPECT_EQ(f.host.transliterations, 1);
    // The conversion runs on a real job runner that the test clock does not drive, so the loop
    // sleeps in real time, for at least 5 seconds (500 times 10 ms) before giving up, and draws a
    // frame each round to collect the result.
    for (int i = 0; i < 500 && f.screen.output().empty(); ++i) {
        std::this_thread::sleep_for(milliseconds(10));
        f.wait(milliseconds(10));
    }
    EXPECT_EQ(f.screen.output(), "салом дунё");
    // The target already fixes the script, so no script buttons are shown.
    EXPECT_EQ(f.harness.probes().find("text-translate.latin"), nullptr);
    ASSERT_TRUE(f.host.stored_history);
    EXPECT_EQ(f.host.stored_history->entries().at(0).direction,
              history::Direction(history::TranslateDirection{"uz_latin", "uz_cyrillic"}));
}

TEST(TextTranslateScreenTest, ScriptButtonsWriteTheResultCaseAndTranslateAgain) {
    Fixture f;
    f.translated("Hello", "Salem");
    ASSERT_NE(f.harness.probes().find("text-translate.latin"), nullptr);
    EXPECT_TRUE(f.harness.probes().find("text-translate.latin")->selected);
    // Latin is already selected, so this click must not start another job.
    f.harness.click("text-translate.latin", f.scene());
    EXPECT_EQ(f.host.result_case(), "latin");
    EXPECT_EQ(f.host.started.size(), 1u);
    f.harness.click("text-translate.cyrillic", f.scene());
    EXPECT_EQ(f.host.result_case(), "cyrill");
    // A changed script translates the same text again after a single short frame, without the
    // typing pause.
    f.wait(milliseconds(16));
    EXPECT_EQ(f.host.started.size(), 2u);
}

TEST(TextTranslateScreenTest, SavingWritesTextOrDocxAndProposesTheName) {
    Fixture f;
    f.translated("Hello", "Salem duniya");
    const auto out = f.data.path() / "out.odt";
    // The answer is queued before the click, because the click is what opens the dialog and uses
    // it.
    f.harness.platform().file_dialogs.answers.push_back({out});
    f.harness.click("text-translate.save", f.scene());
    ASSERT_EQ(f.harness.platform().file_dialogs.shown.size(), 1u);
    const auto& shown = f.harness.platform().file_dialogs.shown[0];
    EXPECT_EQ(shown.proposed_name, "translation.txt");
    ASSERT_EQ(shown.filters.size(), 2u);
    EXPECT_EQ(shown.filters[1].extensions, std::vector<std::string>{"docx"});
    // The chosen name ends in .odt, which is not a written format, so save_path turns it into
    // out.txt and nothing may appear under the chosen name.
    EXPECT_FALSE(std::filesystem::exists(out));
    EXPECT_EQ(test_support::read_file(f.data.path() / "out.txt"), "Salem duniya");
    EXPECT_EQ(f.host.notices.back(), "common.saved");
}

} // namespace
} // namespace app::screens::translate
