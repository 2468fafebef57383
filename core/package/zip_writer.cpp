#include "core/package/zip_writer.hpp"

#include <fmt/format.h>
#include <zlib.h>

#include <limits>

#include "core/package/zip_format.hpp"

namespace core::document::package {
namespace {

using namespace zip_format;

constexpr std::uint64_t narrow_limit = 0xFFFFFFFF;

Result<std::string> deflate_bytes(std::string_view bytes) {
    if (bytes.size() >= narrow_limit)
        return fail(CoreError::convert("entry too large for a ZIP without large-file records"));
    z_stream stream{};
    if (deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return fail(CoreError::convert("Zlib error: out of memory"));
    std::string out(deflateBound(&stream, static_cast<uLong>(bytes.size())), '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    stream.avail_in = static_cast<uInt>(bytes.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    const int status = deflate(&stream, Z_FINISH);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    if (status != Z_STREAM_END)
        return fail(CoreError::convert("Zlib error: cannot compress"));
    return out;
}

bool is_ascii(std::string_view text) {
    for (char c : text) {
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    }
    return true;
}

// Where the central record keeps its local-header offset: the fixed field, or
// the ZIP64 extra field when the fixed one says 0xFFFFFFFF (APPNOTE §4.5.3).
std::optional<std::size_t> offset_field(std::string_view record, std::size_t& width) {
    width = 4;
    if (read32(record, 42) != narrow_limit)
        return 42;
    const std::size_t name_size = read16(record, 28);
    const std::size_t extra_size = read16(record, 30);
    const auto extra = record.substr(central_header_size + name_size, extra_size);
    const auto block = find_extra(extra, zip64_extra_id);
    std::size_t skip = (read32(record, 24) == narrow_limit ? 8 : 0) + (read32(record, 20) == narrow_limit ? 8 : 0);
    if (block.offset == std::string_view::npos || skip + 8 > block.size)
        return std::nullopt;
    width = 8;
    return central_header_size + name_size + block.offset + skip;
}

} // namespace

Result<void> ZipWriter::copy(const ZipArchive& archive, std::size_t index) {
    const auto local = archive.local_record(index);
    if (!local)
        return fail(CoreError::convert(fmt::format("cannot locate the data of {}", archive.entries()[index].name)));
    std::string record(archive.central_record(index));
    std::size_t width = 4;
    const auto field = offset_field(record, width);
    if (!field || (width == 4 && m_out.size() >= narrow_limit))
        return fail(CoreError::convert("archive too large for its entries' records"));
    write_le(record, *field, m_out.size(), width);
    m_out.append(*local);
    m_directory += record;
    ++m_count;
    return {};
}

Result<void> ZipWriter::add(const NewEntry& entry) {
    std::string deflated;
    std::string_view stored = entry.bytes;
    if (entry.method == NewEntry::Method::Deflated) {
        deflated = TRY(deflate_bytes(entry.bytes));
        stored = deflated;
    }
    if (entry.bytes.size() >= narrow_limit || stored.size() >= narrow_limit || m_out.size() >= narrow_limit)
        return fail(CoreError::convert(fmt::format("entry {} too large for a ZIP without large-file records", entry.name)));
    if (entry.name.size() > 0xFFFF)
        return fail(CoreError::convert("entry name too long"));
    const auto crc = crc32_z(0, reinterpret_cast<const Bytef*>(entry.bytes.data()), entry.bytes.size());
    const std::uint16_t needed = entry.method == NewEntry::Method::Deflated ? 20 : 10;
    const std::uint16_t flags = is_ascii(entry.name) ? 0 : flag_utf8;
    const auto offset = m_out.size();
    // The fields from "version needed" to "extra field length" are the same
    // in both headers (APPNOTE §4.3.7, §4.3.12).
    std::string shared;
    put_le(shared, needed, 2);
    put_le(shared, flags, 2);
    put_le(shared, static_cast<std::uint16_t>(entry.method), 2);
    put_le(shared, entry.dos_time, 2);
    put_le(shared, entry.dos_date, 2);
    put_le(shared, crc, 4);
    put_le(shared, stored.size(), 4);
    put_le(shared, entry.bytes.size(), 4);
    put_le(shared, entry.name.size(), 2);
    put_le(shared, 0, 2);

    put_le(m_out, local_signature, 4);
    m_out += shared;
    m_out += entry.name;
    m_out += stored;

    put_le(m_directory, central_signature, 4);
    put_le(m_directory, entry.made_by, 2);
    m_directory += shared;
    put_le(m_directory, 0, 2); // comment length
    put_le(m_directory, 0, 2); // disk number
    put_le(m_directory, 0, 2); // internal attributes
    put_le(m_directory, entry.external_attributes, 4);
    put_le(m_directory, offset, 4);
    m_directory += entry.name;
    ++m_count;
    return {};
}

Result<std::string> ZipWriter::finish(std::string_view comment) && {
    if (comment.size() > 0xFFFF)
        return fail(CoreError::convert("archive comment too long"));
    const std::uint64_t offset = m_out.size();
    const std::uint64_t size = m_directory.size();
    m_out += m_directory;
    const bool wide = m_count >= 0xFFFF || offset >= narrow_limit || size >= narrow_limit;
    if (wide) {
        // APPNOTE §4.3.14 and §4.3.15: the ZIP64 end record and its locator.
        const std::uint64_t record = m_out.size();
        put_le(m_out, zip64_end_signature, 4);
        put_le(m_out, zip64_end_size - 12, 8);
        put_le(m_out, (3 << 8) | 45, 2);
        put_le(m_out, 45, 2);
        put_le(m_out, 0, 4);
        put_le(m_out, 0, 4);
        put_le(m_out, m_count, 8);
        put_le(m_out, m_count, 8);
        put_le(m_out, size, 8);
        put_le(m_out, offset, 8);
        put_le(m_out, zip64_locator_signature, 4);
        put_le(m_out, 0, 4);
        put_le(m_out, record, 8);
        put_le(m_out, 1, 4);
    }
    const auto narrow = [&](std::uint64_t value, std::uint64_t most) { return wide ? most : value; };
    put_le(m_out, end_signature, 4);
    put_le(m_out, 0, 2);
    put_le(m_out, 0, 2);
    put_le(m_out, narrow(m_count, 0xFFFF), 2);
    put_le(m_out, narrow(m_count, 0xFFFF), 2);
    put_le(m_out, narrow(size, narrow_limit), 4);
    put_le(m_out, narrow(offset, narrow_limit), 4);
    put_le(m_out, comment.size(), 2);
    m_out += comment;
    return std::move(m_out);
}

} // namespace core::document::package
