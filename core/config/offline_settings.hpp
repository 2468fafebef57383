// [offline]: offline translation switch, model store, pack languages, engine
// parameters, re-check intervals, download retries and fair-use limits.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/config/record.hpp"

namespace core::config {

struct OfflineSettings {
    bool enabled = false;
    // None: the data directory's offline folder. A blank text reads as none,
    // so pack files never land in the working directory.
    std::optional<std::string> model_dir;
    std::string models_url;
    std::vector<std::string> default_languages;
    std::string backend; // "cpu", "metal"; anything else lets the engine choose
    std::int32_t beam = 0;
    std::int32_t batch = 0;
    std::uint64_t model_recheck_secs = 0;
    std::uint64_t fair_chars_per_minute = 0;
    std::uint64_t fair_chars_per_day = 0;
    std::uint64_t automation_divisor = 0;
    std::uint64_t automation_idle_secs = 0;
    bool force = false;
    std::uint64_t hybrid_recheck_secs = 0;
    std::vector<std::string> selected_languages;
    std::uint32_t download_retries = 0; // attempts; below 2 gives one
    std::uint64_t download_backoff_ms = 0;
    friend bool operator==(const OfflineSettings&, const OfflineSettings&) = default;
};

// The offline model store: `model_dir`, a relative one taken in `data_dir`
// (never in the working folder), else `data_dir`/offline.
std::filesystem::path model_store_folder(const OfflineSettings& settings, const std::filesystem::path& data_dir);

} // namespace core::config

CONFIG_RECORD(OfflineSettings);
