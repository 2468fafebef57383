/*
 * Builds the application context in a folder of its own with a test clock and checks what
 * construction reads, creates and leaves unsaved. Files that must exist beforehand are written by
 * a hook passed to TestCtx, which gets the paths before the context reads them. Other tests cover
 * the kit handed to jobs, which freezes the settings but shares live state, and saving the
 * settings, which must not destroy a file that failed to load.
 */
#include "app/context/app_ctx.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <future>

#include "tests/app/support/test_ctx.hpp"
#include "tests/support/files.hpp"

namespace {

using app::testing::TestCtx;
using app::testing::test_settings;
namespace fs = std::filesystem;

// Sets an environment variable for one test and restores it after.
class ScopedEnv {
public:
    // A null value means the variable is unset for the test. The name is kept as a pointer, so it
    // must outlive the object; string literals do.
    ScopedEnv(const char* name, const char* value) : m_name(name) {
        // The old value is copied at once, because the pointer from getenv may become invalid when
        // the environment is changed below.
        if (const char* old = std::getenv(name))
            m_old = old;
        if (value)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
    }
    // A variable that was not set before is removed again rather than left empty, since the two
    // are different states.
    ~ScopedEnv() {
        if (m_old)
            ::setenv(m_name, m_old->c_str(), 1);
        else
            ::unsetenv(m_name);
    }

private:
    const char* m_name;
    std::optional<std::string> m_old;
};

// The session is counted in memory only, while the device id is written to disk during
// construction.
TEST(AppCtxCreate, AFirstStartCountsOneSessionAndWritesADeviceId) {
    TestCtx t;
    EXPECT_EQ(t.ctx.ui.usage.sessions, 1u);
    EXPECT_FALSE(fs::exists(app::ui_state::UiState::file(t.ctx.paths.config))) << "construction saves nothing";
    EXPECT_TRUE(fs::exists(t.ctx.paths.device_id()));
    EXPECT_FALSE(t.ctx.device.device_id.empty());
    // The file holds the id and nothing else, not even a line break.
    EXPECT_EQ(t.ctx.device.device_id, test_support::read_file(t.ctx.paths.device_id()));
    EXPECT_TRUE(t.ctx.focused);
    EXPECT_FALSE(t.ctx.offline_check_started);
    EXPECT_FALSE(t.ctx.pending_nav);
    EXPECT_FALSE(t.ctx.confirmed_ocr);
    EXPECT_FALSE(t.ctx.fair_use_dialog);
    EXPECT_FALSE(t.ctx.tool_dialog);
    EXPECT_FALSE(t.ctx.heartbeat.reply());
    EXPECT_FALSE(t.ctx.heartbeat.next());
    EXPECT_EQ(t.ctx.last_input, t.clock.now());
    EXPECT_FALSE(t.ctx.recommended_ocr.empty());
    EXPECT_EQ(t.ctx.i18n.t("common.error"), app::i18n::I18n("uz").t("common.error"));
}

// One more session on top of UINT32_MAX would wrap to 0, so the count has to stay where it is.
TEST(AppCtxCreate, TheSessionCountStopsAtItsLargestValue) {
    TestCtx t(test_settings(), [](const core::paths::AppPaths& paths) {
        app::ui_state::UiState state;
        state.usage.sessions = UINT32_MAX;
        ASSERT_TRUE(state.save(paths.config));
    });
    EXPECT_EQ(t.ctx.ui.usage.sessions, UINT32_MAX);
}

TEST(AppCtxCreate, AKeyThatDoesNotDecodeLeavesNoKey) {
    {
        // Must come before the context, which reads the variable while it is built. It is also
        // destroyed after the context, at the end of the block.
        ScopedEnv env("RAVILO_MODEL_KEY", "not hex at all");
        TestCtx t;
        EXPECT_FALSE(t.ctx.model_key);
    }
    {
        // 64 hex digits, which decode to 32 bytes.
        ScopedEnv env("RAVILO_MODEL_KEY", "00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff");
        TestCtx t;
        EXPECT_TRUE(t.ctx.model_key);
        EXPECT_EQ(t.ctx.kit().model_key, t.ctx.model_key);
    }
}

TEST(AppCtxCreate, TheUpdateLedgerIsReadFromTheDataFolder) {
    TestCtx t(test_settings(), [](const core::paths::AppPaths& paths) {
        core::updates::UpdateLedger ledger;
        ledger.last_check = 1234;
        ledger.dismissed_app = "9.9.9";
        // One value contains quotes itself, so the test also shows that saving and loading keep
        // such characters.
        ledger.dismissed_models = {{"best:uzb", "abc"}, {"fast:rus", "\"e1\""}};
        ASSERT_TRUE(ledger.save(paths.update_ledger()));
    });
    EXPECT_EQ(t.ctx.updates.ledger.last_check, 1234);
    EXPECT_EQ(t.ctx.updates.ledger.dismissed_app, "9.9.9");
    EXPECT_EQ(t.ctx.updates.ledger.dismissed_models.at("fast:rus"), "\"e1\"");
    EXPECT_FALSE(t.ctx.updates.checking());
}

// The settings in a kit are a copy from the moment it was made; connectivity and fair use are
// shared with the context. The job is held back until the settings have changed, so that it can't
// pass by finishing early.
TEST(AppCtxKit, AJobKeepsTheSettingsOfItsKitAndSharesTheHandles) {
    TestCtx t;
    t.ctx.settings.ui_language = "ru";
    std::promise<void> go;
    std::shared_future<void> released = go.get_future().share();
    // The kit is made while the language is still "ru" and moves with the job. The job reads the
    // language only after the wait, when the context already says "en".
    auto job = t.ctx.jobs.spawn([kit = t.ctx.kit(), released](core::JobContext&) -> core::Result<std::string> {
        released.wait();
        kit.connectivity.mark_offline(std::chrono::steady_clock::now());
        return kit.settings.ui_language;
    });
    t.ctx.settings.ui_language = "en";
    const app::kit::Kit later = t.ctx.kit();
    // Releases the job only now, after both the new language and the second kit are in place.
    go.set_value();
    while (!job.finished())
        job.poll();
    ASSERT_TRUE(job.result() && job.result()->has_value());
    EXPECT_EQ(**job.result(), "ru");
    EXPECT_EQ(later.settings.ui_language, "en");
    EXPECT_TRUE(t.ctx.connectivity.is_offline()) << "the job's connectivity is the context's";
    EXPECT_EQ(later.paths, t.ctx.paths);
    // Changed after the second kit was made, and still visible through it.
    t.ctx.fair_use.set_automation(true);
    EXPECT_TRUE(later.fair_use.automation()) << "and so is its fair-use state";
}

// The results of the chained calls are not used; the checks look at the context itself, so the
// builders must change it in place.
TEST(AppCtxBuilders, WithInboxAndWithCrashReplaceTheirFields) {
    TestCtx t;
    app::open_inbox::OpenInbox shared;
    shared.deliver({"/x.pdf"});
    t.ctx.with_inbox(shared).with_crash(
        app::crash::CrashCenter(t.ctx.paths, t.ctx.settings, {.locale = "ru", .screen = "home", .offline_mode = true}));
    EXPECT_EQ(t.ctx.inbox.next(), fs::path("/x.pdf"));
    EXPECT_EQ(t.ctx.crash.context().screen, "home");
}

// A settings file that did not load is never overwritten by the defaults in use.
TEST(AppCtxSettings, TheFirstSaveAfterABrokenFileMovesItAsideAndSaysWhere) {
    TestCtx t(test_settings(), [](const core::paths::AppPaths& paths) {
        // The bracket is never closed, so this is not valid TOML and loading fails.
        test_support::write_file(paths.settings_file(), "ui_language = [broken\n");
    });
    ASSERT_TRUE(t.ctx.persist_settings());
    std::vector<fs::path> kept;
    for (const fs::directory_entry& entry : fs::directory_iterator(t.ctx.paths.config))
        if (entry.path().filename().string().starts_with("settings.toml.broken-"))
            kept.push_back(entry.path());
    // Exactly one copy, and the check must stop here if there is none, since the next lines read
    // the first entry.
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(test_support::read_file(kept[0]), "ui_language = [broken\n");
    // The new file at the normal place loads again; the broken text lives on only in the copy.
    EXPECT_TRUE(core::config::Settings::load(t.ctx.paths));
    ASSERT_EQ(t.ctx.toasts.list().size(), 1u);
    EXPECT_NE(t.ctx.toasts.list()[0].text.find(kept[0].string()), std::string::npos) << t.ctx.toasts.list()[0].text;

    ASSERT_TRUE(t.ctx.persist_settings()); // the next save just writes
    EXPECT_EQ(t.ctx.toasts.list().size(), 1u);
}

// The counterpart of the broken file: when loading worked, saving replaces the content without a
// copy or a toast.
TEST(AppCtxSettings, AGoodFileIsSavedInPlace) {
    TestCtx t(test_settings(), [](const core::paths::AppPaths& paths) {
        ASSERT_TRUE(test_settings().save(paths));
    });
    t.ctx.settings.ui_language = "kaa";
    ASSERT_TRUE(t.ctx.persist_settings());
    EXPECT_EQ(core::config::Settings::load(t.ctx.paths)->ui_language, "kaa");
    EXPECT_TRUE(t.ctx.toasts.list().empty());
    for (const fs::directory_entry& entry : fs::directory_iterator(t.ctx.paths.config))
        EXPECT_FALSE(entry.path().filename().string().starts_with("settings.toml.broken-"));
}

} // namespace
