/*
 * Checks how job errors become something the user sees and a line in the log. Text and log kind
 * come from plain functions, while Notices::report decides between a toast, a dialog and the offer
 * to download the model. Its state lives outside it, in flags and dialogs that the caller owns, so
 * a short-lived Notices can be made for every report. The tests build that state in a Scene,
 * report errors through it and then look at the toasts, the dialogs and the log.
 */
#include "app/context/notices.hpp"

#include <gtest/gtest.h>

#include "app/ui/ui.hpp"
#include "tests/support/files.hpp"
#include "tests/support/temp_dir.hpp"

namespace {

using app::context::Notices;
using app::context::ToastKind;
using app::context::ToolDialog;
using app::jobs::JobError;
using core::FairLimit;
using core::ModelGap;

// Built once and kept for the whole run, so the reference stays valid for every Notices made from
// it.
const app::i18n::I18n& english() {
    static const app::i18n::I18n i18n("en");
    return i18n;
}

struct ErrorTextCase {
    JobError error;
    std::string text;
};

TEST(ErrorText, EveryKindHasItsText) {
    // The rows show which details reach the user. Failed puts its detail into the sentence and
    // Rejected shows it alone, while Offline and Unavailable drop theirs. A known language code
    // becomes a name, so rus_Cyrl reads "Russian"; an unknown one such as xx_Zzzz is shown
    // unchanged.
    const std::vector<ErrorTextCase> cases = {
        {JobError::Cancelled{}, "The task was cancelled."},
        {JobError::Offline{"connection refused"}, "No internet connection. Check your connection and try again."},
        {JobError::Failed{"bad page"}, "Something went wrong: bad page"},
        {JobError::Unavailable{"panicked at index"}, "The task stopped unexpectedly. Try again."},
        {JobError::Rejected{"Quota used up"}, "Quota used up"},
        {JobError::Model{ModelGap{ModelGap::Core{}}}, "The offline translation model is not installed yet."},
        {JobError::Model{ModelGap{ModelGap::Language{"rus_Cyrl"}}},
         "The Russian language pack is not installed. Connect to the internet to download it."},
        {JobError::Model{ModelGap{ModelGap::Unavailable{"core.bin", 503}}},
         "The model file is not available on the server (error 503). Try again later."},
        {JobError::Model{ModelGap{ModelGap::AppOutdated{"0.3.0"}}},
         "A newer offline model needs Ravilo Rovidiz 0.3.0 or newer."},
        {JobError::FairUse{FairLimit::Minute}, "Too many requests in a minute. Wait a moment and try again."},
        {JobError::FairUse{FairLimit::Day}, "You have reached today's limit. Try again tomorrow."},
        {JobError::NeedsInternet{"rus_Cyrl"}, "Russian is not available offline — an internet connection is needed."},
        {JobError::NeedsInternet{"xx_Zzzz"}, "xx_Zzzz is not available offline — an internet connection is needed."},
        {JobError::DiskFull{}, "The disk is full. Free some space and try again."},
        {JobError::Integrity{}, "A downloaded file is damaged. Try downloading it again."},
        {JobError::ToolMissing{"LibreOffice"}, "This action needs LibreOffice."},
    };
    for (const ErrorTextCase& c : cases)
        EXPECT_EQ(app::context::error_text(english(), c.error), c.text) << c.error.debug();
    // The same sentence has to come out whether it is asked for directly or through an error.
    EXPECT_EQ(app::context::needs_internet_text(english(), "uzn_Latn"),
              app::context::error_text(english(), JobError::NeedsInternet{"uzn_Latn"}));
}

// A cancelled job has no kind, which is why it leaves no line in the log. Each other kind is a
// fixed word without the error's own text.
TEST(ErrorText, LogKindOfEveryVariant) {
    const std::vector<std::pair<JobError, std::optional<std::string_view>>> cases = {
        {JobError::Cancelled{}, std::nullopt},          {JobError::Offline{""}, "offline"},
        {JobError::Failed{""}, "failed"},               {JobError::Unavailable{""}, "unavailable"},
        {JobError::Rejected{""}, "rejected"},           {JobError::Model{ModelGap{ModelGap::Core{}}}, "model"},
        {JobError::FairUse{FairLimit::Day}, "fair_use"}, {JobError::NeedsInternet{"ru"}, "needs_internet"},
        {JobError::DiskFull{}, "disk_full"},            {JobError::Integrity{}, "integrity"},
        {JobError::ToolMissing{"x"}, "tool_missing"},
    };
    for (const auto& [error, kind] : cases)
        EXPECT_EQ(app::context::log_kind(error), kind) << error.debug();
}

// Time stands still at the clock's epoch, so no toast grows older during a test.
class FixedClock final : public app::ui::Clock {
public:
    std::chrono::steady_clock::time_point now() const override { return {}; }
};

// The context's parts that reporting touches, over a real event log.
struct Scene {
    test_support::TempDir dir;
    FixedClock clock;
    app::context::Toasts toasts{clock};
    core::applog::AppLog log{dir / "app.log", 1 << 20};
    std::optional<FairLimit> fair_use_dialog;
    std::optional<ToolDialog> tool_dialog;
    bool auto_check_used = false;
    bool model_dialog = false;
    // How often the update check was requested through the callback given to Notices.
    int checks = 0;

    // The result works on this scene's own fields, so it must not outlive the scene. Two calls
    // give two objects over the same state, which is how the tests show that the offer is
    // remembered between reports.
    Notices notices(bool key_present) {
        return Notices{english(), toasts, log, fair_use_dialog, tool_dialog,
                       {key_present, &auto_check_used, &model_dialog, [this] { ++checks; }}};
    }
    // The log's lines without their time stamps.
    std::vector<std::string> log_lines() const {
        std::vector<std::string> lines;
        // A scene in which nothing was logged may have no file at all; that counts as no lines.
        if (!std::filesystem::exists(log.path()))
            return lines;
        std::istringstream in(test_support::read_file(log.path()));
        // Cuts through the first space, which ends the time stamp: "TIME ERROR job failed: model"
        // becomes "ERROR job failed: model". A line without a space is kept whole, because npos +
        // 1 is 0.
        for (std::string line; std::getline(in, line);)
            lines.push_back(line.substr(line.find(' ') + 1));
        return lines;
    }
};

// Cancelling is the user's own choice, so it is told as information and not as an error.
TEST(Report, CancelIsAnUnloggedInfoToast) {
    Scene scene;
    scene.notices(false).report(JobError::Cancelled{});
    ASSERT_EQ(scene.toasts.list().size(), 1u);
    EXPECT_EQ(scene.toasts.list()[0].kind, ToastKind::Info);
    EXPECT_EQ(scene.toasts.list()[0].text, "The task was cancelled.");
    EXPECT_TRUE(scene.log_lines().empty());
}

// A dialog replaces the toast but not the log line, so these errors are still recorded by their
// kind.
TEST(Report, DialogsInsteadOfToasts) {
    struct Case {
        JobError error;
        std::optional<FairLimit> fair;
        std::optional<ToolDialog> tool;
        std::string logged;
    };
    const std::vector<Case> cases = {
        {JobError::FairUse{FairLimit::Minute}, FairLimit::Minute, std::nullopt, "ERROR job failed: fair_use"},
        {JobError::FairUse{FairLimit::Day}, FairLimit::Day, std::nullopt, "ERROR job failed: fair_use"},
        {JobError::ToolMissing{"LibreOffice"}, std::nullopt, ToolDialog::LibreOffice, "ERROR job failed: tool_missing"},
        {JobError::ToolMissing{"DjVuLibre"}, std::nullopt, ToolDialog::DjVuLibre, "ERROR job failed: tool_missing"},
    };
    for (const Case& c : cases) {
        // A new scene for each row, so that a dialog opened by one error can't pass for the next
        // one's.
        Scene scene;
        scene.notices(true).report(c.error);
        EXPECT_EQ(scene.fair_use_dialog, c.fair) << c.error.debug();
        EXPECT_EQ(scene.tool_dialog, c.tool) << c.error.debug();
        EXPECT_TRUE(scene.toasts.list().empty()) << c.error.debug();
        EXPECT_EQ(scene.log_lines(), std::vector<std::string>{c.logged});
    }
}

TEST(Report, OtherToolNamesAndPlainFailuresAreErrorToasts) {
    // Tool names are matched exactly: "LibreOffice" opens a dialog, "libreoffice" falls back to a
    // toast. A missing language pack gets a toast too, even with a key; the model dialog is not
    // opened for it.
    const std::vector<std::pair<JobError, std::string>> cases = {
        {JobError::ToolMissing{"libreoffice"}, "This action needs libreoffice."},
        {JobError::Rejected{"Не найдено"}, "Не найдено"},
        {JobError::Offline{"timed out"}, "No internet connection. Check your connection and try again."},
        {JobError::Model{ModelGap{ModelGap::Language{"eng_Latn"}}},
         "The English language pack is not installed. Connect to the internet to download it."},
    };
    for (const auto& [error, text] : cases) {
        Scene scene;
        scene.notices(true).report(error);
        ASSERT_EQ(scene.toasts.list().size(), 1u) << error.debug();
        EXPECT_EQ(scene.toasts.list()[0].kind, ToastKind::Error);
        EXPECT_EQ(scene.toasts.list()[0].text, text);
        EXPECT_FALSE(scene.tool_dialog);
        EXPECT_FALSE(scene.model_dialog);
        EXPECT_EQ(scene.log_lines().size(), 1u);
    }
}

// The first report of the missing core model opens the dialog and requests one check instead of
// showing a toast. The flag it sets lasts, so the same error later is an ordinary toast.
TEST(Report, FirstMissingModelWithAKeyOffersTheModelOnce) {
    Scene scene;
    const JobError missing = JobError::Model{ModelGap{ModelGap::Core{}}};
    scene.notices(true).report(missing);
    EXPECT_TRUE(scene.toasts.list().empty());
    EXPECT_TRUE(scene.model_dialog);
    EXPECT_TRUE(scene.auto_check_used);
    EXPECT_EQ(scene.checks, 1);

    // Closes the dialog as the user would. The flag stays set, and it alone must stop the dialog
    // from opening again.
    scene.model_dialog = false;
    scene.notices(true).report(missing);
    ASSERT_EQ(scene.toasts.list().size(), 1u);
    EXPECT_EQ(scene.toasts.list()[0].text, "The offline translation model is not installed yet.");
    EXPECT_FALSE(scene.model_dialog);
    EXPECT_EQ(scene.checks, 1);
    // Both reports are logged, including the one that showed no toast.
    EXPECT_EQ(scene.log_lines(), (std::vector<std::string>{"ERROR job failed: model", "ERROR job failed: model"}));
}

TEST(Report, WithoutAKeyEveryMissingModelIsAToast) {
    Scene scene;
    for (int i = 0; i < 2; ++i)
        scene.notices(false).report(JobError::Model{ModelGap{ModelGap::Core{}}});
    EXPECT_EQ(scene.toasts.list().size(), 2u);
    EXPECT_FALSE(scene.model_dialog);
    // Without a key the offer is not used up, so the flag must stay clear.
    EXPECT_FALSE(scene.auto_check_used);
    EXPECT_EQ(scene.checks, 0);
}

// The two calls treat their text differently: fail() shows the given words after "Error: ", while
// notify() takes a message key and looks up its text, here "Done!" for job.done.
TEST(Report, FailAndNotify) {
    Scene scene;
    Notices notices = scene.notices(false);
    notices.fail("settings.toml is read-only");
    notices.notify(ToastKind::Success, "job.done");
    ASSERT_EQ(scene.toasts.list().size(), 2u);
    EXPECT_EQ(scene.toasts.list()[0].kind, ToastKind::Error);
    EXPECT_EQ(scene.toasts.list()[0].text, "Error: settings.toml is read-only");
    EXPECT_EQ(scene.toasts.list()[1].kind, ToastKind::Success);
    EXPECT_EQ(scene.toasts.list()[1].text, "Done!");
}

// The time since the last input must be strictly longer than the limit: exactly 30 seconds is
// still allowed, one nanosecond more is suspected, and no time at all is not.
TEST(Report, AutomationNeedsMoreThanTheLimit) {
    const std::chrono::steady_clock::time_point start{};
    const auto limit = std::chrono::seconds(30);
    EXPECT_FALSE(app::context::automation_suspected(start, start + limit, limit));
    EXPECT_TRUE(app::context::automation_suspected(start, start + limit + std::chrono::nanoseconds(1), limit));
    EXPECT_FALSE(app::context::automation_suspected(start, start, limit));
}

} // namespace
