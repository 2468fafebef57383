// Printing a PDF through the system's print service, else opening it in the
// default PDF program.
#pragma once

#include <filesystem>

#include "core/error/core_error.hpp"

namespace app::print {

// Returns once the printing program started. Fails with "no application is
// registered to print " and the path as given when nothing can take it.
core::Result<void> print_pdf(const std::filesystem::path& path);

} // namespace app::print
