// Two commands that edit one file in place at the same moment: the second
// waits for the first and edits what it wrote, so both edits are in the file
// and both commands succeed, round after round.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/cli.hpp"
#include "tests/support/cli_folder.hpp"

namespace {

using test_support::run_shell;

struct TwoEdits {
    const char* label;
    const char* setup;  // makes the file anew each round
    const char* first;  // the two edits, started together
    const char* second;
    const char* show;   // prints the file
    std::vector<const char*> both; // what `show` prints once both edits are in
    // Seconds before the second starts, so that its read falls between the
    // first's read and its write when that comes late (after a slow start).
    const char* later = "0";
};

const TwoEdits two_edits[] = {
    {"xlsx_set_beside_add_sheet", "xlsx new {w.xlsx} --force", "xlsx set {w.xlsx} Sheet1!A1 one",
     "xlsx add-sheet {w.xlsx}", "xlsx dump {w.xlsx}", {"A1 text \"one\"", "sheet 2 \"Sheet2\""}},
    {"xlsx_two_cells", "xlsx new {w.xlsx} --force", "xlsx set {w.xlsx} Sheet1!A1 one",
     "xlsx set {w.xlsx} Sheet1!B2 two", "xlsx dump {w.xlsx}", {"A1 text \"one\"", "B2 text \"two\""}},
    {"xlsx_translated_beside_set",
     "xlsx new {w.xlsx} --force && '" RAVILO_CLI_PATH "' xlsx set {w.xlsx} Sheet1!A1 salom",
     "translate-doc {w.xlsx} --out {w.xlsx} --from uz_latin --to uz_cyrillic", "xlsx set {w.xlsx} 1!B1 42",
     "xlsx dump {w.xlsx}", {"A1 text \"салом\"", "B1 number 42"}, "0.05"},
    {"pptx_two_slides_added", "pptx new {d.pptx} --force", "pptx edit {d.pptx} {d.pptx} --script {add.jsonl}",
     "pptx edit {d.pptx} {d.pptx} --script {add.jsonl}", "pptx dump {d.pptx}",
     {"ppt/slides/slide1.xml", "ppt/slides/slide2.xml", "ppt/slides/slide3.xml"}},
    {"pdf_two_rotations", "demo {p.pdf} && '" RAVILO_CLI_PATH "' pdf merge {f.pdf} {p.pdf} {p.pdf}",
     "pdf rotate {f.pdf} {f.pdf} 90 1", "pdf rotate {f.pdf} {f.pdf} 90 2", "pdf info {f.pdf}",
     {"page 1: 841.89 x 595.276 pt", "page 2: 841.89 x 595.276 pt"}},
    {"settings_two_keys", "settings set ocr.dpi 200 --file {s.toml}", "settings set ocr.dpi 150 --file {s.toml}",
     "settings set translate.timeout_secs 7 --file {s.toml}", "settings show --file {s.toml}",
     {"dpi = 150", "timeout_secs = 7"}},
};

class InPlaceEdits : public testing::TestWithParam<TwoEdits>, protected test_support::CliFolder {
protected:
    std::string cli(const char* arguments) const { return "'" RAVILO_CLI_PATH "' " + line(arguments); }
};

TEST_P(InPlaceEdits, TwoAtOnceBothLand) {
    const auto& c = GetParam();
    ASSERT_EQ(run_shell("echo '{\"op\":\"add-slide\"}' > " + at("add.jsonl")).status, 0);
    constexpr int rounds = 20;
    int lost = 0;
    std::string seen;
    for (int round = 0; round < rounds; ++round) {
        const auto made = run_shell(cli(c.setup) + " 2>&1");
        ASSERT_EQ(made.status, 0) << made.out;
        // Each exit status is printed after the two have ended, in the order they were started.
        const auto ran = run_shell("{ " + cli(c.first) + " >/dev/null 2>&1 & a=$!; sleep " + c.later + "; " + cli(c.second) +
                                   " >/dev/null 2>&1 & b=$!; wait $a; x=$?; wait $b; echo \"$x $?\"; }");
        EXPECT_EQ(ran.out, "0 0\n") << "round " << round;
        const auto shown = run_shell(cli(c.show) + " 2>&1").out;
        for (const char* expected : c.both)
            if (shown.find(expected) == std::string::npos) {
                ++lost;
                seen = shown;
                break;
            }
    }
    EXPECT_EQ(lost, 0) << "an edit was lost in " << lost << " of " << rounds << " rounds; last seen:\n" << seen;
}

INSTANTIATE_TEST_SUITE_P(CliDriver, InPlaceEdits, testing::ValuesIn(two_edits),
                         [](const auto& info) { return std::string(info.param.label); });

} // namespace
