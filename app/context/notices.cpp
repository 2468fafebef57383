/*
 * Turns a job's error into a log word and one visible outcome. report() records the word first,
 * then tries the fair-use dialog, a tool dialog and the one-time model offer in that order, and
 * falls back to a toast when none applies. Dialogs open by writing through the references and
 * pointers that Notices holds, so the state behind them must outlive it. error_text() supplies the
 * toast's wording and can be called on its own.
 */
#include "app/context/notices.hpp"

#include <fmt/format.h>

#include "app/offline_models/labels.hpp"
#include "core/translate/language_catalog.hpp"

namespace app::context {

using jobs::JobError;

// The visitor names every alternative and has no generic fallback, so a new kind of error stops
// the build here until it is given a word. The returned views point at literals and stay valid.
std::optional<std::string_view> log_kind(const JobError& error) {
    struct Visitor {
        std::optional<std::string_view> operator()(const JobError::Cancelled&) const { return std::nullopt; }
        std::optional<std::string_view> operator()(const JobError::Offline&) const { return "offline"; }
        std::optional<std::string_view> operator()(const JobError::Failed&) const { return "failed"; }
        std::optional<std::string_view> operator()(const JobError::Unavailable&) const { return "unavailable"; }
        std::optional<std::string_view> operator()(const JobError::Rejected&) const { return "rejected"; }
        std::optional<std::string_view> operator()(const JobError::Model&) const { return "model"; }
        std::optional<std::string_view> operator()(const JobError::FairUse&) const { return "fair_use"; }
        std::optional<std::string_view> operator()(const JobError::NeedsInternet&) const { return "needs_internet"; }
        std::optional<std::string_view> operator()(const JobError::DiskFull&) const { return "disk_full"; }
        std::optional<std::string_view> operator()(const JobError::Integrity&) const { return "integrity"; }
        std::optional<std::string_view> operator()(const JobError::ToolMissing&) const { return "tool_missing"; }
    };
    return std::visit(Visitor{}, error.value);
}

// The name is looked up by the base language. If the catalog has none, the code appears as it was
// passed in, not reduced to its base.
std::string needs_internet_text(const i18n::I18n& i18n, std::string_view code) {
    const std::string_view name =
        core::translate::base_language_name(core::translate::base_language(code)).value_or(code);
    return i18n.tf("hybrid.needs_internet", {{"language", name}});
}

// Rejected shows its message unchanged, with no translated text around it, while Failed puts a
// translated phrase in front of its own.
std::string error_text(const i18n::I18n& i18n, const JobError& error) {
    struct Visitor {
        const i18n::I18n& i18n;
        // Copies the catalog text, because std::visit needs the same return type from all
        // overloads.
        std::string key(std::string_view k) const { return std::string(i18n.t(k)); }
        std::string operator()(const JobError::Cancelled&) const { return key("job.cancelled"); }
        std::string operator()(const JobError::Offline&) const { return key("job.offline"); }
        std::string operator()(const JobError::Failed& f) const { return key("job.failed") + " " + f.message; }
        std::string operator()(const JobError::Unavailable&) const { return key("job.unavailable"); }
        std::string operator()(const JobError::Rejected& r) const { return r.message; }
        std::string operator()(const JobError::Model& m) const { return offline_models::gap_text(i18n, m.gap); }
        std::string operator()(const JobError::FairUse& f) const {
            // Any limit other than Minute gets the daily text.
            return key(f.limit == core::FairLimit::Minute ? "fair.minute" : "fair.day");
        }
        std::string operator()(const JobError::NeedsInternet& n) const { return needs_internet_text(i18n, n.language); }
        std::string operator()(const JobError::DiskFull&) const { return key("job.disk_full"); }
        std::string operator()(const JobError::Integrity&) const { return key("job.integrity"); }
        std::string operator()(const JobError::ToolMissing& t) const {
            return i18n.tf("tool.missing", {{"tool", t.tool}});
        }
    };
    return std::visit(Visitor{i18n}, error.value);
}

bool automation_suspected(std::chrono::steady_clock::time_point earlier, std::chrono::steady_clock::time_point later,
                          std::chrono::steady_clock::duration limit) {
    // The comparison is strict: with a limit of 60 s, a gap of exactly 60 s gives false. A `later`
    // that precedes `earlier` gives a negative gap, which is false for any limit of zero or more.
    return later - earlier > limit;
}

void Notices::report(const JobError& error) {
    // Logged before an outlet is chosen, since the branches below return early.
    if (const std::optional<std::string_view> kind = log_kind(error))
        log.record(core::applog::JobFailed{*kind});
    if (const auto* fair = error.as<JobError::FairUse>()) {
        fair_use_dialog = fair->limit;
        return;
    }
    if (const auto* tool = error.as<JobError::ToolMissing>()) {
        // The names are matched exactly. Any other tool falls through to the toast, which names
        // it.
        if (tool->tool == "LibreOffice") {
            tool_dialog = ToolDialog::LibreOffice;
            return;
        }
        if (tool->tool == "DjVuLibre") {
            tool_dialog = ToolDialog::DjVuLibre;
            return;
        }
    }
    // key_present is tested before the flag is dereferenced, so without a key the two pointers are
    // not touched.
    if (const auto* model = error.as<JobError::Model>();
        model && std::holds_alternative<core::ModelGap::Core>(model->gap.value) && offer.key_present &&
        !*offer.auto_check_used) {
        *offer.auto_check_used = true;
        *offer.model_dialog = true;
        // Calling an empty std::function would throw, so an offer without a check just opens the
        // dialog.
        if (offer.start_check)
            offer.start_check();
        return;
    }
    toasts.push(error.is<JobError::Cancelled>() ? ToastKind::Info : ToastKind::Error, error_text(i18n, error));
}

// Takes finished text and writes no log line, whereas notify() takes a catalog key.
void Notices::fail(std::string_view message) {
    toasts.push(ToastKind::Error, fmt::format("{}: {}", i18n.t("common.error"), message));
}

void Notices::notify(ToastKind kind, std::string_view key) { toasts.push(kind, std::string(i18n.t(key))); }

} // namespace app::context
