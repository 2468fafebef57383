#include "core/package/zip_writer.hpp"

#include <fmt/format.h>
#include <zlib.h>

#include <algorithm>
#include <limits>
#include <new>
#include <vector>

#include "core/package/zip_format.hpp"
#include "core/runtime/spread.hpp"

namespace core::document::package {
namespace {

using namespace zip_format;

constexpr std::uint64_t narrow_limit = 0xFFFFFFFF;

constexpr std::size_t piece_size = std::size_t{128} << 10;
constexpr std::size_t window_size = std::size_t{32} << 10;

struct Deflated {
    std::string bytes;
    std::uint32_t crc = 0;
};

// One piece of a raw deflate stream. It is primed with the 32 KiB before it,
// so its matches reach back across the cut as one stream's would, and ends on
// a byte boundary (a sync flush) unless it is the last, which ends the stream.
// Pieces made so, laid end to end, are one valid stream.
bool deflate_piece(std::string_view whole, std::size_t begin, std::size_t end, Deflated& piece) noexcept {
    const bool last = end == whole.size();
    z_stream stream{};
    if (deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return false;
    bool ok = true;
    try {
        const auto primed = begin > window_size ? begin - window_size : 0;
        if (begin > primed)
            ok = deflateSetDictionary(&stream, reinterpret_cast<const Bytef*>(whole.data() + primed),
                                      static_cast<uInt>(begin - primed)) == Z_OK;
        const auto input = whole.substr(begin, end - begin);
        piece.crc = static_cast<std::uint32_t>(crc32_z(0, reinterpret_cast<const Bytef*>(input.data()), input.size()));
        // Room for the worst case, plus the flush marker of a piece that is not last.
        piece.bytes.resize(deflateBound(&stream, static_cast<uLong>(input.size())) + 16);
        stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(input.data()));
        stream.avail_in = static_cast<uInt>(input.size());
        stream.next_out = reinterpret_cast<Bytef*>(piece.bytes.data());
        stream.avail_out = static_cast<uInt>(piece.bytes.size());
        const int status = ok ? deflate(&stream, last ? Z_FINISH : Z_SYNC_FLUSH) : Z_STREAM_ERROR;
        // A sync flush is complete when it leaves output room unused.
        ok = last ? status == Z_STREAM_END : status == Z_OK && stream.avail_in == 0 && stream.avail_out > 0;
        piece.bytes.resize(stream.total_out);
    } catch (const std::bad_alloc&) {
        ok = false;
    }
    deflateEnd(&stream);
    return ok;
}

// Large entries are compressed a piece at a time on the shared runtime's
// blocking pool; the cuts depend on the size alone, so the bytes written do
// not depend on how many threads there are.
Result<Deflated> deflate_bytes(std::string_view bytes) {
    if (bytes.size() >= narrow_limit)
        return fail(CoreError::convert("entry too large for a ZIP without large-file records"));
    const std::size_t count = std::max<std::size_t>(1, (bytes.size() + piece_size - 1) / piece_size);
    std::vector<Deflated> pieces(count);
    std::vector<char> ok(count, 0);
    runtime::spread(count, [&](std::size_t i) {
        const auto begin = i * piece_size;
        ok[i] = deflate_piece(bytes, begin, std::min(bytes.size(), begin + piece_size), pieces[i]) ? 1 : 0;
    });
    if (std::ranges::find(ok, 0) != ok.end())
        return fail(CoreError::convert("Zlib error: cannot compress"));
    Deflated out = std::move(pieces.front());
    std::size_t total = 0;
    for (const auto& piece : pieces)
        total += piece.bytes.size();
    out.bytes.reserve(total);
    for (std::size_t i = 1; i < count; ++i) {
        out.bytes += pieces[i].bytes;
        const auto length = std::min(bytes.size(), (i + 1) * piece_size) - i * piece_size;
        out.crc = static_cast<std::uint32_t>(crc32_combine(out.crc, pieces[i].crc, static_cast<z_off_t>(length)));
    }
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
    Deflated deflated;
    std::string_view stored = entry.bytes;
    if (entry.method == NewEntry::Method::Deflated) {
        deflated = TRY(deflate_bytes(entry.bytes));
        stored = deflated.bytes;
    } else {
        deflated.crc = static_cast<std::uint32_t>(
            crc32_z(0, reinterpret_cast<const Bytef*>(entry.bytes.data()), entry.bytes.size()));
    }
    if (entry.bytes.size() >= narrow_limit || stored.size() >= narrow_limit || m_out.size() >= narrow_limit)
        return fail(CoreError::convert(fmt::format("entry {} too large for a ZIP without large-file records", entry.name)));
    if (entry.name.size() > 0xFFFF)
        return fail(CoreError::convert("entry name too long"));
    const auto crc = deflated.crc;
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
