#include "app/screens/languages/offline_model_card.hpp"

#include <gtest/gtest.h>

#include "app/jobs/job_channel.hpp"
#include "app/ui/basic_widgets.hpp"
#include "app/ui/layout.hpp"
#include "app/ui/theme.hpp"
#include "tests/app/support/ui_harness.hpp"

namespace app::widgets::offline_model {
namespace {

using offline_models::ModelTask;

const i18n::I18n& english() {
    static const i18n::I18n en("en");
    return en;
}

// Builds a manifest with a 1000-byte core and a 300-byte kaa_Cyrl pack. The min_app_version key is
// left out when min_app is empty, so a release without a version need has no key at all. The parse
// result is dereferenced directly, so the text has to stay acceptable to the parser, including the
// 64-character checksums.
core::offline::RemoteManifest release(const std::string& core_id, const std::string& min_app = {}) {
    const std::string text = R"({)" + (min_app.empty() ? std::string() : R"("min_app_version":")" + min_app + R"(",)") +
                             R"("core_id":")" + core_id + R"(","files":[)"
                             R"({"path":"core.bin","kind":"core","size":1000,"sha256":")" + std::string(64, 'a') + R"("},)"
                             R"({"path":"kaa.bin","kind":"pack","size":300,"sha256":")" + std::string(64, 'c') +
                             R"(","lang":"kaa_Cyrl"}]})";
    return *core::offline::RemoteManifest::parse(text);
}

// Hands the card its data straight from public fields. A test changes models or size between
// frames and the card reads the new values on the next draw.
class Host final : public CardHost {
public:
    const i18n::I18n& i18n() const override { return english(); }
    const offline_models::OfflineModels& offline_models() const override { return models; }
    std::optional<std::uint64_t> download_size() const override { return size; }
    std::string error_text(const jobs::JobError& error) const override { return "failed: " + error.debug(); }

    // The running version the card compares with: a release asking for 0.3.0 is too new for
    // 0.2.14.
    offline_models::OfflineModels models{"0.2.14"};
    std::optional<std::uint64_t> size;
};

class Card : public ::testing::Test {
protected:
    void frame() { harness.settle([&](ui::Ui& ui) { scene(ui); }); }
    // The card returns at most one action per draw. Actions are appended across frames, so the
    // size checks in the tests also catch an action nobody asked for.
    void scene(ui::Ui& ui) {
        ui::begin_panel(ui, "central", ImRect(ImVec2(0, 0), ImVec2(1240, 820)), {IM_COL32(255, 255, 255, 255), 0, 0, 0});
        if (auto a = panel(ui, host))
            actions.push_back(std::move(*a));
        ui::end_panel();
    }
    void click(std::string_view id) { harness.click(id, [&](ui::Ui& ui) { scene(ui); }); }
    std::string text(std::string_view id) const {
        const auto* p = harness.probes().find(id);
        return p ? p->label : "<none>";
    }
    bool has(std::string_view id) const { return harness.probes().find(id) != nullptr; }
    // An install job that runs until the test ends.
    void installing(ModelTask task) {
        // The sending end moves into the fixture, so it outlives this function and a test can
        // still feed progress to the job.
        auto [tx, rx] = jobs::make_channel<jobs::JobEvent<std::optional<core::offline::RemoteManifest>>>();
        sender.emplace(std::move(tx));
        host.models.install_job.emplace(offline_models::InstallJob{{std::move(rx), core::CancelToken()}, std::move(task)});
    }

    testing::UiHarness harness;
    Host host;
    std::vector<ModelAction> actions;
    std::optional<jobs::ChannelSender<jobs::JobEvent<std::optional<core::offline::RemoteManifest>>>> sender;
};

// Each row of the card's state table.
TEST_F(Card, EveryStateOfTheTable) {
    struct Row {
        const char* situation;
        bool installed;
        std::optional<std::string> remote; // core_id
        std::string min_app;
        std::string status, hint, button;
        bool languages;
    };
    // Installed size is the core plus the installed pack: 1000 + 200 = 1200 bytes, and 1200 / 1024
    // gives 1.2 KB. The 300-byte kaa_Cyrl pack is not installed and does not count.
    const Row rows[] = {
        {"nothing known", false, std::nullopt, "", "The offline model is not installed.", "<none>", "Download", false},
        {"release known", false, "r1", "", "The offline model is not installed.", "<none>", "Download (1.3 KB)", false},
        {"needs the app", false, "r1", "0.3.0", "The offline model is not installed.",
         "A newer offline model needs Ravilo Rovidiz 0.3.0 or newer.", "Update the app", false},
        {"current", true, "r1", "", "Installed · 1.2 KB", "You have the latest offline model.", "<none>", true},
        {"none known", true, std::nullopt, "", "Installed · 1.2 KB", "<none>", "<none>", true},
        {"newer", true, "r2", "", "Installed · 1.2 KB", "A newer offline model is available.", "Update (1.3 KB)", true},
        {"newer needs the app", true, "r2", "0.3.0", "Installed · 1.2 KB",
         "A newer offline model needs Ravilo Rovidiz 0.3.0 or newer.", "Update the app", true},
    };
    for (const Row& row : rows) {
        // The host is shared by all rows. Without the reset, "none known" would still see release
        // r1 from the row before it.
        host.models.status.reset();
        host.models.remote.reset();
        if (row.installed)
            host.models.status = core::offline::ModelStatus{"r1", {{"uzn_Latn", 200}}, {{"kaa_Cyrl", 300}}, {}, 1000};
        if (row.remote)
            host.models.remote = release(*row.remote, row.min_app);
        // 1328 / 1024 is 1.297, shown as 1.3 KB. With no size the button is a plain "Download",
        // and rows that need a newer application get none.
        host.size = row.remote && row.min_app.empty() ? std::optional<std::uint64_t>(1328) : std::nullopt;
        frame();
        EXPECT_EQ(text("offline-model.status"), row.status) << row.situation;
        EXPECT_EQ(text("offline-model.hint"), row.hint) << row.situation;
        const std::string button = has("offline-model.update-app") ? text("offline-model.update-app")
                                                                  : text("offline-model.download");
        EXPECT_EQ(button, row.button) << row.situation;
        // The check button fills the place of a missing main button, and only with a model
        // installed: the rows "current" and "none known".
        EXPECT_EQ(has("offline-model.check"), row.installed && row.button == "<none>") << row.situation;
        EXPECT_EQ(has("offline-model.languages"), row.languages) << row.situation;
        EXPECT_EQ(has("offline-model.add-language"), row.languages) << row.situation;
    }
}

TEST_F(Card, TheAddLanguageBoxIsOutlined) {
    host.models.status = core::offline::ModelStatus{"r1", {{"uzn_Latn", 200}}, {{"kaa_Cyrl", 300}}, {}, 1000};
    frame();
    const auto* box = harness.probes().find("offline-model.add-language");
    ASSERT_NE(box, nullptr);
    // Looks for the theme's border colour inside the rectangle the box reported, so the test
    // follows a change of theme or layout.
    EXPECT_TRUE(testing::drawn_in(harness.draw_data(), box->rect,
                                  widgets::packed(theme::visuals(false).control_border.colour)));
}

TEST_F(Card, ButtonsGiveTheirActions) {
    frame();
    click("offline-model.download");
    // The needed 0.3.0 is above the host's 0.2.14, so the next frame has the update-app button in
    // place of the download one.
    host.models.remote = release("r1", "0.3.0");
    frame();
    click("offline-model.update-app");
    ASSERT_EQ(actions.size(), 2u);
    EXPECT_TRUE(std::holds_alternative<ModelAction::Download>(actions[0].value));
    EXPECT_TRUE(std::holds_alternative<ModelAction::UpdateApp>(actions[1].value));
}

TEST_F(Card, AFailedCheckShowsItsTextAndTryAgain) {
    host.models.status = core::offline::ModelStatus{"r1", {}, {}, {}, 1000};
    host.models.check_error = jobs::JobError(jobs::JobError::Unavailable{"offline"});
    frame();
    // Only the prefix added by Host::error_text is compared. rfind with position 0 returns 0
    // exactly when the text starts with it.
    EXPECT_EQ(text("offline-model.check-error").rfind("failed: ", 0), 0u);
    EXPECT_FALSE(has("offline-model.languages")); // no installed pack: no title
    EXPECT_FALSE(has("offline-model.add-language")); // nothing left to add
    // Try again gives the same Check action as the ordinary check button, so a caller needs no
    // separate case for it.
    click("offline-model.retry");
    ASSERT_EQ(actions.size(), 1u);
    EXPECT_TRUE(std::holds_alternative<ModelAction::Check>(actions[0].value));
}

TEST_F(Card, AnInstallShowsOnlyItsProgress) {
    // The same status shows the language list when no job runs, so its absence below is due to the
    // install.
    host.models.status = core::offline::ModelStatus{"r1", {{"uzn_Latn", 200}}, {{"kaa_Cyrl", 300}}, {}, 1000};
    installing({ModelTask::Sync{}});
    frame();
    EXPECT_EQ(text("offline-model.progress"), "Preparing the download…");
    EXPECT_FALSE(has("offline-model.languages"));
    EXPECT_FALSE(has("offline-model.check"));
    (void)sender->send({core::Progress{"core.bin", 50ull << 20, 200ull << 20, core::ProgressKind::Download}});
    // A sent event stays in the channel until the handle is polled; drawing a frame does not fetch
    // it. 50 << 20 bytes then reads as 50.0 MB.
    host.models.install_job->handle.poll();
    frame();
    EXPECT_EQ(text("offline-model.progress"), "50.0 MB of 200.0 MB");
    click("offline-model.cancel");
    ASSERT_EQ(actions.size(), 1u);
    EXPECT_TRUE(std::holds_alternative<ModelAction::Cancel>(actions[0].value));
    // The click only recorded an action, so the test plays the caller and cancels. The job has not
    // ended, which holds the card in its cancelling state.
    host.models.cancel();
    frame();
    EXPECT_EQ(text("offline-model.progress"), "Cancelling…");
    // The button stays in place but disabled, so a second cancel cannot be clicked.
    EXPECT_FALSE(harness.probes().find("offline-model.cancel")->enabled);
}

TEST_F(Card, PackLabelsNameTheCatalogLanguage) {
    // The name comes from the language catalog and the size from the pack: 2048 / 1024 = 2.0 KB.
    EXPECT_EQ(pack_label(english(), {"kaa_Cyrl", 2048}), "Karakalpak · 2.0 KB");
}

} // namespace
} // namespace app::widgets::offline_model
