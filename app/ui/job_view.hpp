// The standard views of a background job that a screen owns: a progress
// line with a bar and a Cancel button, a compact loading-or-error line, a
// retry row, and a result card listing the files a finished job wrote. They
// keep nothing between frames and never block; only outputs_panel polls its
// handle, every other view reads what the owner's poll stored.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/i18n/i18n.hpp"
#include "app/jobs/job_handle.hpp"
#include "core/job/job_context.hpp"

namespace app::ui {
class Ui;
}

namespace app::widgets::job_view {

// What the views need of the application context.
class ViewContext {
public:
    virtual ~ViewContext() = default;
    virtual const i18n::I18n& i18n() const = 0;
    // The user's text for a failure.
    virtual std::string error_text(const jobs::JobError& error) const = 0;
    // Each reports its own failure to the user.
    virtual void open_path(const std::filesystem::path& path) = 0;
    virtual void reveal_path(const std::filesystem::path& path) = 0;
};

enum class OutputsAction : std::uint8_t { None, StartOver, Retry };

// "job.working" for a total of 0, else "job.progress" with the integer percent.
std::string progress_label(const i18n::I18n& i18n, std::uint64_t done, std::uint64_t total);
// A download names its model and its total size; a step is progress_label.
std::string progress_text(const i18n::I18n& i18n, const core::Progress& progress);

// What the views read of a handle of any result type.
struct JobState {
    const std::optional<core::Progress>& progress;
    const core::CancelToken& token;
    bool finished;
    const jobs::JobError* error; // null unless finished with an error

    template <typename T>
    static JobState of(const jobs::JobHandle<T>& handle) {
        const auto& result = handle.result();
        return {handle.progress(), handle.token(), handle.finished(),
                result && !result->has_value() ? &result->error() : nullptr};
    }
};

// The running view whatever the handle's state: a spinner and the text (or
// the label, or "job.cancelling" while a cancel is pending), the bar and the
// Cancel button, which sets the handle's cancel flag.
void progress_labeled(ui::Ui& ui, std::string_view id, const i18n::I18n& i18n, const JobState& job,
                      std::optional<std::string_view> label);
template <typename T>
void progress_labeled(ui::Ui& ui, std::string_view id, const i18n::I18n& i18n, const jobs::JobHandle<T>& handle,
                      std::optional<std::string_view> label) {
    progress_labeled(ui, id, i18n, JobState::of(handle), label);
}
template <typename T>
void progress(ui::Ui& ui, std::string_view id, const i18n::I18n& i18n, const jobs::JobHandle<T>& handle) {
    progress_labeled(ui, id, i18n, JobState::of(handle), std::nullopt);
}

// A spinner with "job.loading" while running, the error text in red once
// failed, nothing once done.
void inline_status(ui::Ui& ui, std::string_view id, ViewContext& context, const JobState& job);
template <typename T>
void inline_status(ui::Ui& ui, std::string_view id, ViewContext& context, const jobs::JobHandle<T>& handle) {
    inline_status(ui, id, context, JobState::of(handle));
}

// Nothing for a cancelled job; else the retry button, followed by
// "common.needs_internet" for an offline failure. True in the frame of a click.
bool retry_button(ui::Ui& ui, std::string_view id, ViewContext& context, const jobs::JobError& error);

// Polls the handle and draws the result card: the running view, the written
// files, or the failure with a retry row; once finished, Start over below.
OutputsAction outputs_panel(ui::Ui& ui, std::string_view id, ViewContext& context,
                            jobs::JobHandle<std::vector<std::filesystem::path>>& handle);

// One output file: its name (the full path as a tooltip), Open file and Show in folder.
void finished(ui::Ui& ui, std::string_view id, ViewContext& context, const std::filesystem::path& path);

} // namespace app::widgets::job_view
