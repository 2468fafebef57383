// A cheap check that a file is Tesseract language data before Tesseract's own
// parser reads it: its component table must be whole and point inside the file.
#pragma once

#include <cstdint>
#include <filesystem>

#include "core/error/core_error.hpp"

namespace core::downloads {

// The file's length; CoreError::Config naming the fault, or Io.
Result<std::uint64_t> validate_traineddata(const std::filesystem::path& path);

} // namespace core::downloads
