/*
 * Turns a failed folder creation into an exception carrying the error's text.
 */
#include "tests/support/temp_dir.hpp"

#include <stdexcept>

namespace test_support {
namespace {

core::platform::TempDir create(std::string_view prefix) {
    auto dir = core::platform::TempDir::create(prefix);
    if (!dir)
        throw std::runtime_error("no temporary folder: " + dir.error().text());
    return std::move(*dir);
}

} // namespace

// A throw from the helper leaves no half-built object behind.
TempDir::TempDir(std::string_view prefix) : m_dir(create(prefix)) {}

} // namespace test_support
