// What the OCR models screen reads in its refresh job, and the size text of
// a batch download.
#pragma once

#include <string>
#include <vector>

#include "app/i18n/i18n.hpp"
#include "core/tessdata/catalog.hpp"
#include "core/tessdata/model_manager.hpp"

namespace app::screens::models {

// The catalog and the installed models, as one refresh read them.
struct Snapshot {
    std::vector<core::tessdata::CatalogEntry> catalog;
    std::vector<core::tessdata::InstalledModel> installed;

    static core::Result<Snapshot> load(const core::tessdata::ModelManager& manager);
    // Installed models whose code no catalog entry has, in installed order.
    std::vector<core::tessdata::InstalledModel> uncatalogued() const;
};

// "Total size: …", or "… about … or more" when a size is unknown.
std::string batch_size_text(const i18n::I18n& i18n, const std::vector<core::tessdata::RemoteSize>& answers);

} // namespace app::screens::models
