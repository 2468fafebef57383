#include "app/page_translate/translate_panel.hpp"

#include <gtest/gtest.h>

#include "app/testing/fed_job.hpp"
#include "app/ui/layout.hpp"
#include "app/ui/widgets.hpp"
#include "tests/app/support/ui_harness.hpp"
#include "tests/app/translate/fake_views.hpp"

namespace app::page_translate {
namespace {

using std::chrono::milliseconds;
using testing::FedJob;
using testing::UiHarness;
using Sender = jobs::ChannelSender<jobs::JobEvent<std::string>>;

struct Started {
    std::string what; // "text 3", "ocr 3", "translate auto>kaa: TEXT"
    std::optional<Sender> sender;
};

class FakeHost final : public PanelHost {
public:
    std::optional<std::string> engine_key() const override { return std::nullopt; }
    jobs::JobHandle<std::vector<core::translate::Language>> start_load() override {
        auto job = FedJob<std::vector<core::translate::Language>>::make();
        job.finish(std::vector<core::translate::Language>{{"eng_Latn", "English"}, {"kaa", "Karakalpak"}});
        return std::move(job.handle);
    }
    std::vector<std::string> model_languages() const override { return {"en", "kaa"}; }
    std::string label(std::string_view code) const override { return std::string(code); }
    widgets::job_view::ViewContext& view_context() override { return m_views; }
    const i18n::I18n& i18n() const override { return testing::english(); }
    std::string default_target() const override { return "kaa"; }
    widgets::language_combo::OfflineMarks offline_marks() const override { return {}; }
    jobs::JobHandle<std::string> start_page_text(const core::pdf::PdfDocument&, std::uint64_t page) override {
        return fed("text " + std::to_string(page));
    }
    jobs::JobHandle<std::string> start_recognition(const core::pdf::PdfDocument&, std::uint64_t page) override {
        return fed("ocr " + std::to_string(page));
    }
    jobs::JobHandle<std::string> start_translation(std::string text, std::string source, std::string target) override {
        return fed("translate " + source + ">" + target + ": " + text);
    }
    bool ocr_confirmed() const override { return confirmed; }
    bool ocr_step(ui::Ui& ui, std::string_view action_key) override {
        ui::label(ui, "ocr-step", action_key);
        if (!confirm_next)
            return false;
        confirm_next = false;
        confirmed = true;
        return true;
    }
    void open_ocr_screen(const std::filesystem::path& file) override { ocr_screens.push_back(file); }
    void report(const jobs::JobError& error) override { reports.push_back(error.debug()); }
    void notify_success(std::string_view key) override { notices.emplace_back(key); }

    // Answers the job started as `what`.
    void answer(const std::string& what, jobs::Outcome<std::string> outcome) {
        for (auto& job : started)
            if (job.what == what && job.sender) {
                (void)job.sender->send({jobs::JobEvent<std::string>::Done{std::move(outcome)}});
                job.sender.reset();
                return;
            }
        ADD_FAILURE() << "no job " << what;
    }
    int count(std::string_view prefix) const {
        return static_cast<int>(std::count_if(started.begin(), started.end(),
                                              [&](const Started& s) { return s.what.starts_with(prefix); }));
    }

    std::vector<Started> started;
    std::vector<std::string> reports, notices;
    std::vector<std::filesystem::path> ocr_screens;
    bool confirmed = false, confirm_next = false;

private:
    jobs::JobHandle<std::string> fed(std::string what) {
        auto job = FedJob<std::string>::make();
        started.push_back(Started{std::move(what), std::move(job.sender)});
        return std::move(job.handle);
    }
    testing::FakeViews m_views;
};

struct Fixture {
    FakeHost host;
    TranslatePanel panel;
    UiHarness harness;
    std::uint64_t page = 0;
    bool open = true;
    core::pdf::PdfDocument document{"/docs/scan.pdf", std::nullopt, 10};

    UiHarness::Scene scene() {
        return [this](ui::Ui& ui) {
            ui::begin_panel(ui, "side", ImRect(ImVec2(0, 0), ImVec2(480, 820)), {IM_COL32(255, 255, 255, 255), 0, 0, 12});
            open = panel.ui(ui, host, document, page, "/docs/scan.pdf");
            ui::end_panel();
        };
    }
    void wait(milliseconds step) {
        harness.clock().advance(step);
        harness.frame(scene());
    }
    void show(std::uint64_t shown) {
        page = shown;
        wait(milliseconds(16));
    }
};

TEST(PageTranslate, ASettledPageIsTranslatedAndFlippingPastStartsNothing) {
    Fixture f;
    f.harness.settle(f.scene());
    EXPECT_EQ(f.harness.probes().find("page-translate.title")->label, "Page 1 translation");
    f.host.answer("text 0", std::string("Hello page one"));
    f.wait(milliseconds(16));
    for (std::uint64_t p = 1; p <= 3; ++p) {
        f.show(p);
        f.host.answer("text " + std::to_string(p), "Hello page " + std::to_string(p));
        f.wait(milliseconds(400));
    }
    // Page 3's timer started with the frame that first showed its text.
    f.wait(milliseconds(584));
    EXPECT_EQ(f.host.count("translate"), 0);
    f.wait(milliseconds(16));
    ASSERT_EQ(f.host.count("translate"), 1);
    EXPECT_EQ(f.host.started.back().what, "translate auto>kaa: Hello page 3");
    f.host.answer("translate auto>kaa: Hello page 3", std::string("Salem bet 3"));
    f.wait(milliseconds(16));
    EXPECT_EQ(f.harness.probes().find("page-translate.translation")->label, "Salem bet 3");
    f.harness.click("page-translate.copy", f.scene());
    EXPECT_EQ(f.harness.platform().clipboard_text, "Salem bet 3");

    // Back and forth: the cached translation shows at once, no second job.
    f.show(1);
    f.show(3);
    EXPECT_EQ(f.harness.probes().find("page-translate.translation")->label, "Salem bet 3");
    EXPECT_EQ(f.host.count("translate"), 1);
    EXPECT_EQ(f.host.count("text 3"), 1);
}

TEST(PageTranslate, AScannedPageOffersTheOcrStepThenTranslatesTheRecognisedText) {
    Fixture f;
    f.harness.settle(f.scene());
    f.host.answer("text 0", std::string(" \n "));
    f.wait(milliseconds(16));
    EXPECT_NE(f.harness.probes().find("ocr-step"), nullptr);
    EXPECT_EQ(f.host.count("ocr"), 0);
    f.host.confirm_next = true;
    f.wait(milliseconds(16));
    ASSERT_EQ(f.host.count("ocr 0"), 1);
    f.host.answer("ocr 0", std::string("Recognised words"));
    f.wait(milliseconds(16));
    f.wait(milliseconds(600));
    EXPECT_EQ(f.host.count("translate auto>kaa: Recognised words"), 1);

    // Later pages are recognised without asking again.
    f.show(1);
    f.host.answer("text 1", std::string(""));
    f.wait(milliseconds(16));
    EXPECT_EQ(f.host.count("ocr 1"), 1);
    // Recognised and still empty: the way to the OCR screen.
    f.host.answer("ocr 1", std::string(""));
    f.wait(milliseconds(16));
    f.harness.click("page-translate.run-ocr", f.scene());
    EXPECT_EQ(f.host.ocr_screens, std::vector<std::filesystem::path>{"/docs/scan.pdf"});
}

TEST(PageTranslate, AFailedRecognitionCanBeTriedAgain) {
    Fixture f;
    f.host.confirmed = true;
    f.harness.settle(f.scene());
    f.host.answer("text 0", std::string(""));
    f.wait(milliseconds(16));
    ASSERT_EQ(f.host.count("ocr 0"), 1);
    f.host.answer("ocr 0", std::unexpected(jobs::JobError(jobs::JobError::Offline{"down"})));
    f.wait(milliseconds(16));
    ASSERT_NE(f.harness.probes().find("page-translate.error"), nullptr);
    f.harness.click("page-translate.retry", f.scene());
    f.wait(milliseconds(16));
    EXPECT_EQ(f.host.count("text 0"), 2);
    f.host.answer("text 0", std::string(""));
    f.wait(milliseconds(16));
    EXPECT_EQ(f.host.count("ocr 0"), 2);
    EXPECT_EQ(f.harness.probes().find("page-translate.run-ocr"), nullptr);
}

TEST(PageTranslate, AFailedTranslationOffersItsButtonForEveryPairOfThePage) {
    Fixture f;
    f.harness.settle(f.scene());
    f.host.answer("text 0", std::string("Hello"));
    f.wait(milliseconds(16));
    f.wait(milliseconds(600));
    ASSERT_EQ(f.host.count("translate"), 1);
    f.host.answer("translate auto>kaa: Hello", std::unexpected(jobs::JobError(jobs::JobError::Failed{"service"})));
    f.wait(milliseconds(16));
    EXPECT_EQ(f.host.reports.size(), 1u);
    f.wait(milliseconds(900));
    EXPECT_EQ(f.host.count("translate"), 1);
    EXPECT_NE(f.harness.probes().find("page-translate.translate"), nullptr);
    // Another pair of the same page: no endless spinner, the button again.
    f.panel.target = "eng_Latn";
    f.wait(milliseconds(900));
    EXPECT_EQ(f.host.count("translate"), 1);
    ASSERT_NE(f.harness.probes().find("page-translate.translate"), nullptr);
    f.harness.click("page-translate.translate", f.scene());
    EXPECT_EQ(f.host.count("translate auto>eng_Latn: Hello"), 1);

    f.panel.forget_document();
    EXPECT_EQ(f.panel.target, "eng_Latn");
    EXPECT_FALSE(f.panel.translating());
}

} // namespace
} // namespace app::page_translate
