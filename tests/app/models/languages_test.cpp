/*
 * Exercises the offline language list on three levels: the functions that sort, search and sum
 * rows, the whole screen drawn in a UI harness, and the import buttons with scripted file dialogs.
 * A screen test fills the host's model state by hand, draws a frame, then looks widgets up by
 * probe id. Clicks end as actions recorded by the host and change nothing in the models, so a test
 * must make the matching state change itself before the next frame.
 */
#include "app/screens/languages/languages_screen.hpp"
#include "app/screens/languages/pack_panel.hpp"

#include <gtest/gtest.h>

#include "app/jobs/job_channel.hpp"
#include "tests/app/support/ui_harness.hpp"

namespace app::screens::languages {
namespace {

using language_rows::LanguageRow;
using language_rows::PackEntry;
using language_rows::RowRules;
using language_rows::RowState;
using offline_models::ModelAction;
using offline_models::ModelTask;

// The pack panel tests at the end borrow this through its namespace, which works because they
// share this source file.
const i18n::I18n& english() {
    static const i18n::I18n en("en");
    return en;
}

TEST(LanguageRows, InstalledFirstThenRecentThenLabel) {
    // The last field marks a pack as installed; the number before it is its size in bytes.
    const std::vector<PackEntry> entries = {
        {"tur_Latn", "Turkish", 10, false}, {"rus_Cyrl", "Russian", 20, false}, {"deu_Latn", "German", 30, true},
        {"kaa_Cyrl", "Karakalpak", 40, false}, {"uzn_Latn", "Uzbek", 50, true}, {"arb_Arab", "arabic", 60, false},
    };
    // "kaa" and "ru" were chosen recently; Uzbek too, but it is installed.
    const RowRules rules{{"uz", "kaa", "ru"}, language_rows::Download{"rus_Cyrl", 0.25f}};
    const auto rows = language_rows::rows(entries, rules);
    std::vector<std::string> order;
    for (const auto& row : rows)
        order.push_back(row.code);
    // Recent use also orders the installed group: Uzbek has rank 0 and precedes German, though its
    // label sorts later. Karakalpak (rank 1) and Russian (rank 2) follow. The unranked rest goes
    // by label without regard to case, since a plain byte comparison would put "arabic" after
    // "Turkish".
    EXPECT_EQ(order, (std::vector<std::string>{"uzn_Latn", "deu_Latn", "kaa_Cyrl", "rus_Cyrl", "arb_Arab", "tur_Latn"}));
    // Only the row whose full code matches the running download becomes Installing and carries its
    // share.
    EXPECT_EQ(rows[3], (LanguageRow{"rus_Cyrl", "Russian", 20, RowState::Installing, 0.25f}));
    EXPECT_EQ(rows[0].state, RowState::Installed);
    EXPECT_EQ(rows[2].state, RowState::Available);
    // German 30 plus Uzbek 50; the 20 bytes of Russian do not count while it is still downloading.
    EXPECT_EQ(language_rows::installed_size(rows), 80u);
    // The rank is the zero-based position in the recent list. Case and the script suffix are
    // ignored, so "KAA" matches "kaa_Cyrl" at position 1.
    EXPECT_EQ(language_rows::usage_rank({"uz", "KAA"}, "kaa_Cyrl"), 1u);
    EXPECT_EQ(language_rows::usage_rank({"uz"}, "kaa"), std::nullopt);
}

TEST(LanguageRows, SearchTrimsAndLowerCases) {
    const std::vector<LanguageRow> rows = {
        {"rus_Cyrl", "Russian", 1, RowState::Available, {}},
        {"kaa_Cyrl", "Karakalpak", 1, RowState::Available, {}},
        {"tur_Latn", "Turkish", 1, RowState::Available, {}},
    };
    const auto codes = [](const std::vector<LanguageRow>& shown) {
        std::vector<std::string> out;
        for (const auto& row : shown)
            out.push_back(row.code);
        return out;
    };
    EXPECT_EQ(codes(language_rows::search(rows, "  RU ")), (std::vector<std::string>{"rus_Cyrl"}));
    // No label contains "cyrl", so this match comes from the codes. The result keeps the order of
    // the input.
    EXPECT_EQ(codes(language_rows::search(rows, "cyrl")), (std::vector<std::string>{"rus_Cyrl", "kaa_Cyrl"}));
    // A query that is blank after trimming filters nothing.
    EXPECT_EQ(language_rows::search(rows, " \t"), rows);
}

TEST(LanguageRows, SummaryShowsFreeSpaceOnlyWhenKnown) {
    // With the free space unknown, the separator goes away along with the second half.
    EXPECT_EQ(summary_text(english(), 0, std::nullopt), "Installed: 0 bytes");
    // Units are binary: 2048 / 1024 gives 2.0 KB.
    EXPECT_EQ(summary_text(english(), 2048, 1024 * 1024), "Installed: 2.0 KB \u00B7 Free on disk: 1.0 MB");
}

// A pack manager put into each state by hand, and the context's side of it.
class Host final : public LanguagesHost {
public:
    const i18n::I18n& i18n() const override { return english(); }
    const offline_models::OfflineModels& offline_models() const override { return models; }
    std::vector<std::string> recent_languages() const override { return recent; }
    // Counts its calls so that a test can tell how often the screen measures the disk. The counter
    // is mutable because the interface makes this method const.
    std::optional<std::uint64_t> store_free_space() const override {
        ++measured;
        return free;
    }
    void apply_model_action(ModelAction action) override { actions.push_back(std::move(action)); }

    offline_models::OfflineModels models;
    std::vector<std::string> recent;
    // 5 * 2^30 bytes, which the summary shows as "5.0 GB".
    std::optional<std::uint64_t> free = 5ull << 30;
    mutable int measured = 0;
    std::vector<ModelAction> actions;
};

// Builds a manifest with a 1000-byte core and two language packs. The id is pasted into the JSON
// unescaped, so pass plain text without quotes or backslashes. Each checksum is one character
// repeated 64 times, the length of a SHA-256 in hex.
core::offline::RemoteManifest release(const std::string& core_id) {
    const std::string text = R"({"core_id":")" + core_id + R"(","files":[)"
        R"({"path":"core.bin","kind":"core","size":1000,"sha256":")" + std::string(64, 'a') + R"("},)"
        R"({"path":"uz.bin","kind":"pack","size":200,"sha256":")" + std::string(64, 'b') + R"(","lang":"uzn_Latn"},)"
        R"({"path":"kaa.bin","kind":"pack","size":300,"sha256":")" + std::string(64, 'c') + R"(","lang":"kaa_Cyrl"}]})";
    return *core::offline::RemoteManifest::parse(text);
}

// Uzbek is installed and Karakalpak is still on offer, with the same sizes as in release(). Giving
// both functions the same id means an up-to-date core; different ids make the screen offer an
// update.
core::offline::ModelStatus installed(const std::string& core_id) {
    return {core_id, {{"uzn_Latn", 200}}, {{"kaa_Cyrl", 300}}, std::nullopt, 1000};
}

// An install job that runs until the test lets it end.
struct ScriptedInstall {
    // The receiving half of the channel moves into the models and the sending half stays here, so
    // the test plays the worker without a thread. Keep this object alive for as long as the job
    // should look running.
    ScriptedInstall(offline_models::OfflineModels& models, ModelTask task) {
        auto [tx, rx] = jobs::make_channel<jobs::JobEvent<std::optional<core::offline::RemoteManifest>>>();
        sender.emplace(std::move(tx));
        models.install_job.emplace(offline_models::InstallJob{{std::move(rx), core::CancelToken()}, std::move(task)});
    }
    void progress(offline_models::OfflineModels& models, std::uint64_t done, std::uint64_t total) {
        (void)sender->send({core::Progress{"kaa.bin", done, total, core::ProgressKind::Download}});
        // Takes the event in right away, so the next frame already shows it.
        models.install_job->handle.poll();
    }
    std::optional<jobs::ChannelSender<jobs::JobEvent<std::optional<core::offline::RemoteManifest>>>> sender;
};

class Screen : public ::testing::Test {
protected:
    void frame() {
        harness.settle([&](ui::Ui& ui) { screen.show(ui, host); });
    }
    void click(std::string_view id) {
        harness.click(id, [&](ui::Ui& ui) { screen.show(ui, host); });
    }
    const ui::Probe* probe(std::string_view id) { return harness.probes().find(id); }
    // A missing probe fails the test as well as returning false. Without that,
    // EXPECT_FALSE(enabled(...)) would pass for a button that was not drawn at all.
    bool enabled(std::string_view id) {
        const auto* p = probe(id);
        EXPECT_NE(p, nullptr) << id;
        return p && p->enabled;
    }

    testing::UiHarness harness;
    Host host;
    LanguagesScreen screen;
};

TEST_F(Screen, NothingKnownShowsOnlyTheHint) {
    frame();
    EXPECT_NE(probe("languages.no-manifest"), nullptr);
    EXPECT_EQ(probe("languages.core.download"), nullptr);
    EXPECT_EQ(probe("languages.summary")->label, "Installed: 0 bytes \u00B7 Free on disk: 5.0 GB");
}

TEST_F(Screen, AKnownReleaseOffersTheCoreAndNoLanguageBeforeIt) {
    host.models.remote = release("r1");
    frame();
    EXPECT_TRUE(enabled("languages.core.download"));
    EXPECT_FALSE(enabled("languages.row.uzn_Latn.download"));
    EXPECT_FALSE(enabled("languages.row.kaa_Cyrl.download"));
    click("languages.core.download");
    // An ASSERT, because the next line indexes the list and must not run when it is empty.
    ASSERT_EQ(host.actions.size(), 1u);
    EXPECT_TRUE(std::holds_alternative<ModelAction::Download>(host.actions[0].value));
}

TEST_F(Screen, InstalledRowsRemoveAndAvailableOnesDownload) {
    host.models.status = installed("r1");
    host.models.remote = release("r1");
    frame();
    EXPECT_NE(probe("languages.core.installed"), nullptr);
    // The sum covers language packs only, not the 1000 bytes of the core. The first 20 characters
    // are exactly "Installed: 200 bytes", which leaves the free space out of the comparison.
    EXPECT_EQ(probe("languages.summary")->label.substr(0, 20), "Installed: 200 bytes");
    EXPECT_TRUE(enabled("languages.row.uzn_Latn.remove"));
    EXPECT_TRUE(enabled("languages.row.kaa_Cyrl.download"));
    EXPECT_EQ(probe("languages.row.kaa_Cyrl.download")->label, "Download · 300 bytes");
    click("languages.row.uzn_Latn.remove");
    click("languages.row.kaa_Cyrl.download");
    ASSERT_EQ(host.actions.size(), 2u);
    EXPECT_EQ(std::get<ModelAction::RemoveLanguage>(host.actions[0].value).code, "uzn_Latn");
    EXPECT_EQ(std::get<ModelAction::AddLanguage>(host.actions[1].value).code, "kaa_Cyrl");

    host.models.remote = release("r2");
    frame();
    EXPECT_TRUE(enabled("languages.core.download")); // the update
    EXPECT_EQ(probe("languages.core.download")->label, "Update");
}

TEST_F(Screen, ALanguageDownloadShowsItsShareAndDisablesTheRest) {
    host.models.status = installed("r1");
    host.models.remote = release("r2");
    // The task names one language, which is what ties the progress to that row.
    ScriptedInstall install(host.models, {ModelTask::Language{"kaa_Cyrl"}});
    frame();
    EXPECT_EQ(probe("languages.row.kaa_Cyrl.percent")->label, "0%");
    install.progress(host.models, 150, 300);
    frame();
    EXPECT_EQ(probe("languages.row.kaa_Cyrl.percent")->label, "50%");
    EXPECT_FALSE(enabled("languages.core.download"));
    // Nothing may take a pack away while the store is being written.
    EXPECT_FALSE(enabled("languages.row.uzn_Latn.remove"));
    EXPECT_TRUE(enabled("languages.row.kaa_Cyrl.cancel"));
    click("languages.row.kaa_Cyrl.cancel");
    ASSERT_EQ(host.actions.size(), 1u);
    EXPECT_TRUE(std::holds_alternative<ModelAction::Cancel>(host.actions[0].value));
    // Does what a real host would do on the recorded action. The job has not ended yet, so the row
    // keeps its cancel button, now disabled.
    host.models.cancel();
    frame();
    EXPECT_FALSE(enabled("languages.row.kaa_Cyrl.cancel"));
}

TEST_F(Screen, AWholeModelDownloadShowsNoRowProgress) {
    host.models.status = installed("r1");
    ScriptedInstall install(host.models, {ModelTask::Sync{}});
    // The event names "kaa.bin", yet the Karakalpak row must not claim it: the task, not the file,
    // decides which row shows progress.
    install.progress(host.models, 10, 100);
    frame();
    EXPECT_EQ(probe("languages.row.kaa_Cyrl.percent"), nullptr);
    EXPECT_FALSE(enabled("languages.row.kaa_Cyrl.download"));
}

TEST_F(Screen, FreeSpaceIsMeasuredAtMostEveryFiveSeconds) {
    frame();
    const int first = host.measured;
    EXPECT_EQ(first, 1);
    harness.clock().advance(std::chrono::milliseconds(4900));
    frame();
    EXPECT_EQ(host.measured, first);
    // 4900 + 100 ms reaches the full five seconds, and that is already enough for a new
    // measurement.
    harness.clock().advance(std::chrono::milliseconds(100));
    frame();
    EXPECT_EQ(host.measured, first + 1);
    host.free.reset();
    // The last figure is kept between measurements, so the lost value shows only after another
    // interval.
    harness.clock().advance(std::chrono::seconds(5));
    frame();
    EXPECT_EQ(probe("languages.summary")->label, "Installed: 0 bytes");
}

TEST_F(Screen, TheSearchFiltersTheRows) {
    host.models.status = installed("r1");
    frame();
    screen.query = "  KARA ";
    frame();
    EXPECT_NE(probe("languages.row.kaa_Cyrl.label"), nullptr);
    EXPECT_EQ(probe("languages.row.uzn_Latn.label"), nullptr);
}

} // namespace
} // namespace app::screens::languages

namespace app::widgets::pack_panel {
namespace {

TEST(PackPanel, ImportButtonsHandBackTheChoiceOrNothing) {
    testing::UiHarness harness;
    std::optional<std::filesystem::path> chosen;
    // The scene runs for many frames while a path is returned only when a dialog is answered, so
    // the choice is stored outside and later empty results do not erase it.
    const auto scene = [&](ui::Ui& ui) {
        if (auto path = import_buttons(ui, screens::languages::english()))
            chosen = std::move(path);
    };
    harness.settle(scene);
    auto& dialogs = harness.platform().file_dialogs;
    // No answer is queued, which the fake dialog treats as the user cancelling.
    harness.click("packs.import-zip", scene); // cancelled
    EXPECT_FALSE(chosen);
    ASSERT_EQ(dialogs.shown.size(), 1u);
    ASSERT_EQ(dialogs.shown[0].filters.size(), 1u);
    EXPECT_EQ(dialogs.shown[0].filters[0].extensions, std::vector<std::string>{"zip"});
    EXPECT_EQ(dialogs.shown[0].filters[0].name, "Pack archive (.zip)");
    // Must be queued before the click, because the dialog is answered while the click's frames
    // run.
    dialogs.answers.push_back({"/media/usb/packs"});
    harness.click("packs.import-folder", scene);
    EXPECT_EQ(chosen, std::filesystem::path("/media/usb/packs"));
}

} // namespace
} // namespace app::widgets::pack_panel
