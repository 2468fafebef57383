// Temporary folders, files and shell commands for the package tests.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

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

// What libzip sees of each stored entry, compressed bytes included.
struct StoredEntry {
    std::string name;
    std::uint16_t method = 0;
    std::uint32_t crc = 0;
    std::uint64_t size = 0;
    std::string compressed;
    friend bool operator==(const StoredEntry&, const StoredEntry&) = default;
};
std::vector<StoredEntry> stored_entries(const std::string& zip_bytes);

// zipinfo -v lines that describe each entry's stored form (method, DOS time,
// CRC, sizes, Unix attributes, extra subfields), by entry name. The Zip64 size
// record describes only the container and is left out.
std::map<std::string, std::vector<std::string>> zipinfo_fields(const std::filesystem::path& zip);

} // namespace core::document::testing_support
