/*
 * Checks how declined updates are remembered. An UpdateReport holds what a check found, dismiss()
 * copies its offers into an UpdateLedger, and pending() later filters a new report against that
 * ledger. The ledger travels through to_text, save, parse and load as a small TOML file, where
 * parse reports a bad file as an error and load falls back to the defaults. The last test forks
 * real writer processes and kills them to show that a save replaces the file as a whole.
 */
#include "core/updates/updates.hpp"

#include <csignal>
#include <random>
#include <thread>

#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "tests/support/files.hpp"
#include "tests/support/temp_dir.hpp"

namespace {

namespace fs = std::filesystem;
using core::downloads::UpdateStatus;
using core::tessdata::UpdateCheck;
using core::updates::UpdateLedger;
using core::updates::UpdateReport;

// The fixed "best" is the first half of the ledger's key, so model("uzb", ...) is recorded as
// "best:uzb". Digest and ETag go into the remote side of the check, and either may be absent.
UpdateCheck model(std::string code, UpdateStatus status, std::optional<std::string> sha,
                  std::optional<std::string> etag = std::nullopt) {
    UpdateCheck check{std::move(code), "best", "", 10, {}, status};
    check.remote.sha256 = std::move(sha);
    check.remote.etag = std::move(etag);
    return check;
}

UpdateLedger ledger_of(std::optional<std::uint64_t> last, std::optional<std::string> app,
                       std::map<std::string, std::string> models) {
    return UpdateLedger{last, std::move(app), std::move(models)};
}

TEST(UpdateLedger, ReadsItsThreeKeysOrNothingAtAll) {
    struct Case {
        std::string text;
        std::optional<UpdateLedger> read; // none: the file is unreadable
    };
    // Absent keys keep their defaults and unknown keys are skipped, but one known key of the wrong
    // type, a negative or fractional time, or broken TOML refuses the whole text.
    const std::vector<Case> cases = {
        {"", UpdateLedger{}},
        {"other = 1\nlast_check = 5\n", ledger_of(5, {}, {})},
        {"last_check = 1700000000\ndismissed_app = \"0.3.0\"\n[dismissed_models]\n\"best:uzb\" = \"ab\"\n",
         ledger_of(1700000000, "0.3.0", {{"best:uzb", "ab"}})},
        {"last_check = \"yesterday\"\n", std::nullopt},
        {"last_check = -1\n", std::nullopt},
        {"last_check = 1.5\n", std::nullopt},
        {"dismissed_app = 3\n", std::nullopt},
        {"dismissed_models = [\"best:uzb\"]\n", std::nullopt},
        {"[dismissed_models]\n\"best:uzb\" = 7\n", std::nullopt},
        {"last_check = 1\nlast_check = 2\n", std::nullopt},
        {"not = [toml", std::nullopt},
    };
    for (const Case& c : cases) {
        const core::Result<UpdateLedger> read = UpdateLedger::parse(c.text);
        // A failed parse becomes an empty optional, so good and bad texts go through the same
        // comparison.
        EXPECT_EQ(read ? std::optional(*read) : std::nullopt, c.read) << c.text;
    }
}

TEST(UpdateLedger, WritesWhatReadsBackAndLoadsTheDefaultForABadFile) {
    // The quotes inside the version and the ETag make the round trip depend on escaping in the
    // writer as well as on parsing.
    const UpdateLedger ledger = ledger_of(1234, "0.3.0 \"beta\"", {{"best:uzb", "ab"}, {"fast:rus", "\"e1\""}});
    EXPECT_EQ(UpdateLedger::parse(ledger.to_text()), ledger);
    // A default ledger writes no text at all, which the first parse case above reads back as a
    // default ledger.
    EXPECT_EQ(ledger_of({}, {}, {}).to_text(), "");
    EXPECT_EQ(ledger_of(1, {}, {}).to_text(), "last_check = 1\n") << "an empty map is left out";

    test_support::TempDir dir;
    EXPECT_EQ(UpdateLedger::load(dir / "missing.toml"), UpdateLedger{});
    // The dismissed_app here is valid, so a loader that kept the good keys would return something
    // other than the default.
    test_support::write_file(dir / "updates.toml", "last_check = \"yesterday\"\ndismissed_app = \"0.3.0\"\n");
    EXPECT_EQ(UpdateLedger::load(dir / "updates.toml"), UpdateLedger{}) << "one wrong value drops the whole file";
    // Saving over the unreadable file must work, or one bad file would block the ledger for good.
    ASSERT_TRUE(ledger.save(dir / "updates.toml"));
    EXPECT_EQ(UpdateLedger::load(dir / "updates.toml"), ledger);
}

TEST(UpdateReport, OffersOnlyTheModelsThatDiffer) {
    UpdateReport report;
    // One model for each status used here. Available alone counts as an offer; Unknown must not,
    // since nothing is known to differ.
    report.models = {model("uzb", UpdateStatus::UpToDate, "a"), model("rus", UpdateStatus::Unknown, {}),
                     model("eng", UpdateStatus::Available, "b")};
    report.reachable = true;
    EXPECT_TRUE(report.has_updates());
    const UpdateReport outstanding = report.outstanding();
    ASSERT_EQ(outstanding.models.size(), 1U);
    EXPECT_EQ(outstanding.models[0].code, "eng");
    EXPECT_TRUE(outstanding.reachable);
    // Drops "eng", the last entry and the one available model, so the remaining two must yield no
    // updates.
    report.models.pop_back();
    EXPECT_FALSE(report.has_updates());
    // An app release is enough by itself, with no model on offer.
    report.app = core::release::AppRelease{"0.3.0", "https://e/setup.exe", 5};
    EXPECT_TRUE(report.has_updates());
}

TEST(UpdateLedger, ADeclinedOfferStaysAwayUntilItChanges) {
    UpdateReport declined;
    declined.app = core::release::AppRelease{"0.3.0", "https://e/setup.exe", 5};
    // The four ways a check can meet dismiss(): digest and ETag, ETag alone, neither, and not on
    // offer.
    declined.models = {model("uzb", UpdateStatus::Available, "aa", "\"e1\""),
                       model("rus", UpdateStatus::Available, {}, "\"e2\""), model("eng", UpdateStatus::Available, {}),
                       model("kaa", UpdateStatus::UpToDate, "cc")};
    UpdateLedger ledger;
    ledger.dismiss(declined);
    EXPECT_EQ(ledger.dismissed_app, "0.3.0");
    // The digest over the ETag; a check without either, or one not offered, is not recorded.
    EXPECT_EQ(ledger.dismissed_models,
              (std::map<std::string, std::string>{{"best:uzb", "aa"}, {"best:rus", "\"e2\""}}));

    struct Case {
        const char* what;
        UpdateReport later;
        bool app_offered;
        std::vector<std::string> models_offered;
    };
    const auto report = [](std::string version, std::vector<UpdateCheck> models) {
        UpdateReport r;
        r.app = core::release::AppRelease{std::move(version), "https://e/setup.exe", 5};
        r.models = std::move(models);
        return r;
    };
    // The ledger compares stored text for equality. "eng" left no record and so comes back even in
    // the same report, "v0.3.0" is not the stored "0.3.0" and is offered again, and "uzb" returns
    // with digest "bb" although its ETag is unchanged, because the digest was what got recorded.
    const std::vector<Case> cases = {
        {"the same offers", declined, false, {"eng"}},
        {"a newer release", report("0.3.1", {}), true, {}},
        {"the same release written otherwise", report("v0.3.0", {}), true, {}},
        {"another digest", report("0.3.0", {model("uzb", UpdateStatus::Available, "bb", "\"e1\"")}), false, {"uzb"}},
        {"another ETag", report("0.3.0", {model("rus", UpdateStatus::Available, {}, "\"e3\"")}), false, {"rus"}},
    };
    for (const Case& c : cases) {
        const UpdateReport pending = ledger.pending(c.later);
        EXPECT_EQ(pending.app.has_value(), c.app_offered) << c.what;
        std::vector<std::string> codes;
        for (const UpdateCheck& check : pending.models)
            codes.push_back(check.code);
        EXPECT_EQ(codes, c.models_offered) << c.what;
    }
}

// 200 saves, the writer killed part-way: the file holds one whole ledger,
// the one of some save, never a mix, a torn file or the defaults.
TEST(UpdateLedger, SavesKilledPartWayLeaveOneWholeLedger) {
    test_support::TempDir dir;
    const fs::path file = dir / "updates.toml";
    // Puts a whole ledger in place first, so a child killed before its first save still leaves
    // something to parse. It fits the checks below with n = 0: "0.3.0" and no models.
    ASSERT_TRUE(ledger_of(0, "0.3.0", {}).save(file));
    std::mt19937 random(20261228);
    for (int round = 0; round < 10; ++round) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        // The child leaves through _exit, so it neither returns into the test runner nor runs the
        // exit handlers inherited from the parent.
        if (child == 0) {
            UpdateLedger ledger = ledger_of(0, "0.3.0", {});
            // Each save ties three fields to one n and adds one model, so save 57 holds last_check
            // 57, "0.3.57" and 57 models. A mix of two saves breaks that agreement.
            for (std::uint64_t n = 1; n <= 200; ++n) {
                ledger.last_check = n;
                ledger.dismissed_app = "0.3." + std::to_string(n);
                ledger.dismissed_models["best:l" + std::to_string(n)] = std::string(64, 'a');
                (void)ledger.save(file);
            }
            ::_exit(0);
        }
        // Waits 0 to 29999 microseconds, so the kill can land before, during or after the saves.
        // The seed fixes the delays, not the scheduling.
        std::this_thread::sleep_for(std::chrono::microseconds(random() % 30000));
        ::kill(child, SIGKILL);
        // The child is reaped before the file is read, so no writer is still running at that
        // point.
        int status = 0;
        ::waitpid(child, &status, 0);
        // Uses parse, not load, because load would turn a torn file into the defaults and hide the
        // failure.
        const core::Result<UpdateLedger> read = UpdateLedger::parse(test_support::read_file(file));
        ASSERT_TRUE(read) << "round " << round;
        // A default ledger has no last_check, so this also catches an empty file, which parses
        // without error.
        ASSERT_TRUE(read->last_check) << "round " << round;
        const std::uint64_t n = *read->last_check;
        EXPECT_EQ(read->dismissed_app, "0.3." + std::to_string(n)) << "round " << round;
        EXPECT_EQ(read->dismissed_models.size(), n) << "round " << round;
    }
}

} // namespace
