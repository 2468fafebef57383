// The banner across the top of the window while the PDF library is missing,
// and its download job. The job goes through the model manager, which takes
// the library only over https, under its download lock, with the pinned
// digest, and leaves no partial file behind on any outcome.
#pragma once

#include <filesystem>
#include <optional>

#include "app/i18n/i18n.hpp"
#include "app/jobs/job_handle.hpp"
#include "app/jobs/job_runner.hpp"
#include "app/ui/ui.hpp"
#include "core/tessdata/model_manager.hpp"

namespace app::dialogs {

class PdfiumBanner {
public:
    using Outcome = jobs::Outcome<std::filesystem::path>;

    // Plain http to this machine is allowed only for tests.
    explicit PdfiumBanner(core::tessdata::PlainHttp plain = core::tessdata::PlainHttp::Refused) : m_plain(plain) {}

    // Whether it takes a panel this frame: never once hidden; else while the
    // library is missing or a download's end is still to be seen.
    bool wanted(bool library_present) const { return !m_hidden && (!library_present || m_job.has_value()); }

    // The banner's content. `models` and `folder` are read only when the
    // download button starts the job. Gives the job's outcome in the frame
    // that takes it.
    std::optional<Outcome> show(ui::Ui& ui, const i18n::I18n& i18n, const jobs::JobRunner& runner,
                                const core::tessdata::ModelManager& models, const std::filesystem::path& folder);

    void start(const jobs::JobRunner& runner, core::tessdata::ModelManager models, std::filesystem::path folder);
    bool hidden() const { return m_hidden; }
    bool running() const { return m_job.has_value(); }

private:
    core::tessdata::PlainHttp m_plain;
    std::optional<jobs::JobHandle<std::filesystem::path>> m_job;
    bool m_hidden = false;
};

} // namespace app::dialogs
