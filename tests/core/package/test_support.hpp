// Temporary folders, files and shell commands for the package tests.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace core::document::testing_support {

// A fresh folder under the system temporary directory, removed on destruction.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return m_path; }
    std::filesystem::path operator/(std::string_view name) const { return m_path / name; }

private:
    std::filesystem::path m_path;
};

std::string read_file(const std::filesystem::path& path);
void write_file(const std::filesystem::path& path, std::string_view bytes);
// Runs `command` with /bin/sh in `dir`; returns its exit status and fills `output` with stdout.
int run(const std::filesystem::path& dir, const std::string& command, std::string* output = nullptr);

} // namespace core::document::testing_support
