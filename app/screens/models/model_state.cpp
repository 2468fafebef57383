/*
 * Reads the catalog and the installed models into one Snapshot and answers questions about it with
 * functions that change nothing. model_status and catalog_matches are the basic tests, and
 * plan_batch joins them with the download queue to pick what a batch fetches. batch_size_text then
 * sums the sizes that came back for such a batch.
 */
#include "app/screens/models/model_state.hpp"

#include <algorithm>

#include "app/files/files.hpp"
#include "app/widgets/language_combo.hpp"
#include "core/text/utf8.hpp"

namespace app::screens::models {

using core::tessdata::CatalogEntry;
using core::tessdata::InstalledModel;

// Both lists have to load: if either call fails, its error is returned and no half-filled snapshot
// gets out.
core::Result<Snapshot> Snapshot::load(const core::tessdata::ModelManager& manager) {
    Snapshot snapshot;
    snapshot.catalog = TRY(manager.catalog());
    snapshot.installed = TRY(manager.installed());
    return snapshot;
}

std::vector<InstalledModel> Snapshot::uncatalogued() const {
    std::vector<InstalledModel> out;
    for (const InstalledModel& model : installed)
        if (std::ranges::find(catalog, model.code, &CatalogEntry::code) == catalog.end())
            out.push_back(model);
    return out;
}

namespace model_state {

// The outer loop runs over the variants, so their rank beats the order of the installed list.
// Asked for "best" with "custom" and "pack" copies present, it returns the "pack" one; a lone
// "fast" copy does not count for "best" and gives none.
std::optional<InstalledModel> model_status(const std::vector<InstalledModel>& installed, std::string_view code,
                                           std::string_view variant) {
    for (const std::string_view wanted : {variant, std::string_view("pack"), std::string_view("custom")})
        for (const InstalledModel& model : installed)
            if (model.code == code && model.variant == wanted)
                return model;
    return std::nullopt;
}

bool catalog_matches(const CatalogEntry& entry, std::string_view search) {
    const std::string wanted = widgets::language_combo::lower(core::text::utf8::trim_white_space(search));
    if (wanted.empty())
        return true;
    for (const std::string* field : {&entry.name, &entry.code, &entry.script})
        if (widgets::language_combo::lower(*field).find(wanted) != std::string::npos)
            return true;
    return false;
}

std::vector<downloads::ModelRequest> plan_batch(const std::vector<CatalogEntry>& catalog,
                                                const std::vector<InstalledModel>& installed, std::string_view search,
                                                std::string_view variant, const downloads::ModelDownloads& queue) {
    std::vector<downloads::ModelRequest> requests;
    // Since model_status falls back to "pack" and "custom" copies, a language that has only one of
    // those is left out of the batch too.
    for (const CatalogEntry& entry : catalog) {
        if (!catalog_matches(entry, search) || !core::tessdata::variant_url(entry, variant) ||
            model_status(installed, entry.code, variant))
            continue;
        auto request = downloads::ModelRequest::create(entry, variant, false);
        if (!queue.is_pending(request.key()))
            requests.push_back(std::move(request));
    }
    return requests;
}

} // namespace model_state

// An unknown size adds nothing to the sum but switches the text to the estimate. Sizes of 10,
// unknown and 5 give 15 with "models.batch_size_estimate"; an empty list gives 0 as an exact
// total.
std::string batch_size_text(const i18n::I18n& i18n, const std::vector<core::tessdata::RemoteSize>& answers) {
    std::uint64_t sum = 0;
    bool unknown = false;
    for (const auto& answer : answers) {
        sum += answer.size.value_or(0);
        unknown = unknown || !answer.size;
    }
    return i18n.tf(unknown ? "models.batch_size_estimate" : "models.batch_size", {{"size", files::human_size(i18n, sum)}});
}

} // namespace app::screens::models
