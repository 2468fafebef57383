// Which languages translate offline, what can still be downloaded, and the
// user's model actions: the rules of what counts as usable offline.
#include <algorithm>

#include "app/context/app_ctx.hpp"
#include "app/files/files.hpp"
#include "app/offline_models/labels.hpp"
#include "core/text/ascii.hpp"
#include "core/translate/language_catalog.hpp"

namespace app::context {

// Codes are reduced and lower-cased before they are compared, so variants of one language collapse
// into a single entry. The linear search keeps the input order, which a sorted set would lose.
std::vector<std::string> distinct_bases(std::vector<std::string> codes) {
    std::vector<std::string> bases;
    for (const std::string& code : codes) {
        std::string base = core::text::ascii_lower(core::translate::base_language(code));
        if (std::ranges::find(bases, base) == bases.end())
            bases.push_back(std::move(base));
    }
    return bases;
}

namespace {

// Lists the missing packs after the installed ones, so callers get the languages the model's
// status knows of, not just those on disk.
std::vector<std::string> pack_codes(const core::offline::ModelStatus& status) {
    std::vector<std::string> codes;
    for (const core::offline::Pack& pack : status.installed)
        codes.push_back(pack.code);
    for (const core::offline::Pack& pack : status.missing)
        codes.push_back(pack.code);
    return codes;
}

} // namespace

// Empty while there is no status, which core_model() reads as the core model not being installed.
std::vector<std::string> AppCtx::offline_codes() const {
    if (!offline_models.status)
        return {};
    return distinct_bases(pack_codes(*offline_models.status));
}

// The local status wins over the remote manifest. A status that lists no packs falls through to
// the manifest as well.
std::vector<std::string> AppCtx::fresh_model_languages() const {
    if (std::vector<std::string> codes = offline_codes(); !codes.empty())
        return codes;
    if (offline_models.remote)
        return distinct_bases(offline_models.remote->manifest.codes());
    return {};
}

// Falls back step by step: live knowledge, then the list kept in the UI state, then the configured
// defaults. The result can still be empty if the defaults are.
std::vector<std::string> AppCtx::model_languages() const {
    if (std::vector<std::string> fresh = fresh_model_languages(); !fresh.empty())
        return fresh;
    if (!ui.model_languages.empty())
        return ui.model_languages;
    return distinct_bases(settings.offline.default_languages);
}

core::hybrid::OfflineLanguages AppCtx::model_language_set() const {
    return core::hybrid::OfflineLanguages(model_languages());
}

// Stops before the configured defaults that model_languages() would use, so the number does not
// come from a mere setting. Nothing known is nullopt, not 0.
std::optional<std::size_t> AppCtx::offline_language_count() const {
    std::size_t count = fresh_model_languages().size();
    if (count == 0)
        count = ui.model_languages.size();
    if (count == 0)
        return std::nullopt;
    return count;
}

OfflineMarks AppCtx::offline_marks() const {
    OfflineMarks marks;
    const std::optional<core::offline::ModelStatus>& status = offline_models.status;
    // Needs the offline switch as well as a status. The downloads below ignore the switch, so
    // packs can be offered while offline translation is off.
    if (status && settings.offline.enabled)
        marks.offline = core::hybrid::OfflineLanguages(pack_codes(*status));
    // No pack is offered while an install is running.
    if (status && !offline_models.installing())
        for (const core::offline::Pack& pack : status->missing)
            marks.downloads.emplace_back(pack.code, pack.size);
    marks.recent = ui.recent_languages;
    marks.online = !connectivity.is_offline();
    return marks;
}

std::optional<PackDownload> AppCtx::downloading_language() const {
    // A null code ends the call here; the read of install_job below relies on a code meaning that
    // the job exists.
    const std::string* code = offline_models.installing_language();
    if (!code)
        return std::nullopt;
    PackDownload download{*code, std::nullopt};
    // A total of 0 leaves the fraction empty and avoids a division by zero. With 30 done of 120 it
    // is 0.25.
    if (const std::optional<core::Progress>& progress = offline_models.install_job->handle.progress();
        progress && progress->total != 0)
        download.fraction = static_cast<float>(progress->done) / static_cast<float>(progress->total);
    return download;
}

// An installed model wins over the manifest, so a known remote size is not reported once there is
// a local status. A manifest without a core entry counts as None.
CoreModel AppCtx::core_model() const {
    if (offline_models.status)
        return CoreModel{CoreModel::Installed{offline_models.status->core_size}};
    if (offline_models.remote)
        if (const core::offline::ModelFile* core = offline_models.remote->manifest.core())
            return CoreModel{CoreModel::Available{core->size}};
    return CoreModel{CoreModel::None{}};
}

void AppCtx::apply_model_action(const offline_models::ModelAction& action) {
    using offline_models::ModelAction;
    using offline_models::ModelTask;
    if (std::holds_alternative<ModelAction::Download>(action.value)) {
        offline_models.start(ModelTask{ModelTask::Sync{}}, kit(), jobs);
    } else if (const auto* language = std::get_if<ModelAction::AddLanguage>(&action.value)) {
        offline_models.start(ModelTask{ModelTask::Language{language->code}}, kit(), jobs);
    } else if (const auto* remove = std::get_if<ModelAction::RemoveLanguage>(&action.value)) {
        // The removal happens here and not in a job. One kit serves both it and the refresh, so
        // the two work from the same state.
        const kit::Kit snapshot = kit();
        core::Result<std::uint64_t> freed = snapshot.remove_offline_language(remove->code);
        if (!freed) {
            report(jobs::JobError::from(freed.error()));
            return;
        }
        // Reads the status again so that the language lists and marks stop showing the removed
        // pack as installed.
        offline_models.refresh(snapshot);
        toasts.push(ToastKind::Success,
                    i18n.tf("languages.removed", {{"language", offline_models::language_label(i18n, remove->code)},
                                                  {"size", files::human_size(i18n, *freed)}}));
    } else if (std::holds_alternative<ModelAction::Cancel>(action.value)) {
        offline_models.cancel();
    } else if (std::holds_alternative<ModelAction::Check>(action.value)) {
        offline_models.check(kit(), jobs);
    } else {
        // Takes whatever alternative is left, so a new kind of ModelAction without its own branch
        // would start an update check.
        check_updates(updates::CheckOrigin::Manual);
    }
}

// Switching off takes effect at once, and so does switching on when the model is installed.
// Otherwise the setting stays unchanged for now: the wish is kept in enable_on_install while the
// dialog opens and the check runs.
void AppCtx::request_offline(bool on) {
    if (!on || offline_models.status) {
        // Comes before the equality test, so the cached engines go even if the setting was already
        // off.
        if (!on)
            engine_cache.clear();
        if (settings.offline.enabled == on)
            return;
        settings.offline.enabled = on;
        persist_settings();
        return;
    }
    offline_models.enable_on_install = true;
    offline_models.model_dialog = true;
    offline_models.check(kit(), jobs);
}

void AppCtx::prepare_offline() {
    if (!model_key)
        return;
    // Must come first, because both branches below decide by the status it loads.
    offline_models.refresh(kit());
    if (settings.offline.enabled) {
        // The exchange marks the automatic offer as used and tells whether it already was. It runs
        // only when the model is missing; with a model present, the flag stays free for
        // offer_model().
        if (!offline_models.status && !std::exchange(offline_models.auto_check_used, true))
            offline_models.model_dialog = true;
        offline_models.check(kit(), jobs);
    } else if (offline_models.status) {
        // Offline translation is off but the model is on disk, so it is still checked, without a
        // dialog.
        offline_models.check(kit(), jobs);
    }
}

// True means that the failure became the model dialog, false that report() has dealt with it. A
// second missing-model failure finds the flag set and goes to report().
bool AppCtx::offer_model(const jobs::JobError& error) {
    const auto* model = error.as<jobs::JobError::Model>();
    if (model && std::holds_alternative<core::ModelGap::Core>(model->gap.value) && model_key &&
        !offline_models.auto_check_used) {
        offline_models.auto_check_used = true;
        offline_models.model_dialog = true;
        offline_models.check(kit(), jobs);
        return true;
    }
    report(error);
    return false;
}

void AppCtx::request_model(downloads::ModelRequest request) {
    downloads.request(std::move(request));
    pump_downloads();
}

void AppCtx::update_models(const std::vector<core::tessdata::UpdateCheck>& checks) {
    for (const core::tessdata::UpdateCheck& check : checks)
        downloads.request(downloads::ModelRequest{check.code, check.name, check.variant, {}, true});
    // Pumped once after the loop, so a single pass sees all the queued requests.
    pump_downloads();
}

void AppCtx::pump_downloads() { downloads.pump(kit().models(), jobs); }

} // namespace app::context
