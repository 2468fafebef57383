// What the OCR models screen decides without drawing: which installed copy
// stands for a catalog language in a variant, which rows a search shows,
// which downloads "Download all" starts, and the size text of a batch.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/downloads/model_downloads.hpp"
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

namespace model_state {

// The copy of exactly that variant, else a "pack" copy, else a custom one.
std::optional<core::tessdata::InstalledModel> model_status(const std::vector<core::tessdata::InstalledModel>& installed,
                                                           std::string_view code, std::string_view variant);
// The trimmed, lower-cased search text is empty or in the name, code or script.
bool catalog_matches(const core::tessdata::CatalogEntry& entry, std::string_view search);
// The shown entries with an address for the variant, not installed in it and
// not pending, as first downloads.
std::vector<downloads::ModelRequest> plan_batch(const std::vector<core::tessdata::CatalogEntry>& catalog,
                                                const std::vector<core::tessdata::InstalledModel>& installed,
                                                std::string_view search, std::string_view variant,
                                                const downloads::ModelDownloads& queue);

} // namespace model_state

// "Total size: …", or "… about … or more" when a size is unknown.
std::string batch_size_text(const i18n::I18n& i18n, const std::vector<core::tessdata::RemoteSize>& answers);

} // namespace app::screens::models
