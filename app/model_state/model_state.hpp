// The recognition-model list's questions: which installed model a catalog
// entry stands for, which entries a search keeps, and what a batch download
// of every kept entry queues.
#pragma once

#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "app/downloads/model_downloads.hpp"
#include "core/tessdata/catalog.hpp"
#include "core/tessdata/model_manager.hpp"

namespace app::model_state {

// The model of exactly this variant, else one from an imported pack, else one the user imported.
std::optional<core::tessdata::InstalledModel> model_status(std::span<const core::tessdata::InstalledModel> installed,
                                                           std::string_view code, std::string_view variant);
// Name, else code, else script holds the trimmed text, ASCII case ignored.
bool catalog_matches(const core::tessdata::CatalogEntry& entry, std::string_view text);
// In catalog order: the matching entries with a URL for the variant that
// nothing installed stands for and that are not queued or downloading.
std::vector<downloads::ModelRequest> plan_batch(std::span<const core::tessdata::CatalogEntry> catalog,
                                                std::span<const core::tessdata::InstalledModel> installed,
                                                std::string_view text, std::string_view variant,
                                                const downloads::ModelDownloads& queue);

} // namespace app::model_state
