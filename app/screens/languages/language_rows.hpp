// The rows of the languages screen: one per language pack of the installed
// or offered release, with its state, ordered installed first, then by
// recent use, then by label.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/i18n/i18n.hpp"
#include "app/offline_models/offline_models.hpp"

namespace app::language_rows {

struct PackEntry {
    std::string code;
    std::string label;
    std::uint64_t size = 0;
    bool installed = false;
    friend bool operator==(const PackEntry&, const PackEntry&) = default;
};

enum class RowState : std::uint8_t { Installing, Installed, Available };

struct LanguageRow {
    std::string code;
    std::string label;
    std::uint64_t size = 0;
    RowState state = RowState::Available;
    std::optional<float> fraction;
    friend bool operator==(const LanguageRow&, const LanguageRow&) = default;
};

struct Download {
    std::string code;
    std::optional<float> fraction;
};

struct RowRules {
    std::vector<std::string> recent; // most recent first
    std::optional<Download> download;

    LanguageRow row(const PackEntry& entry) const;
};

// With an installed model its packs, installed ones first; else the offered
// release's language files; else nothing. Labels are language_label's.
std::vector<PackEntry> pack_entries(const offline_models::OfflineModels& models, const i18n::I18n& i18n);
// The running install's language with its share done, when it adds one.
std::optional<Download> download_in_progress(const offline_models::OfflineModels& models);

std::vector<LanguageRow> rows(const std::vector<PackEntry>& entries, const RowRules& rules);
// Where the code's base language first appears among the recent codes.
std::optional<std::size_t> usage_rank(const std::vector<std::string>& recent, std::string_view code);
std::uint64_t installed_size(const std::vector<LanguageRow>& rows);
// The rows whose label or code contains the trimmed, lower-cased text.
std::vector<LanguageRow> search(const std::vector<LanguageRow>& rows, std::string_view text);

} // namespace app::language_rows
