// Test-only: a fresh private folder (core/platform's TempDir) removed with
// everything in it when the test's object goes.
#pragma once

#include <filesystem>
#include <string_view>

#include "core/platform/temp_dir.hpp"

namespace test_support {

class TempDir {
public:
    // Throws when no folder can be made, which fails the test that asked.
    explicit TempDir(std::string_view prefix = "ravilo-test-");
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return m_dir.path(); }
    std::filesystem::path operator/(std::string_view name) const { return path() / name; }

private:
    core::platform::TempDir m_dir;
};

} // namespace test_support
