// Read-only view of a ZIP archive held in memory: the entries in central-
// directory order, each entry's stored bytes and its local record, and CRC-
// checked decompression of stored and deflated entries. Opening is lenient:
// bytes between entries, local headers that disagree with the central
// directory and trailing data are accepted wherever the central directory
// stays readable. Refuses entries that inflate past the size caps, and
// archives whose entries share their data.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/error/core_error.hpp"

namespace core::document::package {

// Office files compress 3 to 30 times, spreadsheets up to about 100; deflate
// reaches 1,000 only on runs of the same bytes, which is how a small file is
// made to unpack into a document that takes minutes to lay out or translate.
struct ZipLimits {
    // Largest decompressed size of one entry.
    std::uint64_t max_entry_size = std::uint64_t{1} << 30;
    // Above this size an entry must not claim to expand more than max_ratio
    // times its stored size.
    std::uint64_t ratio_threshold = std::uint64_t{1} << 20;
    std::uint64_t max_ratio = 400;
    // Once the entries read from one archive reach this size together, they
    // must not expand more than max_ratio times together either, so a bomb
    // split into many parts below ratio_threshold is refused too.
    std::uint64_t total_ratio_threshold = std::uint64_t{64} << 20;
};

// One entry as its central-directory record describes it.
struct ZipEntry {
    std::string name; // as stored, byte for byte
    std::uint16_t made_by = 0;
    std::uint16_t flags = 0;
    std::uint16_t method = 0;
    std::uint16_t dos_time = 0;
    std::uint16_t dos_date = 0;
    std::uint32_t crc = 0;
    std::uint64_t compressed_size = 0;
    std::uint64_t size = 0;
    std::uint32_t external_attributes = 0;
    std::uint64_t local_offset = 0;
    std::size_t central_offset = 0; // of its central record within the archive
    std::size_t central_size = 0;
    // Where its compressed bytes start and its local record (header, data and
    // data descriptor) ends; absent when the local header is unreadable.
    std::optional<std::uint64_t> data_offset;
    std::uint64_t record_end = 0;
};

// Why a read failed: the archive itself, a size cap, or the entry's data.
struct ZipReadError {
    enum class Kind : std::uint8_t { Limit, Data };
    Kind kind = Kind::Data;
    std::string text; // "Invalid checksum", "entry a.xml expands more than 400 times", …
    // "entries read expand more than 400 times together" for a split bomb
};

// The reason a failure of this layer gives, without the error kind's words,
// for callers that put their own words before it.
inline std::string zip_reason(const CoreError& error) { return error.as_text() ? *error.as_text() : error.text(); }

class ZipArchive {
public:
    // Borrows `bytes` for the life of the archive. Fails with a Convert error
    // whose text is the reason alone ("Not a zip archive", …).
    static Result<ZipArchive> open(std::string_view bytes, ZipLimits limits = {});

    const std::vector<ZipEntry>& entries() const { return m_entries; }
    // The first entry of that exact name.
    std::optional<std::size_t> find(std::string_view name) const;
    std::string_view comment() const { return m_comment; }
    std::string_view bytes() const { return m_bytes; }

    // The entry's decompressed bytes, checked against its recorded size and CRC.
    std::expected<std::string, ZipReadError> read(std::size_t index) const;
    // The entry's local record as stored (header, name, extra field, data and
    // data descriptor), for copying it unchanged; absent when unreadable.
    std::optional<std::string_view> local_record(std::size_t index) const;
    // The entry's central-directory record as stored.
    std::string_view central_record(std::size_t index) const;

private:
    // Claimed sizes of the entries read so far, shared by copies of the archive.
    struct ReadTotals;

    ZipArchive(std::string_view bytes, ZipLimits limits);
    Result<void> read_directory();
    void locate_data(ZipEntry& entry) const;
    std::expected<void, ZipReadError> check_size(const ZipEntry& entry) const;

    std::string_view m_bytes;
    ZipLimits m_limits;
    std::string_view m_comment;
    std::vector<ZipEntry> m_entries;
    std::map<std::string, std::size_t, std::less<>> m_index;
    std::shared_ptr<ReadTotals> m_totals;
};

// `length` bytes from `offset` of an archive not held in memory; none when
// they cannot be read.
using ReadAt = std::function<std::optional<std::string>(std::uint64_t offset, std::size_t length)>;

// The entries of an archive of `size` bytes as its central directory lists
// them, read through `read_at` from the end record and the directory alone, so
// listing a large file costs little. Of each local record only its fixed
// part is read, to refuse entries that share their data; every data_offset
// stays empty. Fails as ZipArchive::open does, or with "Read error"
// when a read fails.
Result<std::vector<ZipEntry>> read_zip_directory(std::uint64_t size, const ReadAt& read_at);
// As above over a file on disk; an Io error when it cannot be opened or read.
Result<std::vector<ZipEntry>> zip_file_directory(const std::filesystem::path& path);

} // namespace core::document::package
