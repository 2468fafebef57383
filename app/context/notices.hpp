// How a failed job reaches the user: a dialog, the offline-model offer or a
// toast, plus one line in the event log; and the inline text of a failure.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "app/i18n/i18n.hpp"
#include "app/jobs/job_error.hpp"
#include "app/ui/toast.hpp"
#include "core/applog/app_log.hpp"
#include "core/error/core_error.hpp"

namespace app::context {

using widgets::toast::ToastKind;
using widgets::toast::Toasts;

// The external tools whose absence gets a dialog of its own.
enum class ToolDialog : std::uint8_t { LibreOffice, DjVuLibre };

// The word logged after "ERROR job failed: "; none for a cancel.
std::optional<std::string_view> log_kind(const jobs::JobError& error);

std::string error_text(const i18n::I18n& i18n, const jobs::JobError& error);

// The hint that a language cannot be translated offline.
std::string needs_internet_text(const i18n::I18n& i18n, std::string_view code);

// True when more than `limit` passed from `earlier` to `later`.
bool automation_suspected(std::chrono::steady_clock::time_point earlier, std::chrono::steady_clock::time_point later,
                          std::chrono::steady_clock::duration limit);

// The one-time offer of the offline model after its first missing-model failure.
struct ModelOffer {
    bool key_present = false;  // a model-pack key is configured
    bool* auto_check_used;     // the offline model state's flag
    bool* model_dialog;        // opens the offline-model dialog
    std::function<void()> start_check; // the manifest check with a fresh kit
};

// The parts of the context that reporting reads and changes.
struct Notices {
    const i18n::I18n& i18n;
    Toasts& toasts;
    const core::applog::AppLog& log;
    std::optional<core::FairLimit>& fair_use_dialog;
    std::optional<ToolDialog>& tool_dialog;
    ModelOffer offer;

    void report(const jobs::JobError& error);
    // An error toast: "common.error", ": ", the message.
    void fail(std::string_view message);
    void notify(ToastKind kind, std::string_view key);
};

} // namespace app::context
