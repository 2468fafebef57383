// Test-only: what the page translation panel needs, with every job fed by
// the test, recorded as it starts.
#pragma once

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/page_translate/translate_panel.hpp"
#include "app/testing/fed_job.hpp"
#include "app/ui/widgets.hpp"
#include "tests/app/translate/fake_views.hpp"

namespace app::testing {

using Sender = jobs::ChannelSender<jobs::JobEvent<std::string>>;

// One page job; `what` is the name under which answer() and count() find it.
struct Started {
    std::string what; // "text 3", "ocr 3", "translate auto>kaa: TEXT"
    // Empty once the job is answered, which lets a later job of the same name be found.
    std::optional<Sender> sender;
};

// Stands in for the application around the panel. The language list is there at once, while text,
// recognition and translation jobs stay open until the test calls answer(). What the panel asks
// for is recorded in the public fields.
class FakePageHost final : public page_translate::PanelHost {
public:
    std::optional<std::string> engine_key() const override { return std::nullopt; }
    jobs::JobHandle<std::vector<core::translate::Language>> start_load() override {
        auto job = FedJob<std::vector<core::translate::Language>>::make();
        // Finished before the handle is handed over, so tests need not feed the language list, and
        // it does not appear in `started`.
        job.finish(std::vector<core::translate::Language>{{"eng_Latn", "English"}, {"kaa", "Karakalpak"}});
        return std::move(job.handle);
    }
    std::vector<std::string> model_languages() const override { return {"en", "kaa"}; }
    std::string label(std::string_view code) const override { return std::string(code); }
    widgets::job_view::ViewContext& view_context() override { return m_views; }
    const i18n::I18n& i18n() const override { return testing::english(); }
    // The reason why the recorded translations read "auto>kaa" until a test changes the target.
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
    // Draws a label, so a probe shows whether the panel is asking. With confirm_next set it
    // returns true for one call, and `confirmed` stays true for the later pages.
    bool ocr_step(ui::Ui& ui, widgets::ocr_options::LanguageStep&, std::string_view action_key) override {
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
        // Takes the first unanswered job of that name. After a retry there are two "text 0"
        // entries; the first has lost its sender, so the second gets the answer.
        for (auto& job : started)
            if (job.what == what && job.sender) {
                (void)job.sender->send({jobs::JobEvent<std::string>::Done{std::move(outcome)}});
                job.sender.reset();
                return;
            }
        // Marks the test as failed but lets it run on.
        ADD_FAILURE() << "no job " << what;
    }
    // Counts answered jobs too, by prefix: "translate" covers every language pair, and "text 3"
    // would also count "text 30".
    int count(std::string_view prefix) const {
        return static_cast<int>(std::count_if(started.begin(), started.end(),
                                              [&](const Started& s) { return s.what.starts_with(prefix); }));
    }

    std::vector<Started> started;
    std::vector<std::string> reports, notices;
    std::vector<std::filesystem::path> ocr_screens;
    bool confirmed = false, confirm_next = false;

private:
    // Appends in starting order, so started.back() is the latest job.
    jobs::JobHandle<std::string> fed(std::string what) {
        auto job = FedJob<std::string>::make();
        started.push_back(Started{std::move(what), std::move(job.sender)});
        return std::move(job.handle);
    }
    testing::FakeViews m_views;
};

} // namespace app::testing
