// [tools] and [updates]: user-chosen external programs, their download pages,
// and the update check.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/config/record.hpp"

namespace core::config {

struct ToolSettings {
    std::optional<std::string> soffice_path; // kept as written; see non_blank()
    std::optional<std::string> djvu_dir;
    std::string libreoffice_download;
    std::string djvulibre_download;
    friend bool operator==(const ToolSettings&, const ToolSettings&) = default;
};

struct UpdateSettings {
    std::string manifest_url;
    std::string download_page;
    std::uint64_t check_interval_hours = 0;
    friend bool operator==(const UpdateSettings&, const UpdateSettings&) = default;
};

// A path setting trimmed of white space; none when absent or blank.
std::optional<std::string_view> non_blank(const std::optional<std::string>& value);

} // namespace core::config

CONFIG_RECORD(ToolSettings);
CONFIG_RECORD(UpdateSettings);
