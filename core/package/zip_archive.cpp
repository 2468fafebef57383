// The directory is read by hand because copying an entry unchanged needs the
// offsets of its local record, which no ZIP library here exposes. Entries are
// inflated whole, their sizes known from the directory, which libdeflate does
// several times faster than zlib's streaming inflate; it takes the CRC too.
#include "core/package/zip_archive.hpp"

#include <fmt/format.h>
#include <libdeflate.h>

#include <algorithm>
#include <atomic>
#include <limits>
#include <optional>
#include <span>
#include <system_error>
#include <utility>

#include "core/disk/files.hpp"
#include "core/package/zip_format.hpp"

namespace core::document::package {
namespace {

using namespace zip_format;

CoreError not_a_zip() { return CoreError::convert("Not a zip archive"); }
CoreError inconsistent() { return CoreError::convert("Zip archive inconsistent"); }

std::unexpected<ZipReadError> data_error(std::string text) {
    return std::unexpected(ZipReadError{ZipReadError::Kind::Data, std::move(text)});
}

bool fits(std::string_view bytes, std::uint64_t at, std::uint64_t length) {
    return at <= bytes.size() && length <= bytes.size() - at;
}

struct Directory {
    std::uint64_t entries = 0;
    std::uint64_t size = 0;
    std::uint64_t offset = 0;
    std::string_view comment;
};

// The end of an archive that find_directory looks through: the last bytes,
// from offset `base` on. An archive in memory is all window; a file on disk
// shows only its tail, and `fetch` reads what lies before it.
struct Window {
    std::string_view bytes;
    std::uint64_t base = 0;
    ReadAt fetch;
};

// Where the end record may start, at most this far from the end.
constexpr std::size_t end_search = end_record_size + 0xFFFF;

// The ZIP64 end record named by the locator just before the end record at
// `end` (APPNOTE §4.3.14, §4.3.15); false when there is none.
bool read_zip64_end(const Window& window, std::size_t end, Directory& directory) {
    if (end < zip64_locator_size)
        return false;
    const std::size_t locator = end - zip64_locator_size;
    if (read32(window.bytes, locator) != zip64_locator_signature)
        return false;
    const auto at = read64(window.bytes, locator + 8);
    std::string fetched;
    std::string_view record;
    if (at >= window.base && fits(window.bytes, at - window.base, zip64_end_size)) {
        record = window.bytes.substr(static_cast<std::size_t>(at - window.base), zip64_end_size);
    } else if (window.fetch && at < window.base) {
        auto read = window.fetch(at, zip64_end_size);
        if (!read)
            return false;
        fetched = std::move(*read);
        record = fetched;
    }
    if (record.size() < zip64_end_size || read32(record, 0) != zip64_end_signature)
        return false;
    directory.entries = read64(record, 32);
    directory.size = read64(record, 40);
    directory.offset = read64(record, 48);
    return true;
}

// The last end-of-central-directory record whose directory lies before it
// (APPNOTE §4.3.16); a comment may follow it, and so may junk.
std::optional<Directory> find_directory(const Window& window) {
    const auto bytes = window.bytes;
    if (bytes.size() < end_record_size)
        return std::nullopt;
    const std::size_t last = bytes.size() - end_record_size;
    const std::size_t first = last > 0xFFFF ? last - 0xFFFF : 0;
    for (std::size_t at = last + 1; at-- > first;) {
        if (read32(bytes, at) != end_signature)
            continue;
        Directory directory{read16(bytes, at + 10), read32(bytes, at + 12), read32(bytes, at + 16), {}};
        const std::size_t comment_size = read16(bytes, at + 20);
        directory.comment = bytes.substr(at + end_record_size, std::min(comment_size, last - at));
        const bool wide = directory.entries == 0xFFFF || directory.size == 0xFFFFFFFF || directory.offset == 0xFFFFFFFF;
        if (wide && !read_zip64_end(window, at, directory))
            continue;
        const auto end = window.base + at;
        if (directory.offset <= end && directory.size <= end - directory.offset)
            return directory;
    }
    return std::nullopt;
}

// Replaces the 32-bit fields the ZIP64 extra field stands in for (APPNOTE
// §4.5.3), in its fixed order.
bool apply_zip64(std::string_view extra, ZipEntry& entry) {
    const bool wants_size = entry.size == 0xFFFFFFFF;
    const bool wants_compressed = entry.compressed_size == 0xFFFFFFFF;
    const bool wants_offset = entry.local_offset == 0xFFFFFFFF;
    if (!wants_size && !wants_compressed && !wants_offset)
        return true;
    const auto block = find_extra(extra, zip64_extra_id);
    if (block.offset == std::string_view::npos)
        return false;
    const auto data = extra.substr(block.offset, block.size);
    std::size_t at = 0;
    for (auto [wanted, field] : {std::pair{wants_size, &entry.size}, std::pair{wants_compressed, &entry.compressed_size},
                                 std::pair{wants_offset, &entry.local_offset}}) {
        if (!wanted)
            continue;
        if (at + 8 > data.size())
            return false;
        *field = read64(data, at);
        at += 8;
    }
    return true;
}

// Each central record of the directory, in order, as an entry without its
// local record located yet.
template <typename Each>
Result<void> read_records(std::string_view records, const Directory& directory, Each&& each) {
    // Each record takes at least its fixed part, which bounds a forged count.
    if (directory.entries > records.size() / central_header_size)
        return fail(inconsistent());
    std::size_t at = 0;
    for (std::uint64_t i = 0; i < directory.entries; ++i) {
        if (!fits(records, at, central_header_size) || read32(records, at) != central_signature)
            return fail(inconsistent());
        ZipEntry entry;
        entry.made_by = read16(records, at + 4);
        entry.flags = read16(records, at + 8);
        entry.method = read16(records, at + 10);
        entry.dos_time = read16(records, at + 12);
        entry.dos_date = read16(records, at + 14);
        entry.crc = read32(records, at + 16);
        entry.compressed_size = read32(records, at + 20);
        entry.size = read32(records, at + 24);
        const std::size_t name_size = read16(records, at + 28);
        const std::size_t extra_size = read16(records, at + 30);
        const std::size_t comment_size = read16(records, at + 32);
        entry.external_attributes = read32(records, at + 38);
        entry.local_offset = read32(records, at + 42);
        const std::size_t record_size = central_header_size + name_size + extra_size + comment_size;
        if (!fits(records, at, record_size))
            return fail(inconsistent());
        entry.name = records.substr(at + central_header_size, name_size);
        if (!apply_zip64(records.substr(at + central_header_size + name_size, extra_size), entry))
            return fail(inconsistent());
        entry.central_offset = static_cast<std::size_t>(directory.offset) + at;
        entry.central_size = record_size;
        each(std::move(entry));
        at += record_size;
    }
    return {};
}

// Inflates into exactly the recorded size, which the directory gives; a
// stream that would run past it shows a lying header without letting the
// entry grow.
std::expected<std::string, ZipReadError> inflate_entry(std::string_view stored, const ZipEntry& entry) {
    // One per thread, kept: a decompressor holds no state from one stream to
    // the next, and making and clearing one costs more than inflating a small
    // entry, of which a presentation has thousands.
    thread_local const std::unique_ptr<libdeflate_decompressor, decltype(&libdeflate_free_decompressor)> inflater(
        libdeflate_alloc_decompressor(), &libdeflate_free_decompressor);
    if (!inflater)
        return data_error("Malloc failure");
    // Left unfilled, only the pages the stream writes are touched: a directory
    // claiming far more than the data holds costs address space, not memory.
    std::string out;
    auto result = LIBDEFLATE_SUCCESS;
    std::size_t produced = 0;
    out.resize_and_overwrite(static_cast<std::size_t>(entry.size), [&](char* data, std::size_t size) {
        result = libdeflate_deflate_decompress(inflater.get(), stored.data(), stored.size(), data, size, &produced);
        return result == LIBDEFLATE_SUCCESS ? produced : 0;
    });
    switch (result) {
    case LIBDEFLATE_SUCCESS:
        break;
    case LIBDEFLATE_INSUFFICIENT_SPACE:
        return data_error(fmt::format("entry {} is longer than its recorded size", entry.name));
    default:
        return data_error("Compressed data invalid");
    }
    if (produced != entry.size)
        return data_error(fmt::format("entry {} is shorter than its recorded size", entry.name));
    return out;
}

// Where an entry's data lies, from the local header at `at` (`header` holds its
// fixed part) in an archive of `size` bytes; none when there is no header or
// the data runs past the end.
std::optional<std::pair<std::uint64_t, std::uint64_t>> data_span(std::string_view header, std::uint64_t at,
                                                                  std::uint64_t compressed_size, std::uint64_t size) {
    if (header.size() < local_header_size || read32(header, 0) != local_signature)
        return std::nullopt;
    const auto data = at + local_header_size + read16(header, 26) + read16(header, 28);
    if (data > size || compressed_size > size - data)
        return std::nullopt;
    return std::pair{data, data + compressed_size};
}

// Entries whose data overlap let a small archive unpack the same data under
// many names, past every ratio rule: refused, as Info-ZIP and Python do. Each
// span runs from the local header to the end of the data.
Result<void> check_no_overlap(std::vector<std::pair<std::uint64_t, std::uint64_t>> spans) {
    std::ranges::sort(spans);
    for (std::size_t i = 1; i < spans.size(); ++i)
        if (spans[i].first < spans[i - 1].second)
            return fail(inconsistent());
    return {};
}

} // namespace

struct ZipArchive::ReadTotals {
    std::atomic<std::uint64_t> size{0};
    std::atomic<std::uint64_t> stored{0};
};

ZipArchive::ZipArchive(std::string_view bytes, ZipLimits limits)
    : m_bytes(bytes), m_limits(limits), m_totals(std::make_shared<ReadTotals>()) {}

Result<ZipArchive> ZipArchive::open(std::string_view bytes, ZipLimits limits) {
    ZipArchive archive(bytes, limits);
    TRY(archive.read_directory());
    return archive;
}

Result<void> ZipArchive::read_directory() {
    const auto directory = find_directory({m_bytes, 0, {}});
    if (!directory)
        return fail(not_a_zip());
    m_comment = directory->comment;
    const auto records = m_bytes.substr(directory->offset, directory->size);
    if (directory->entries <= records.size() / central_header_size)
        m_entries.reserve(static_cast<std::size_t>(directory->entries));
    TRY(read_records(records, *directory, [&](ZipEntry entry) {
        locate_data(entry);
        m_index.try_emplace(entry.name, m_entries.size());
        m_entries.push_back(std::move(entry));
    }));
    std::vector<std::pair<std::uint64_t, std::uint64_t>> spans;
    for (const auto& entry : m_entries)
        if (entry.data_offset)
            spans.emplace_back(entry.local_offset, *entry.data_offset + entry.compressed_size);
    return check_no_overlap(std::move(spans));
}

Result<std::vector<ZipEntry>> read_zip_directory(std::uint64_t size, const ReadAt& read_at) {
    const auto read_error = [] { return fail(CoreError::convert("Read error")); };
    const auto tail_size = static_cast<std::size_t>(std::min<std::uint64_t>(size, end_search + zip64_locator_size));
    const auto tail = read_at(size - tail_size, tail_size);
    if (!tail)
        return read_error();
    const auto directory = find_directory({*tail, size - tail_size, read_at});
    if (!directory)
        return fail(not_a_zip());
    if (directory->size > std::numeric_limits<std::size_t>::max() ||
        directory->entries > directory->size / central_header_size)
        return fail(inconsistent());
    const auto records = read_at(directory->offset, static_cast<std::size_t>(directory->size));
    if (!records)
        return read_error();
    std::vector<ZipEntry> entries;
    entries.reserve(static_cast<std::size_t>(directory->entries));
    TRY(read_records(*records, *directory, [&](ZipEntry entry) { entries.push_back(std::move(entry)); }));
    // Only the fixed part of each local header is read, to refuse shared data
    // as opening the archive does.
    std::vector<std::pair<std::uint64_t, std::uint64_t>> spans;
    for (const auto& entry : entries) {
        if (entry.local_offset > size || size - entry.local_offset < local_header_size)
            continue;
        const auto header = read_at(entry.local_offset, local_header_size);
        if (!header)
            return read_error();
        if (const auto span = data_span(*header, entry.local_offset, entry.compressed_size, size))
            spans.emplace_back(entry.local_offset, span->second);
    }
    TRY(check_no_overlap(std::move(spans)));
    return entries;
}

Result<std::vector<ZipEntry>> zip_file_directory(const std::filesystem::path& path) {
    // Opened as every input is, a pipe not waited for; only the directory is read.
    auto file = TRY(disk::InputFile::open(path, std::numeric_limits<std::uintmax_t>::max()));
    std::optional<CoreError> failed;
    const auto read_at = [&](std::uint64_t at, std::size_t length) -> std::optional<std::string> {
        std::string bytes(length, '\0');
        auto read = file.fill_at(at, std::as_writable_bytes(std::span(bytes.data(), bytes.size())));
        if (read && *read == length)
            return bytes;
        if (!failed)
            failed = read ? CoreError::io(path, std::make_error_code(std::errc::io_error)) : read.error();
        return std::nullopt;
    };
    auto entries = read_zip_directory(file.size(), read_at);
    if (failed)
        return fail(std::move(*failed));
    return entries;
}

// The local header gives where the data starts; its other fields may disagree
// with the central record (or be zero behind a data descriptor) and are not used.
void ZipArchive::locate_data(ZipEntry& entry) const {
    const auto at = entry.local_offset;
    if (!fits(m_bytes, at, local_header_size))
        return;
    const auto span = data_span(m_bytes.substr(at, local_header_size), at, entry.compressed_size, m_bytes.size());
    if (!span)
        return;
    const std::size_t name_size = read16(m_bytes, at + 26);
    const std::size_t extra_size = read16(m_bytes, at + 28);
    const auto data = span->first;
    entry.data_offset = data;
    entry.record_end = data + entry.compressed_size;
    if (entry.flags & flag_descriptor) {
        // APPNOTE §4.3.9: optional signature, CRC, then 4- or 8-byte sizes.
        const auto extra = m_bytes.substr(at + local_header_size + name_size, extra_size);
        const bool wide = find_extra(extra, zip64_extra_id).offset != std::string_view::npos;
        const bool signed_descriptor = fits(m_bytes, entry.record_end, 4) &&
                                       read32(m_bytes, entry.record_end) == descriptor_signature;
        const std::uint64_t length = (signed_descriptor ? 4 : 0) + 4 + (wide ? 16 : 8);
        entry.record_end = std::min<std::uint64_t>(entry.record_end + length, m_bytes.size());
    }
}

std::optional<std::size_t> ZipArchive::find(std::string_view name) const {
    const auto found = m_index.find(name);
    if (found == m_index.end())
        return std::nullopt;
    return found->second;
}

std::expected<void, ZipReadError> ZipArchive::check_size(const ZipEntry& entry) const {
    const auto limit = [](std::string text) {
        return std::unexpected(ZipReadError{ZipReadError::Kind::Limit, std::move(text)});
    };
    if (entry.size > m_limits.max_entry_size)
        return limit(fmt::format("entry {} is larger than {} bytes", entry.name, m_limits.max_entry_size));
    if (entry.size > m_limits.ratio_threshold &&
        entry.size / std::max<std::uint64_t>(entry.compressed_size, 1) > m_limits.max_ratio)
        return limit(fmt::format("entry {} expands more than {} times", entry.name, m_limits.max_ratio));
    // Counted before inflating; a re-read counts again, which leaves the ratio as it was.
    const auto size = m_totals->size.fetch_add(entry.size, std::memory_order_relaxed) + entry.size;
    const auto stored = m_totals->stored.fetch_add(entry.compressed_size, std::memory_order_relaxed) +
                        entry.compressed_size;
    if (size > m_limits.total_ratio_threshold && size / std::max<std::uint64_t>(stored, 1) > m_limits.max_ratio)
        return limit(fmt::format("entries read expand more than {} times together", m_limits.max_ratio));
    return {};
}

std::expected<std::string, ZipReadError> ZipArchive::read(std::size_t index) const {
    const auto& entry = m_entries.at(index);
    if (!entry.data_offset)
        return data_error("Local header unreadable");
    if (entry.flags & flag_encrypted)
        return data_error("Encryption method not supported");
    if (entry.method != method_stored && entry.method != method_deflated)
        return data_error("Compression method not supported");
    if (auto checked = check_size(entry); !checked)
        return std::unexpected(std::move(checked).error());
    const auto stored = m_bytes.substr(static_cast<std::size_t>(*entry.data_offset),
                                       static_cast<std::size_t>(entry.compressed_size));
    std::string out;
    if (entry.method == method_stored) {
        if (stored.size() != entry.size)
            return data_error(fmt::format("entry {} is {} than its recorded size", entry.name,
                                          stored.size() > entry.size ? "longer" : "shorter"));
        out.assign(stored);
    } else {
        auto inflated = inflate_entry(stored, entry);
        if (!inflated)
            return inflated;
        out = std::move(*inflated);
    }
    if (libdeflate_crc32(0, out.data(), out.size()) != entry.crc)
        return data_error("Invalid checksum");
    return out;
}

std::optional<std::string_view> ZipArchive::local_record(std::size_t index) const {
    const auto& entry = m_entries.at(index);
    if (!entry.data_offset)
        return std::nullopt;
    return m_bytes.substr(static_cast<std::size_t>(entry.local_offset),
                          static_cast<std::size_t>(entry.record_end - entry.local_offset));
}

std::string_view ZipArchive::central_record(std::size_t index) const {
    const auto& entry = m_entries.at(index);
    return m_bytes.substr(entry.central_offset, entry.central_size);
}

} // namespace core::document::package
