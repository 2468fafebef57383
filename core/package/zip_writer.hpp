// Writes a ZIP archive into memory: entries copied unchanged from another
// archive (local header, data and descriptor byte for byte, the central record
// with only its offset moved) and new entries, stored or deflated. Writes no
// large-file (ZIP64) form for new entries: content of 4 GiB or more fails.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/error/core_error.hpp"
#include "core/package/zip_archive.hpp"

namespace core::document::package {

// 1980-01-01 00:00:00, the DOS epoch, as a DOS date.
inline constexpr std::uint16_t dos_epoch_date = (0 << 9) | (1 << 5) | 1;

struct NewEntry {
    enum class Method : std::uint16_t { Stored = 0, Deflated = 8 };
    std::string_view name;
    std::string_view bytes;
    Method method = Method::Deflated;
    std::uint16_t dos_time = 0;
    std::uint16_t dos_date = dos_epoch_date;
    // Host system in the high byte (3 = Unix), format version in the low one.
    std::uint16_t made_by = (3 << 8) | 20;
    std::uint32_t external_attributes = 0100644u << 16; // a regular file, rw-r--r--
};

class ZipWriter {
public:
    // Room for an archive of about `bytes`, so copying a large one moves each
    // byte once.
    void reserve(std::size_t bytes) { m_out.reserve(bytes); }
    // Failures are Convert errors whose text is the reason alone.
    Result<void> copy(const ZipArchive& archive, std::size_t index);
    Result<void> add(const NewEntry& entry);
    // The central directory and its end record, with `comment`.
    Result<std::string> finish(std::string_view comment = {}) &&;

private:
    std::string m_out;
    std::string m_directory;
    std::uint64_t m_count = 0;
};

} // namespace core::document::package
