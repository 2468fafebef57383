/*
 * Checks how the application context works out offline languages and core-model state, and how it
 * switches, offers, prepares and cancels model installs. status_of and manifest_of build the local
 * and the remote picture by hand; tests put them straight into ctx.offline_models and then ask the
 * context what it derives. install_of supplies a job that stays running until the test fulfils a
 * promise, so download progress can be read at a fixed point.
 */
#include <chrono>
#include <future>
#include <thread>

#include <gtest/gtest.h>

#include "app/context/app_ctx.hpp"
#include "tests/app/support/test_ctx.hpp"

namespace {

using app::context::CoreModel;
using app::context::PackDownload;
using app::jobs::JobError;
using app::testing::TestCtx;
namespace fs = std::filesystem;

const char* const key_hex = "00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff";

core::offline::ModelStatus status_of(std::vector<core::offline::Pack> installed,
                                     std::vector<core::offline::Pack> missing) {
    core::offline::ModelStatus status;
    status.core_id = "r1";
    status.installed = std::move(installed);
    status.missing = std::move(missing);
    status.core_size = 500;
    return status;
}

// Puts one core file of size 900 first, then a language pack of size 50 per code.
// TheListsFallBackInTurn relies on that order when it erases the first file to get a manifest
// without a core.
core::offline::RemoteManifest manifest_of(std::vector<std::string> codes) {
    core::offline::ModelManifest manifest;
    manifest.core_id = "r2";
    core::offline::ModelFile core;
    core.kind = "core";
    core.size = 900;
    manifest.files.push_back(core);
    for (std::string& code : codes) {
        core::offline::ModelFile pack;
        pack.kind = "lang";
        pack.lang = std::move(code);
        pack.size = 50;
        manifest.files.push_back(pack);
    }
    return {std::move(manifest), ""};
}

// A running install job that reported `done` of `total` bytes.
app::offline_models::InstallJob install_of(const app::jobs::JobRunner& runner, std::optional<std::string> language,
                                           std::uint64_t done, std::uint64_t total,
                                           std::shared_future<void> released) {
    // Two signals hold the job at a known point: `reported` tells this function that the progress
    // is out, `released` keeps the job from ending until the caller says so. A shared_future lets
    // one promise release several jobs.
    std::promise<void> reported;
    std::future<void> seen = reported.get_future();
    // Mutable because set_value changes the promise moved into the lambda. The other values are
    // copied, so the job doesn't refer to this stack frame after the return.
    auto job = runner.spawn([=, reported = std::move(reported)](core::JobContext& ctx) mutable
                            -> core::Result<std::optional<core::offline::RemoteManifest>> {
        ctx.report_download(done, total, "");
        reported.set_value();
        released.wait();
        return std::nullopt;
    });
    // A poll before the report is out could miss the progress, so wait first; the poll then brings
    // the numbers into the handle.
    seen.wait();
    job.poll();
    using app::offline_models::ModelTask;
    ModelTask task = language ? ModelTask{ModelTask::Language{*language}} : ModelTask{ModelTask::Sync{}};
    return app::offline_models::InstallJob{std::move(job), std::move(task)};
}

TEST(OfflineLanguages, BaseCodesAreDistinctLowerCaseAndAliasedBeforeLowering) {
    // uzn and uzb share the base uz, which appears once. "rus" is aliased to ru, but "RUS" isn't
    // matched by the alias and is only lowered, so rus stands beside ru; the final "ru" is a
    // duplicate and is dropped.
    EXPECT_EQ(app::context::distinct_bases({"uzn_Latn", "uzb_Cyrl", "kaa", "rus", "RUS", "eng_Latn", "ru"}),
              (std::vector<std::string>{"uz", "kaa", "ru", "rus", "en"}));
}

TEST(OfflineLanguages, TheListsFallBackInTurn) {
    TestCtx t;
    app::context::AppCtx& ctx = t.ctx;
    EXPECT_TRUE(ctx.fresh_model_languages().empty());
    EXPECT_FALSE(ctx.offline_language_count()) << "none, not 0";
    EXPECT_EQ(ctx.model_languages(), (std::vector<std::string>{"uz", "kaa", "ru", "en"})) << "the settings' defaults";

    ctx.ui.model_languages = {"ru"};
    EXPECT_EQ(ctx.model_languages(), std::vector<std::string>{"ru"});
    EXPECT_EQ(ctx.offline_language_count(), 1u);

    // A manifest outranks the chosen list. Both Uzbek packs fold into uz, so three packs count as
    // two languages.
    ctx.offline_models.remote = manifest_of({"kaa_Latn", "uzn_Latn", "uzb_Cyrl"});
    EXPECT_EQ(ctx.fresh_model_languages(), (std::vector<std::string>{"kaa", "uz"}));
    EXPECT_EQ(ctx.offline_language_count(), 2u);
    EXPECT_EQ(ctx.core_model(), (CoreModel{CoreModel::Available{900}}));

    // The local status outranks the manifest, which is still set. Installed and missing packs both
    // count, installed first, and the core size becomes 500 instead of the manifest's 900.
    ctx.offline_models.status = status_of({{"rus_Cyrl", 10}}, {{"eng_Latn", 20}});
    EXPECT_EQ(ctx.offline_codes(), (std::vector<std::string>{"ru", "en"}));
    EXPECT_EQ(ctx.fresh_model_languages(), (std::vector<std::string>{"ru", "en"}));
    EXPECT_TRUE(ctx.model_language_set().covers("eng"));
    EXPECT_FALSE(ctx.model_language_set().covers("kaa"));
    EXPECT_EQ(ctx.core_model(), (CoreModel{CoreModel::Installed{500}}));

    ctx.offline_models.status.reset();
    ctx.offline_models.remote->manifest.files.erase(ctx.offline_models.remote->manifest.files.begin());
    EXPECT_EQ(ctx.core_model(), (CoreModel{CoreModel::None{}})) << "a manifest without a core file";
}

TEST(OfflineLanguages, MarksOfAPicker) {
    TestCtx t;
    app::context::AppCtx& ctx = t.ctx;
    ctx.ui.recent_languages = {"ru", "uz"};
    ctx.offline_models.status = status_of({{"uzn_Latn", 10}}, {{"kaa_Latn", 30}, {"rus_Cyrl", 40}});

    ctx.settings.offline.enabled = false;
    app::context::OfflineMarks marks = ctx.offline_marks();
    EXPECT_FALSE(marks.offline.covers("uz")) << "disabled: nothing translates offline";
    EXPECT_EQ(marks.downloads,
              (std::vector<std::pair<std::string, std::uint64_t>>{{"kaa_Latn", 30}, {"rus_Cyrl", 40}}));
    EXPECT_EQ(marks.recent, ctx.ui.recent_languages);
    EXPECT_TRUE(marks.online);

    ctx.settings.offline.enabled = true;
    ctx.connectivity.mark_offline(std::chrono::steady_clock::now());
    marks = ctx.offline_marks();
    EXPECT_TRUE(marks.offline.covers("uz"));
    EXPECT_TRUE(marks.offline.covers("kaa")) << "a pack not yet installed is fetched on first use";
    EXPECT_FALSE(marks.online);

    // Declared after t, so on an early exit the promise is destroyed first, and the broken promise
    // also ends the job's wait.
    std::promise<void> go;
    ctx.offline_models.install_job = install_of(ctx.jobs, "kaa_Latn", 0, 0, go.get_future().share());
    EXPECT_TRUE(ctx.offline_marks().downloads.empty()) << "nothing more while a pack installs";
    EXPECT_EQ(ctx.downloading_language(), (PackDownload{"kaa_Latn", std::nullopt})) << "a total of 0 has no fraction";
    go.set_value();
}

TEST(OfflineLanguages, TheRunningPackDownload) {
    TestCtx t;
    std::promise<void> go;
    std::shared_future<void> released = go.get_future().share();
    t.ctx.offline_models.install_job = install_of(t.ctx.jobs, "rus_Cyrl", 1, 4, released);
    EXPECT_EQ(t.ctx.downloading_language(), (PackDownload{"rus_Cyrl", 0.25f}));
    // The first job is still waiting when its entry is replaced. Both share `released`, so the
    // single set_value below ends both.
    t.ctx.offline_models.install_job = install_of(t.ctx.jobs, std::nullopt, 1, 4, released);
    EXPECT_FALSE(t.ctx.downloading_language()) << "the core model alone is no pack download";
    go.set_value();
}

TEST(OfflineModels, SwitchingOfflineTranslation) {
    {
        TestCtx t;
        t.ctx.settings.offline.enabled = false;
        t.ctx.request_offline(false);
        EXPECT_FALSE(fs::exists(t.ctx.paths.settings_file())) << "already off: no save";
        // With no model present the request opens the dialog and starts a check; the wish is kept
        // in enable_on_install while the setting stays off.
        t.ctx.request_offline(true);
        EXPECT_FALSE(t.ctx.settings.offline.enabled) << "no core model: off until it is installed";
        EXPECT_TRUE(t.ctx.offline_models.enable_on_install);
        EXPECT_TRUE(t.ctx.offline_models.model_dialog);
        EXPECT_TRUE(t.ctx.offline_models.clock.last) << "a check started";
    }
    TestCtx t;
    // With a status present the core model counts as installed, so both switches take effect at
    // once and can be read back from the settings file.
    t.ctx.offline_models.status = status_of({{"uzn_Latn", 1}}, {});
    t.ctx.settings.offline.enabled = false;
    t.ctx.request_offline(true);
    EXPECT_TRUE(t.ctx.settings.offline.enabled);
    EXPECT_TRUE(core::config::Settings::load(t.ctx.paths)->offline.enabled);
    t.ctx.request_offline(false);
    EXPECT_FALSE(core::config::Settings::load(t.ctx.paths)->offline.enabled);
}

TEST(OfflineModels, TheOfferComesOnceAndAFailureIsNeverSilent) {
    const JobError missing(JobError::Model{core::ModelGap{core::ModelGap::Core{}}});
    TestCtx t;
    t.ctx.model_key = core::model_crypto::ModelKey::from_hex(key_hex).value();
    EXPECT_TRUE(t.ctx.offer_model(missing));
    EXPECT_TRUE(t.ctx.offline_models.model_dialog);
    EXPECT_TRUE(t.ctx.offline_models.clock.last);
    EXPECT_TRUE(t.ctx.toasts.list().empty());

    // The same error again returns false and ends in a toast, because the one offer has been used.
    EXPECT_FALSE(t.ctx.offer_model(missing));
    ASSERT_EQ(t.ctx.toasts.list().size(), 1u) << "the second failure shows its text";
    EXPECT_EQ(t.ctx.toasts.list()[0].text, t.ctx.error_text(missing));

    EXPECT_FALSE(t.ctx.offer_model(JobError(JobError::Offline{})));
    EXPECT_EQ(t.ctx.toasts.list().size(), 2u);

    TestCtx keyless;
    // Without a key even the first failure goes straight to a toast. The reset makes this hold
    // whatever key the context began with.
    keyless.ctx.model_key.reset();
    EXPECT_FALSE(keyless.ctx.offer_model(missing));
    EXPECT_FALSE(keyless.ctx.offline_models.model_dialog);
    EXPECT_EQ(keyless.ctx.toasts.list().size(), 1u);
}

TEST(OfflineModels, PreparingAtStartUp) {
    // `checks` is whether a model check starts, `dialog` whether the dialog opens. Both need a key
    // and the setting on, which only the middle row of the table has.
    struct Case {
        bool key;
        bool enabled;
        bool checks;
        bool dialog;
    };
    // The refresh reads the store on disk, which here holds no model.
    for (const Case& c : std::vector<Case>{{false, true, false, false},
                                           {true, true, true, true},
                                           {true, false, false, false}}) {
        TestCtx t;
        if (c.key)
            t.ctx.model_key = core::model_crypto::ModelKey::from_hex(key_hex).value();
        else
            t.ctx.model_key.reset();
        t.ctx.settings.offline.enabled = c.enabled;
        t.ctx.prepare_offline();
        EXPECT_EQ(t.ctx.offline_models.clock.last.has_value(), c.checks) << c.key << c.enabled;
        EXPECT_EQ(t.ctx.offline_models.model_dialog, c.dialog) << c.key << c.enabled;
    }
}

TEST(OfflineModels, CancelSetsTheInstallJobsToken) {
    TestCtx t;
    std::promise<void> go;
    t.ctx.offline_models.install_job = install_of(t.ctx.jobs, "kaa_Latn", 1, 2, go.get_future().share());
    t.ctx.apply_model_action({app::offline_models::ModelAction::Cancel{}});
    // Only the token is set. The job is blocked on `released` and doesn't look at the token, so
    // the set_value below is what lets it end.
    EXPECT_TRUE(t.ctx.offline_models.install_job->handle.is_cancelled());
    go.set_value();
}

TEST(OfflineModels, UpdatesOfRecognitionModelsAreQueuedAsUpdates) {
    TestCtx t;
    core::tessdata::UpdateCheck check;
    check.code = "uzb";
    check.variant = "best";
    check.name = "Uzbek";
    t.ctx.update_models({check});
    EXPECT_TRUE(t.ctx.downloads.is_pending(check.key()));
    // The download really starts; the test waits for it to end (this machine
    // has no network), so that it is not still running when the process exits.
    for (int i = 0; i < 1500 && t.ctx.downloads.finished() == 0; ++i) {
        // Polled in each round so that the ended download shows up in finished(). 1500 rounds of
        // 20 ms bound the wait at about 30 s.
        t.ctx.downloads.poll();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_EQ(t.ctx.downloads.finished(), 1u);
}

} // namespace
