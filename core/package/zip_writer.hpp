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

// An entry's content deflated ahead of the archive: the bytes ZipWriter::add
// would store for it, the content's CRC-32 and its size.
struct Deflated {
    std::string bytes;
    std::uint32_t crc = 0;
    std::uint64_t size = 0;
};

// Deflates content handed over a part at a time into the very bytes add gives
// the whole, holding only the last window and a batch of pieces: a part
// written as it is made never exists whole, inflated or not.
class DeflateStream {
public:
    Result<void> append(std::string_view text);
    Result<Deflated> finish() &&;

private:
    // Compresses the whole pieces held that more content follows, or with
    // `last` everything held, ending the stream.
    Result<void> compress(bool last);

    std::string m_held;       // the window before the first uncompressed byte, then those bytes
    std::size_t m_window = 0; // bytes of m_held that are window only
    Deflated m_out;
};

// The content of a deflated entry, checked against its size and CRC.
Result<std::string> inflated(const Deflated& entry);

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
    // Content deflated already; `bytes` and `method` are then unused.
    const Deflated* deflated = nullptr;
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
