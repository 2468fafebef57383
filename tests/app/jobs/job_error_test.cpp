/*
 * Checks how errors from the core become the errors a user is told about, and that such an error
 * owns its text. A table pairs each core error with the job error expected for it, and one loop
 * converts every row and compares. A second test copies an error, destroys the source and reads
 * the copy.
 */
#include "app/jobs/job_error.hpp"

#include <cerrno>
#include <system_error>
#include <vector>

#include <gtest/gtest.h>

namespace app::jobs {
namespace {

using core::CoreError;

struct Case {
    CoreError error;
    JobError expected;
};

TEST(JobError, FromCoreErrorSortsByWhatTheUserIsTold) {
    // A full disk is given once in the generic category and once in the system category, so the
    // conversion has to recognise both. ENOENT comes through the same constructor yet stays a
    // plain failure with its whole text.
    const std::vector<Case> cases = {
        {CoreError::io("/tmp/a.docx", std::error_code(ENOSPC, std::generic_category())), JobError::DiskFull{}},
        {CoreError::io("/tmp/a.docx", std::error_code(EDQUOT, std::system_category())), JobError::DiskFull{}},
        {CoreError::io("/tmp/missing.txt", std::error_code(ENOENT, std::system_category())),
         JobError::Failed{"io error at /tmp/missing.txt: No such file or directory (os error 2)"}},
        {CoreError::pdf("bad xref"), JobError::Failed{"pdf error: bad xref"}},
        {CoreError::ocr("no page"), JobError::Failed{"ocr error: no page"}},
        {CoreError::model_missing("uzb"), JobError::Failed{"model uzb is not installed"}},
        {CoreError::convert("soffice died"), JobError::Failed{"conversion error: soffice died"}},
        {CoreError::tool_missing("LibreOffice", "install it"), JobError::ToolMissing{"LibreOffice"}},
        {CoreError::network("connection refused"), JobError::Offline{"connection refused"}},
        {CoreError::needs_internet("kaa"), JobError::NeedsInternet{"kaa"}},
        {CoreError::checksum("pack.bin"), JobError::Integrity{}},
        {CoreError::ai("quota"), JobError::Failed{"ai provider error: quota"}},
        {CoreError::unauthenticated("token expired"), JobError::Rejected{"token expired"}},
        {CoreError::service("try later"), JobError::Failed{"try later"}},
        {CoreError::refused(core::RpcCode::NotFound, "try later"), JobError::Failed{"try later"}},
        {CoreError::config("bad key"), JobError::Failed{"configuration error: bad key"}},
        {CoreError::model(core::ModelGap{core::ModelGap::Language{"ru"}}),
         JobError::Model{core::ModelGap{core::ModelGap::Language{"ru"}}}},
        {CoreError::fair_use(core::FairLimit::Day), JobError::FairUse{core::FairLimit::Day}},
        {CoreError::cancelled(), JobError::Cancelled{}},
    };
    // A mismatch does not stop the loop, so one run shows every wrong row; the message names the
    // row, since all of them share this assertion.
    for (const auto& c : cases)
        EXPECT_EQ(JobError::from(c.error), c.expected) << c.error.debug() << " gave " << JobError::from(c.error).debug();
}

TEST(JobError, ACopyOwnsItsText) {
    auto original = std::make_unique<JobError>(JobError::Failed{"disk on fire"});
    JobError copy = *original;
    // The source goes before the copy is read, so a copy that merely pointed at the source's text
    // would not pass.
    original.reset();
    // Stops the test on the wrong kind, because as() is dereferenced right after.
    ASSERT_TRUE(copy.is<JobError::Failed>());
    EXPECT_EQ(copy.as<JobError::Failed>()->message, "disk on fire");
}

} // namespace
} // namespace app::jobs
