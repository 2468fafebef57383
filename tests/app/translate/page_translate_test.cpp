/*
 * Drives the page translation panel frame by frame with a host whose jobs wait for the test. A
 * page's text is read first, recognised if it turns out blank, and translated once it has been in
 * view for 600 ms. The test answers a job by its name and the panel takes the answer in when it
 * next draws, so an answer is followed by a wait(). Results are read from the probes and from the
 * host's record of started jobs.
 */
#include "app/page_translate/translate_panel.hpp"

#include <gtest/gtest.h>

#include "app/testing/fed_job.hpp"
#include "app/ui/layout.hpp"
#include "app/ui/widgets.hpp"
#include "tests/app/support/ui_harness.hpp"
#include "tests/app/translate/page_host.hpp"

namespace app::page_translate {
namespace {

using std::chrono::milliseconds;
using testing::FedJob;
using testing::UiHarness;
using FakeHost = testing::FakePageHost;
struct Fixture {
    FakeHost host;
    TranslatePanel panel;
    UiHarness harness;
    // Counted from zero: page 0 has the title "Page 1 translation".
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
    // The clock moves before the frame is drawn, so text answered before a wait(400) is first seen
    // at the end of those 400 ms.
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
    // Each page is left 16 ms after its text was first seen, far short of the 600 ms that start a
    // translation.
    for (std::uint64_t p = 1; p <= 3; ++p) {
        f.show(p);
        f.host.answer("text " + std::to_string(p), "Hello page " + std::to_string(p));
        f.wait(milliseconds(400));
    }
    // Page 3's timer started with the frame that first showed its text.
    f.wait(milliseconds(584));
    EXPECT_EQ(f.host.count("translate"), 0);
    // 584 + 16 = 600 ms since page 3's text was first seen, so this frame starts the job.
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
    // The page text is cached as well and is not read a second time.
    EXPECT_EQ(f.host.count("text 3"), 1);
}

TEST(PageTranslate, AScannedPageOffersTheOcrStepThenTranslatesTheRecognisedText) {
    Fixture f;
    f.harness.settle(f.scene());
    // White space alone counts as a page without text.
    f.host.answer("text 0", std::string(" \n "));
    f.wait(milliseconds(16));
    EXPECT_NE(f.harness.probes().find("ocr-step"), nullptr);
    EXPECT_EQ(f.host.count("ocr"), 0);
    // The next frame's ocr_step() returns true, and recognition starts in that same frame.
    f.host.confirm_next = true;
    f.wait(milliseconds(16));
    ASSERT_EQ(f.host.count("ocr 0"), 1);
    f.host.answer("ocr 0", std::string("Recognised words"));
    f.wait(milliseconds(16));
    // Recognised text waits out the same 600 ms as text read from the page.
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
    // Already confirmed, so recognition starts without the OCR step.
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
    // A retry starts over with the page text and reaches recognition only when that is blank
    // again.
    EXPECT_EQ(f.host.count("text 0"), 2);
    f.host.answer("text 0", std::string(""));
    f.wait(milliseconds(16));
    EXPECT_EQ(f.host.count("ocr 0"), 2);
    // The failed attempt does not count as "recognised and empty", so the way to the OCR screen is
    // not offered while the second one runs.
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
    // Well past 600 ms: a failed translation is not started again by itself.
    f.wait(milliseconds(900));
    EXPECT_EQ(f.host.count("translate"), 1);
    EXPECT_NE(f.harness.probes().find("page-translate.translate"), nullptr);
    // Another pair of the same page: no endless spinner, the button again.
    f.panel.target = "eng_Latn";
    f.wait(milliseconds(900));
    EXPECT_EQ(f.host.count("translate"), 1);
    ASSERT_NE(f.harness.probes().find("page-translate.translate"), nullptr);
    // The click starts the job at once, with no 600 ms wait.
    f.harness.click("page-translate.translate", f.scene());
    EXPECT_EQ(f.host.count("translate auto>eng_Latn: Hello"), 1);

    // The eng_Latn job is still unanswered here. Forgetting the document gives it up but keeps the
    // chosen target language.
    f.panel.forget_document();
    EXPECT_EQ(f.panel.target, "eng_Latn");
    EXPECT_FALSE(f.panel.translating());
}

} // namespace
} // namespace app::page_translate
