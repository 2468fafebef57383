/*
 * Drives the settings screen through drawn frames, simulated clicks and typed text, then compares
 * the drawn probes with the settings in memory, the files on disk, the toasts and the secret
 * store. The screen's background jobs advance as frames are drawn, so the fixture repeats frames
 * until a condition holds instead of only sleeping. Tests that need another starting state change
 * the context, the store or the disk before the first frame. Parameterised suites cover variations
 * of one rule; two of them leave the screen out, one drawing the language combo alone and one
 * calling the key functions directly.
 */
#include "app/screens/settings/settings_screen.hpp"

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <thread>

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "app/context/app_ctx.hpp"
#include "app/ui/layout.hpp"
#include "tests/app/support/test_ctx.hpp"
#include "tests/app/support/ui_harness.hpp"

namespace app::screens::settings {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using widgets::toast::ToastKind;

// Reads the whole file as bytes. A file that cannot be opened yields an empty string, so a search
// for text that must be absent says something only once the file has been written.
std::string slurp(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Creates the parent folders first, since an output stream does not make them. The stream is a
// temporary, so the text is flushed and the file closed when the statement ends.
void write(const fs::path& file, std::string_view text) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
}

// A store whose reads wait until the test opens the gate.
class GatedStore final : public core::secrets::SecretStore {
public:
    // Blocks the calling thread while the gate is closed and looks again every 2 ms. A test
    // therefore must not call this from its own thread with the gate closed, because nobody would
    // be left to open it.
    core::Result<std::optional<std::string>> get(std::string_view key) const override {
        while (!open->load())
            std::this_thread::sleep_for(2ms);
        return inner->get(key);
    }
    // Writes and removals skip the gate, so closing it holds back key checks alone.
    core::Result<void> set(std::string_view key, std::string_view value) const override { return inner->set(key, value); }
    core::Result<void> remove(std::string_view key) const override { return inner->remove(key); }

    // Tests read and seed this store directly, which gets round the gate and lets them look at the
    // entries at any moment.
    std::shared_ptr<core::secrets::MemoryStore> inner = core::secrets::MemoryStore::shared();
    std::shared_ptr<std::atomic<bool>> open = std::make_shared<std::atomic<bool>>(true);
};

// Fixture that owns the context, the screen and the harness, with one scene that draws the screen
// over the whole display. Derived suites pass other starting settings, or a function that prepares
// the files on disk.
class Settings : public ::testing::Test {
protected:
    explicit Settings(core::config::Settings settings = testing::test_settings(),
                      const std::function<void(const core::paths::AppPaths&)>& prepare = [](const auto&) {})
        : t(std::move(settings), prepare) {
        // Swapped in before any frame is drawn, so the reads the screen's jobs make go through the
        // gate.
        t.ctx.store = store;
    }

    // Runs frames after the test body until no job is left, because jobs use the store and other
    // things the context holds.
    void TearDown() override {
        // Every job the screen started ends before the context goes.
        store->open->store(true);
        // The gate has to be open by now, or a key check waiting in get() could never end and this
        // loop would use up its whole minute. The two key jobs are polled through done(); the last
        // two optionals count as ended once the screen has emptied them.
        frames_until([&] {
            return !screen.picker.loading() && !screen.languages.loading() && done(screen.key_check) &&
                   done(screen.key_write) && !screen.soffice_detect && !screen.default_apps_job;
        });
    }

    // Polls too: a card that is not drawn does not poll its jobs.
    template <typename T>
    static bool done(std::optional<jobs::JobHandle<T>>& job) {
        // An empty optional counts as done, as no job was started. Otherwise one poll brings the
        // handle up to date before it is asked.
        if (job)
            job->poll();
        return !job || job->finished();
    }

    void frame() { harness.frame(scene); }
    // Until the lists have loaded, so nothing moves under a click, and the atlas has every glyph.
    void settle() {
        // A failed assertion here leaves only settle(), not the test that called it, so the test
        // body goes on after a timeout with the failure recorded.
        ASSERT_TRUE(frames_until([&] { return !screen.picker.loading() && !screen.languages.loading(); }));
        harness.settle(scene);
    }
    void click(std::string_view id) { harness.click(id, scene); }
    const ui::Probe* probe(std::string_view id) { return harness.probes().find(id); }
    std::string label(std::string_view id) {
        // A missing probe gives a text such as "<no settings.ocr>", so a comparison fails with the
        // id in its message instead of dereferencing null.
        const ui::Probe* p = probe(id);
        return p ? p->label : std::string("<no " + std::string(id) + ">");
    }
    // Frames for up to a minute, polling the screen's jobs.
    template <typename Done>
    bool frames_until(Done is_done) {
        // 6000 rounds with a 10 ms sleep make 60 seconds, plus the time spent drawing. The frame
        // comes before the test of the condition, so at least one frame is drawn even when the
        // condition already holds.
        for (int i = 0; i < 6000; ++i) {
            frame();
            if (is_done())
                return true;
            std::this_thread::sleep_for(10ms);
        }
        return false;
    }
    // The first key check has ended and nothing else is still loading.
    bool key_checked() {
        // The handle is empty until the screen starts the check while drawing, hence both
        // conditions.
        if (!frames_until([&] { return screen.key_check && screen.key_check->finished(); }))
            return false;
        // The lists load on their own schedule and may still shift the layout after the check has
        // ended, so they are waited for as well.
        settle();
        return true;
    }
    std::string settings_file() { return slurp(t.ctx.paths.settings_file()); }
    // Copies the texts in list order, so back() is the text of the last toast in the list.
    std::vector<std::string> toasts() {
        std::vector<std::string> out;
        for (const auto& toast : t.ctx.toasts.list())
            out.push_back(toast.text);
        return out;
    }

    // Declared ahead of the context, screen and harness, and so destroyed after them.
    std::shared_ptr<GatedStore> store = std::make_shared<GatedStore>();
    testing::TestCtx t;
    SettingsScreen screen;
    // The tests never scroll, so the window is made very tall to hold the cards one below the
    // other.
    testing::UiHarness harness{ImVec2(1240, 4000)};
    // Captures the fixture itself, so changes a test makes to the context or the screen show in
    // the next frame.
    testing::UiHarness::Scene scene = [this](ui::Ui& ui) {
        ui::begin_panel(ui, "central", ImRect(ImVec2(0, 0), ImGui::GetIO().DisplaySize),
                        {IM_COL32(255, 255, 255, 255), 0, 0, 0});
        screen.show(ui, t.ctx);
        ui::end_panel();
    };
};

TEST_F(Settings, DrawsTheCardsInOrderWithoutTheOfflineCardWhenThereIsNoModelKey) {
    settle();
    // Starts below zero so that even a first card at y = 0 counts as lower than the one before.
    // Each later card has to start strictly below its predecessor, which rules out a swapped pair
    // or two cards side by side.
    float last = -1;
    for (const char* id : {"settings.heading.title", "settings.interface", "settings.ocr", "settings.translation",
                           "settings.ai", "settings.tools", "settings.default_apps", "settings.privacy",
                           "settings.about", "settings.save"}) {
        ASSERT_TRUE(probe(id)) << id;
        EXPECT_GT(probe(id)->rect.y0, last) << id;
        last = probe(id)->rect.y0;
    }
    EXPECT_FALSE(probe("settings.offline"));
    EXPECT_EQ(label("settings.about.product"), "Ravilo Rovidiz " RAVILO_VERSION);
    EXPECT_EQ(label("settings.interface.title"), t.ctx.i18n.t("settings.interface"));
    // Labels with an icon consist of the glyph, two spaces and the translated text; the key status
    // labels further down have the same form.
    EXPECT_EQ(label("settings.save"), "\uE248  " + std::string(t.ctx.i18n.t("settings.save")));
}

TEST_F(Settings, TheOfflineCardFollowsTheOcrCardWithAModelKey) {
    // 64 hex digits stand for 32 bytes. The key is set before the first frame because the offline
    // card is drawn only when the context has one.
    t.ctx.model_key = *core::model_crypto::ModelKey::from_hex(std::string(64, 'a'));
    settle();
    ASSERT_TRUE(probe("settings.offline"));
    EXPECT_GT(probe("settings.offline")->rect.y0, probe("settings.ocr")->rect.y0);
    EXPECT_LT(probe("settings.offline")->rect.y0, probe("settings.translation")->rect.y0);
    EXPECT_FALSE(probe("settings.offline.force")) << "force is offered only with offline translation on";
}

// The code serves as the suffix of the button's id, as the value expected in the file and as the
// name of the test.
struct LanguageCase {
    const char* code;
    const char* title; // the privacy card's title in that language
};
// Settings is already a test class, so only the parameter interface is added; TestWithParam would
// bring in a second Test base.
class InterfaceLanguage : public Settings, public ::testing::WithParamInterface<LanguageCase> {};

TEST_P(InterfaceLanguage, SavesAtOnceAndRelabelsInTheSameFrame) {
    settle();
    // With no file at the start, whatever is found later must have been written by the click.
    ASSERT_FALSE(fs::exists(t.ctx.paths.settings_file()));
    click(std::string("settings.language.") + GetParam().code);
    EXPECT_NE(settings_file().find(std::string("ui_language = \"") + GetParam().code + "\""), std::string::npos);
    EXPECT_EQ(t.ctx.settings.ui_language, GetParam().code);
    // The release frame drew the cards after the click: already relabelled.
    EXPECT_EQ(label("settings.privacy.title"), GetParam().title);
    // The button was drawn in the same frame that took the click, so its selected mark is looked
    // at one frame later.
    frame();
    EXPECT_TRUE(probe(std::string("settings.language.") + GetParam().code)->selected);
    // The current language again: saved again, nothing else changes.
    fs::remove(t.ctx.paths.settings_file());
    // The file was deleted just above, so finding the language in it again proves that this click
    // wrote it anew.
    click(std::string("settings.language.") + GetParam().code);
    EXPECT_NE(settings_file().find(std::string("ui_language = \"") + GetParam().code + "\""), std::string::npos);
    EXPECT_EQ(label("settings.privacy.title"), GetParam().title);
}

// The code becomes the test's name, and gtest accepts only letters, digits and underscores there.
INSTANTIATE_TEST_SUITE_P(Settings, InterfaceLanguage,
                         ::testing::Values(LanguageCase{"ru", "Конфиденциальность"}, LanguageCase{"en", "Privacy"},
                                           LanguageCase{"uz", "Maxfiylik"}, LanguageCase{"kaa", "Qupıyalılıq"}),
                         [](const auto& info) { return std::string(info.param.code); });

TEST_F(Settings, DarkModeWritesTheUiStateButNotTheSettings) {
    settle();
    click("settings.dark_mode");
    EXPECT_TRUE(t.ctx.ui.dark_mode);
    EXPECT_TRUE(harness.ui().visuals().dark);
    // Dark mode belongs to the interface state, which has a file of its own. The click must write
    // that file at once and leave the settings file uncreated.
    EXPECT_NE(slurp(t.ctx.paths.config / "ui_state.toml").find("dark_mode = true"), std::string::npos);
    EXPECT_FALSE(fs::exists(t.ctx.paths.settings_file()));
}

TEST_F(Settings, EditsWaitForTheNextSettingsWrite) {
    settle();
    click("settings.translate_url");
    // The click may put the caret anywhere in the text. End moves it behind the last character, so
    // the typed text is appended and the expected value is simply the old address plus "/edited".
    harness.key(ui::Key::End, ui::Mods::None, scene);
    harness.type("/edited", scene);
    // The edit is already in the settings in memory although no file exists yet. This split is
    // what the rest of the test relies on.
    EXPECT_EQ(t.ctx.settings.translate.base_url, testing::test_settings().translate.base_url + "/edited");
    EXPECT_FALSE(fs::exists(t.ctx.paths.settings_file()));
    // An at-once save takes every pending edit with it.
    const bool report = t.ctx.settings.crash.report;
    click("settings.crash_report");
    EXPECT_EQ(t.ctx.settings.crash.report, !report);
    EXPECT_NE(settings_file().find("/edited"), std::string::npos);
    // The expected text is the opposite of the starting value: if reporting was on, the file must
    // now say "report = false".
    EXPECT_NE(settings_file().find(report ? "report = false" : "report = true"), std::string::npos);

    click("settings.save");
    ASSERT_FALSE(toasts().empty());
    EXPECT_EQ(toasts().back(), t.ctx.i18n.t("settings.saved"));
}

TEST_F(Settings, ADefaultLanguageTheListLacksIsKeptAndShownAsNotAvailable) {
    // Set before the first frame, so the unlisted code is in place when the language list arrives
    // and would be lost if loading replaced it.
    t.ctx.settings.translate.default_target = "zzz";
    ASSERT_TRUE(frames_until([&] { return probe("default-target"); })) << "the language list never loaded";
    settle();
    // Showing the "not available" text must not alter the stored code. The source language, which
    // the list does contain, is the counterpart: it stays too but is shown by name.
    EXPECT_EQ(t.ctx.settings.translate.default_target, "zzz");
    EXPECT_EQ(label("default-target"), t.ctx.i18n.tf("languages.not_available", {{"name", "zzz"}}));
    EXPECT_EQ(t.ctx.settings.translate.default_source, testing::test_settings().translate.default_source);
    EXPECT_NE(label("default-source"), testing::test_settings().translate.default_source) << "a listed code shows its name";
    // An unrelated at-once save writes the code as configured.
    click("settings.crash_report");
    EXPECT_NE(settings_file().find("default_target = \"zzz\""), std::string::npos);
}

struct UnlistedCase {
    const char* label;
    widgets::language_combo::Unlisted unlisted;
    const char* selected;
    const char* kept;  // the code after a frame
    const char* shown; // the combo's text
};
// With "zzz" selected, First replaces it by the first entry of the list, "uzn_Latn", while Keep
// leaves it and marks it as not available. An empty selection under Keep stays empty and shows no
// text.
const UnlistedCase unlisted_cases[] = {
    {"other_screens_take_the_first", widgets::language_combo::Unlisted::First, "zzz", "uzn_Latn", "Uzbek"},
    {"settings_keep_it", widgets::language_combo::Unlisted::Keep, "zzz", "zzz", "zzz (not available)"},
    {"a_listed_code_stays", widgets::language_combo::Unlisted::Keep, "rus_Cyrl", "rus_Cyrl", "Russian"},
    {"empty_stays_empty", widgets::language_combo::Unlisted::Keep, "", "", ""},
};
class UnlistedCode : public ::testing::TestWithParam<UnlistedCase> {};

TEST_P(UnlistedCode, IsReplacedOnlyWhereTheCallerAsks) {
    const std::vector<core::translate::Language> list{{"uzn_Latn", "Uzbek"}, {"rus_Cyrl", "Russian"}};
    const widgets::language_combo::OfflineMarks marks;
    const i18n::I18n english("en");
    // The combo works on these two variables directly, so they must outlive the frames; a
    // replacement it makes is read back from selected afterwards.
    std::string selected = GetParam().selected, search;
    testing::UiHarness harness;
    harness.settle([&](ui::Ui& ui) {
        ui::begin_panel(ui, "region", ImRect(ImVec2(0, 0), ImVec2(600, 400)), {IM_COL32(255, 255, 255, 255), 0, 0, 16});
        widgets::language_combo::language_combo(ui, english, {"combo", list, marks, selected, search, GetParam().unlisted});
        ui::end_panel();
    });
    EXPECT_EQ(selected, GetParam().kept);
    EXPECT_EQ(harness.probes().find("combo")->label, GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(Settings, UnlistedCode, ::testing::ValuesIn(unlisted_cases),
                         [](const auto& info) { return std::string(info.param.label); });

TEST_F(Settings, AnEmptyOcrLanguageListStaysEmptyUntilTheUserChangesIt) {
    // Precondition: the test is about a list the user never filled, so the starting settings must
    // not name a language.
    ASSERT_TRUE(t.ctx.settings.ocr.languages.empty());
    // Waiting for options as well as for the end of loading makes sure there is something to
    // choose from further down.
    ASSERT_TRUE(frames_until([&] { return !screen.picker.loading() && !screen.picker.options().empty(); }));
    settle();
    EXPECT_TRUE(t.ctx.settings.ocr.languages.empty());
    click("settings.save");
    EXPECT_NE(settings_file().find("languages = []"), std::string::npos);

    // The picker shows the recommendation; adding one stores the whole list.
    const auto recommended = kit::OcrChoice::from_settings(t.ctx.settings).languages;
    ASSERT_FALSE(recommended.empty());
    std::string added;
    // Takes the first option that is not preferred, so that the click adds a language instead of
    // removing one the picker already shows.
    for (const auto& option : screen.picker.options())
        if (!option.preferred && added.empty())
            added = option.code;
    ASSERT_FALSE(added.empty());
    click("ocr-languages.more");
    // The options are drawn only after the list has opened, so a frame is needed before one can be
    // clicked.
    frame();
    click("ocr-languages.option." + added);
    // The order counts: the recommended codes come first and the new one last. With two
    // recommended codes, one click has to store three.
    auto expected = recommended;
    expected.push_back(added);
    EXPECT_EQ(t.ctx.settings.ocr.languages, expected);

    // Clearing every language leaves it empty again.
    frame();
    // Each click on a chosen language takes it out, so after one click per code nothing remains.
    for (const auto& code : expected)
        click("ocr-languages." + code);
    EXPECT_TRUE(t.ctx.settings.ocr.languages.empty());
    // One more frame shows that drawing does not put the recommendation back into the emptied
    // settings.
    frame();
    EXPECT_TRUE(t.ctx.settings.ocr.languages.empty());
}

TEST_F(Settings, TheQualityRowEditsVariantAndResolution) {
    settle();
    click("ocr-variant.fast");
    EXPECT_EQ(t.ctx.settings.ocr.variant, "fast");
    click("ocr-dpi");
    frame();
    click("ocr-dpi.400");
    EXPECT_EQ(t.ctx.settings.ocr.dpi, 400u);
    // Both edits stay in memory; neither control writes the settings file by itself.
    EXPECT_FALSE(fs::exists(t.ctx.paths.settings_file()));
}

// The key the tests type; it must turn up nowhere but the store.
constexpr std::string_view secret = "sk-test-5f3a9c";

TEST_F(Settings, AKeyIsSavedFoundAndRemovedThroughTheStoreAndNowhereElse) {
    ASSERT_TRUE(key_checked());
    EXPECT_EQ(label("settings.ai.key_status"), "\uE4E0  " + std::string(t.ctx.i18n.t("settings.key_missing")));
    EXPECT_FALSE(probe("settings.ai.remove_key"));
    click("settings.ai.key");
    // The spaces around the key are there to be trimmed: the store is later expected to hold the
    // bare key.
    harness.type("  " + std::string(secret) + " ", scene);
    EXPECT_EQ(label("settings.ai.key"), "") << "a masked field shows nothing";
    click("settings.ai.save_key");
    EXPECT_TRUE(screen.key_input.empty()) << "the key leaves the field when its save starts";
    // The screen empties key_write when the save has ended, and a finished check must then be
    // present. Waiting for both keeps the status from being read between the two steps.
    ASSERT_TRUE(frames_until([&] { return !screen.key_write && screen.key_check && screen.key_check->finished(); }));
    // The status is drawn from the check's result, so a further frame is needed to see it.
    frame();
    // The star unwraps the result; what remains is an optional, and its being empty means that the
    // entry does not exist.
    EXPECT_EQ(*store->inner->get("anthropic"), std::optional<std::string>(secret));
    ASSERT_FALSE(toasts().empty());
    EXPECT_EQ(toasts().back(), t.ctx.i18n.t("settings.key_updated"));
    EXPECT_EQ(label("settings.ai.key_status"), "\uE2D6  " + std::string(t.ctx.i18n.t("settings.key_stored")));
    ASSERT_TRUE(probe("settings.ai.remove_key"));

    // Saves the settings while the key is stored, so the search below has a file to look through.
    click("settings.save");
    click("settings.ai.remove_key");
    ASSERT_TRUE(frames_until([&] { return !screen.key_write && screen.key_check && screen.key_check->finished(); }));
    frame();
    EXPECT_EQ(*store->inner->get("anthropic"), std::nullopt);
    EXPECT_FALSE(probe("settings.ai.remove_key"));

    EXPECT_EQ(settings_file().find(secret), std::string::npos);
    EXPECT_EQ(slurp(t.ctx.paths.app_log()).find(secret), std::string::npos);
    // The probes are searched as well, since a label would reveal what a masked field holds.
    EXPECT_EQ(harness.probes().to_json().find(secret), std::string::npos);
    for (const auto& text : toasts())
        EXPECT_EQ(text.find(secret), std::string::npos);
}

TEST_F(Settings, AFieldOfOnlySpacesCannotBeSaved) {
    settle();
    // The button depends on the trimmed text: three spaces leave it disabled, and a "k" after them
    // enables it.
    EXPECT_FALSE(probe("settings.ai.save_key")->enabled);
    click("settings.ai.key");
    harness.type("   ", scene);
    EXPECT_FALSE(probe("settings.ai.save_key")->enabled);
    harness.type("k", scene);
    EXPECT_TRUE(probe("settings.ai.save_key")->enabled);
}

TEST_F(Settings, TheRemoveButtonWaitsForTheCheck) {
    ASSERT_TRUE(store->inner->set("anthropic", "stored"));
    // Closed before the first frame, so the check starts and then hangs in get(). settle() still
    // returns, because it waits for the two lists and not for the key check.
    store->open->store(false);
    settle();
    EXPECT_FALSE(probe("settings.ai.remove_key")) << "absent while the check runs";
    EXPECT_EQ(label("settings.ai.key_status"), "\uE4E0  " + std::string(t.ctx.i18n.t("settings.key_missing")));
    store->open->store(true);
    ASSERT_TRUE(key_checked());
    frame();
    EXPECT_TRUE(probe("settings.ai.remove_key"));
}

TEST_F(Settings, SwitchingTheProviderEmptiesTheFieldAndChecksTheNewEntry) {
    ASSERT_TRUE(store->inner->set("anthropic", "stored"));
    ASSERT_TRUE(key_checked());
    frame();
    ASSERT_EQ(label("settings.ai.key_status"), "\uE2D6  " + std::string(t.ctx.i18n.t("settings.key_stored")));
    click("settings.ai.key");
    harness.type("typed", scene);
    // Only "anthropic" has an entry in the store, so the status has to change to missing for the
    // new provider, and the half-typed key must not carry over to it.
    click("settings.ai.provider.openai_compatible");
    EXPECT_EQ(t.ctx.settings.ai.provider, "openai_compatible");
    EXPECT_TRUE(screen.key_input.empty());
    EXPECT_EQ(label("settings.ai.key_status"), "\uE4E0  " + std::string(t.ctx.i18n.t("settings.key_missing")));
    frame();
    EXPECT_TRUE(probe("settings.ai.provider.openai_compatible")->selected);

    // The local provider shows its own address field, with neither a key nor the remote address.
    click("settings.ai.provider.local");
    EXPECT_TRUE(probe("settings.ai.local_url"));
    EXPECT_FALSE(probe("settings.ai.key"));
    EXPECT_FALSE(probe("settings.ai.base_url"));
}

TEST_F(Settings, AnUnknownProviderShowsTheRemoteFieldsAndFailsNamingIt) {
    // The screen keeps a provider it does not know: no button is selected and the remote fields
    // are drawn, so the mistake surfaces only when a key is saved.
    t.ctx.settings.ai.provider = "gemini";
    settle();
    for (const char* id : {"settings.ai.provider.local", "settings.ai.provider.anthropic",
                           "settings.ai.provider.openai_compatible"})
        EXPECT_FALSE(probe(id)->selected) << id;
    EXPECT_TRUE(probe("settings.ai.base_url"));
    click("settings.ai.key");
    harness.type(std::string(secret), scene);
    click("settings.ai.save_key");
    ASSERT_TRUE(frames_until([&] { return !screen.key_write; }));
    ASSERT_FALSE(toasts().empty());
    EXPECT_NE(toasts().back().find("unknown ai provider: gemini"), std::string::npos) << toasts().back();
    EXPECT_EQ(t.ctx.toasts.list().back().kind, ToastKind::Error);
    // The message names the provider but must not contain the key that was typed.
    EXPECT_EQ(toasts().back().find(secret), std::string::npos);
    EXPECT_EQ(slurp(t.ctx.paths.app_log()).find(secret), std::string::npos);
}

struct KeyJobCase {
    const char* label;
    const char* provider;
    std::optional<std::string> entry; // the store entry touched, none for a failure
};
// Provider names are compared exactly, so "Anthropic" fails just as "gemini" does.
const KeyJobCase key_job_cases[] = {
    {"anthropic", "anthropic", "anthropic"},
    {"openai", "openai_compatible", "openai_compatible"},
    {"case_matters", "Anthropic", std::nullopt},
    {"unknown", "gemini", std::nullopt},
};
class KeyJobs : public ::testing::TestWithParam<KeyJobCase> {};

TEST_P(KeyJobs, UseTheEntryOfTheProviderOrFailNamingIt) {
    // This store has no gate, and the functions run on the test's own thread.
    auto store = core::secrets::MemoryStore::shared();
    const auto& c = GetParam();
    auto saved = save_key(c.provider, " \tkey \n", *store);
    auto checked = check_key(c.provider, *store);
    // For an unknown provider all three functions fail. A check that answered "no key" instead
    // would hide the wrong name.
    if (!c.entry) {
        ASSERT_FALSE(saved);
        EXPECT_EQ(saved.error().kind(), core::ErrorKind::Config);
        EXPECT_NE(saved.error().text().find(std::string("unknown ai provider: ") + c.provider), std::string::npos);
        EXPECT_FALSE(checked);
        EXPECT_FALSE(remove_key(c.provider, *store));
        return;
    }
    ASSERT_TRUE(saved);
    // The input " \tkey \n" is stored as "key": spaces, tabs and line breaks at both ends are
    // dropped.
    EXPECT_EQ(*store->get(*c.entry), std::optional<std::string>("key"));
    // A successful check holds true or false, which keeps "no key stored" apart from a check that
    // failed.
    EXPECT_EQ(checked, core::Result<bool>(true));
    ASSERT_TRUE(remove_key(c.provider, *store));
    EXPECT_EQ(check_key(c.provider, *store), core::Result<bool>(false));
}

INSTANTIATE_TEST_SUITE_P(Settings, KeyJobs, ::testing::ValuesIn(key_job_cases),
                         [](const auto& info) { return std::string(info.param.label); });

// PATH with one folder put first for the test's lifetime; set before any job starts.
class PathFirst {
public:
    explicit PathFirst(const fs::path& folder) {
        const char* old = std::getenv("PATH");
        // Copied into a string because the pointer from getenv may no longer be valid after
        // setenv.
        m_old = old ? old : "";
        ::setenv("PATH", (folder.string() + ":" + m_old).c_str(), 1);
    }
    // Changing the environment while another thread reads it is a data race, so the jobs must have
    // ended before this runs.
    ~PathFirst() { ::setenv("PATH", m_old.c_str(), 1); }

private:
    std::string m_old;
};

TEST_F(Settings, DetectFindsTheProgramFirstOnPath) {
    const fs::path bin = t.dir.path() / "bin";
    write(bin / "soffice", "#!/bin/sh\nexit 0\n");
    ::chmod((bin / "soffice").c_str(), 0755);
    // Created before the first frame, so that the jobs the screen starts already see the changed
    // PATH.
    PathFirst path(bin);
    settle();
    EXPECT_EQ(label("settings.soffice"), "");
    click("settings.soffice.detect");
    ASSERT_TRUE(frames_until([&] { return !screen.soffice_detect; }));
    frame();
    EXPECT_EQ(label("settings.soffice"), (bin / "soffice").string());
    EXPECT_EQ(t.ctx.settings.tools.soffice_path, (bin / "soffice").string());
    // The local path object is destroyed at the end of the body, before gtest calls TearDown.
    // Calling it here ends the jobs first; the second call by gtest finds nothing left to wait
    // for.
    TearDown();
}

TEST_F(Settings, AProgramChosenAndThenClearedLeavesThePathUnset) {
    harness.platform().file_dialogs.answers.push_back({"/opt/office/program/soffice"});
    settle();
    click("settings.soffice.browse");
    frame();
    EXPECT_EQ(t.ctx.settings.tools.soffice_path, "/opt/office/program/soffice");
    click("settings.soffice");
    harness.key(ui::Key::A, ui::Mods::Ctrl, scene);
    harness.key(ui::Key::Backspace, ui::Mods::None, scene);
    harness.type("  ", scene);
    // Two spaces remain in the field, yet the setting becomes unset instead of a path made of
    // spaces.
    EXPECT_EQ(t.ctx.settings.tools.soffice_path, std::nullopt);
}

struct OutcomeCase {
    const char* label;
    app::default_apps::Outcome outcome;
    ToastKind kind;
};
// Pairs each outcome with the kind of its toast: only a full success is Success, a partial one or
// a hand-over to the system settings is Info, and the other two are Error.
const OutcomeCase outcome_cases[] = {
    {"applied", app::default_apps::Applied{}, ToastKind::Success},
    {"partial", app::default_apps::Partial{{"xls", "xlt"}}, ToastKind::Info},
    {"system_settings", app::default_apps::SystemSettings{}, ToastKind::Info},
    {"unavailable", app::default_apps::Unavailable{}, ToastKind::Error},
    {"failed", app::default_apps::Failed{"no xdg-mime"}, ToastKind::Error},
};
class DefaultApp : public Settings, public ::testing::WithParamInterface<OutcomeCase> {};

TEST_P(DefaultApp, TheButtonStaysDisabledUntilTheOutcomeToast) {
    auto gate = std::make_shared<std::atomic<bool>>(false);
    // Replaces the real action, so no system setting is touched. The job holds its own reference
    // to the gate and waits there until the test opens it.
    screen.make_default = [gate, outcome = GetParam().outcome] {
        while (!gate->load())
            std::this_thread::sleep_for(2ms);
        return outcome;
    };
    settle();
    const std::size_t before = toasts().size();
    click("settings.default_apps.make_default");
    ASSERT_TRUE(screen.default_apps_job);
    for (int i = 0; i < 5; ++i) {
        frame();
        EXPECT_FALSE(probe("settings.default_apps.make_default")->enabled);
    }
    click("settings.default_apps.make_default"); // a second click starts nothing
    gate->store(true);
    // The condition runs after each frame, so the button is seen to be disabled in every frame up
    // to the one that brings the toast.
    ASSERT_TRUE(frames_until([&] {
        if (toasts().size() == before) {
            EXPECT_FALSE(probe("settings.default_apps.make_default")->enabled);
        }
        return toasts().size() > before;
    }));
    EXPECT_FALSE(probe("settings.default_apps.make_default")->enabled) << "drawn before the toast in its frame";
    // Exactly one new toast shows that the second click did not start another job.
    ASSERT_EQ(toasts().size(), before + 1);
    EXPECT_EQ(toasts().back(), app::default_apps::outcome_text(t.ctx.i18n, GetParam().outcome));
    EXPECT_EQ(t.ctx.toasts.list().back().kind, GetParam().kind);
    frame();
    EXPECT_TRUE(probe("settings.default_apps.make_default")->enabled);
}

INSTANTIATE_TEST_SUITE_P(Settings, DefaultApp, ::testing::ValuesIn(outcome_cases),
                         [](const auto& info) { return std::string(info.param.label); });

// A settings file that does not load, there before the context starts.
class BrokenFile : public Settings, public ::testing::WithParamInterface<const char*> {
protected:
    // Offline translation is on because the force control is drawn only then. The function is
    // static as its result is needed before the base class exists.
    static core::config::Settings with_offline() {
        auto settings = testing::test_settings();
        settings.offline.enabled = true;
        return settings;
    }
    BrokenFile()
        : Settings(with_offline(), [](const core::paths::AppPaths& paths) {
              // The unclosed bracket makes the file invalid TOML, so loading it must fail.
              write(paths.settings_file(), "ui_language = [broken\n");
          }) {
        // Without a model key the offline card, and with it two of the controls clicked below,
        // would not be drawn.
        t.ctx.model_key = *core::model_crypto::ModelKey::from_hex(std::string(64, 'a'));
    }
};

TEST_P(BrokenFile, AnAtOnceSaveMovesItAsideFirst) {
    settle();
    click(GetParam());
    std::vector<fs::path> kept;
    for (const auto& entry : fs::directory_iterator(t.ctx.paths.config))
        if (entry.path().filename().string().starts_with("settings.toml.broken-"))
            kept.push_back(entry.path());
    // One click must leave exactly one copy set aside, and its bytes must equal the broken text,
    // so nothing of the user's file is lost.
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(slurp(kept[0]), "ui_language = [broken\n");
    EXPECT_TRUE(core::config::Settings::load(t.ctx.paths)) << "the new file loads";
}

INSTANTIATE_TEST_SUITE_P(Settings, BrokenFile,
                         ::testing::Values("settings.language.ru", "settings.crash_report", "settings.offline.enable",
                                           "settings.offline.force"),
                         [](const auto& info) {
                             // Turns "settings.language.ru" into "settings_language_ru", because
                             // dots are not allowed in gtest names.
                             std::string name = info.param;
                             std::replace(name.begin(), name.end(), '.', '_');
                             return name;
                         });

} // namespace
} // namespace app::screens::settings
