/*
 * Loads the catalog and the installed models as one value, so that both lists come from the same
 * refresh, finds the installed models the catalog lacks, and words the total size of a batch.
 */
#include "app/screens/models/snapshot.hpp"

#include <algorithm>

#include "app/files/files.hpp"

namespace app::screens::models {

using core::tessdata::CatalogEntry;
using core::tessdata::InstalledModel;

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

std::string batch_size_text(const i18n::I18n& i18n, const std::vector<core::tessdata::RemoteSize>& answers) {
    std::uint64_t sum = 0;
    bool unknown = false;
    for (const auto& answer : answers) {
        // An unknown size adds nothing, which makes the sum a lower bound: 10 MB, unknown and 5 MB
        // give 15 MB with the estimate text.
        sum += answer.size.value_or(0);
        unknown = unknown || !answer.size;
    }
    return i18n.tf(unknown ? "models.batch_size_estimate" : "models.batch_size", {{"size", files::human_size(i18n, sum)}});
}

} // namespace app::screens::models
