// The zip container of an office document held in memory. Untouched entries
// are copied raw on finish, local header and central record included, so
// they come out byte for byte as they went in; replaced ones keep their
// place, added ones follow in order of first put. Refuses archives with entry names that escape the package root and
// entries that inflate past the size caps.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/error/core_error.hpp"
#include "core/package/zip_archive.hpp"
#include "core/package/zip_writer.hpp"

namespace core::document::package {

// Entry names as stored (OPC part names without the leading '/'); every
// comparison is byte for byte. Bytes are held in std::string. Failures are
// Convert errors whose text begins "broken package: ". Move-only; one owner.
class Package {
public:
    // An empty package with no archive, for writers that build from nothing.
    Package();
    ~Package();
    Package(Package&&) noexcept;
    Package& operator=(Package&&) noexcept;

    // Copies the bytes and reads the central directory.
    static Result<Package> open(std::string_view bytes, ZipLimits limits = {});
    static Result<Package> open(std::span<const std::byte> bytes, ZipLimits limits = {}) {
        return open(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), limits);
    }

    // An independent copy with the same archive and the same pending changes.
    Result<Package> copy() const;

    void put(std::string_view name, std::string bytes);
    // As put, with the content deflated already (a DeflateStream's): finish
    // writes the bytes as they are, never deflating them again.
    void put_deflated(std::string_view name, Deflated content);
    void remove(std::string_view name);
    bool contains(std::string_view name) const;
    // The current content; absent when there is no such entry. Decompresses an
    // archived entry on every call (CRC checked). A failure leaves the package
    // usable.
    Result<std::optional<std::string>> read(std::string_view name) const;
    // Archived entries in archive order (removed ones left out), then the added
    // ones in order of first put.
    std::vector<std::string> names() const;
    // stem + n + "." + extension for the first n = 1, 2, … not contained.
    std::string unique_name(std::string_view stem, std::string_view extension) const;

    // Writes the zip. New and replaced entries are deflated (stored when named
    // in `stored`, e.g. "mimetype") and dated 1980-01-01 00:00:00; no archive
    // comment. Consumes the package.
    Result<std::string> finish(std::span<const std::string> stored = {}) &&;

private:
    struct Archive;

    bool archived(std::string_view name) const;
    bool pending(std::string_view name) const { return m_pending.contains(name) || m_deflated.contains(name); }
    // Drops a pending content of either kind; records a new name as added.
    void replace(std::string_view name);

    std::unique_ptr<Archive> m_archive;
    std::map<std::string, std::string, std::less<>> m_pending;
    std::map<std::string, Deflated, std::less<>> m_deflated;
    std::set<std::string, std::less<>> m_removed;
    std::vector<std::string> m_added;
};

// True when the name stays inside the package: not empty, not absolute, no
// drive letter, no ".." segment (with '/' or '\' as separators).
bool is_safe_entry_name(std::string_view name);

} // namespace core::document::package
