// Presence tests that never fail: an unreadable path counts as absent.
#pragma once

#include <filesystem>
#include <system_error>

namespace core::tessdata {

inline bool regular_file(const std::filesystem::path& file) {
    std::error_code error;
    return std::filesystem::is_regular_file(file, error);
}

} // namespace core::tessdata
