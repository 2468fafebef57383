#include "core/package/zip_writer.hpp"

#include <fmt/format.h>
#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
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

// What zlib asks for while it compresses one piece, taken from a block the
// calling thread allocated, so that the pool's threads allocate nothing: each
// thread's allocator arena would otherwise keep a compressor's worth of
// memory after the pieces are done.
class PieceMemory {
public:
    static voidpf take(voidpf opaque, uInt items, uInt size) {
        auto& memory = *static_cast<PieceMemory*>(opaque);
        const std::size_t wanted = std::size_t{items} * size;
        const std::size_t rounded = (wanted + 15) & ~std::size_t{15};
        if (rounded > block_size - memory.m_used)
            return std::malloc(wanted); // a zlib that asks for more than this one
        auto* taken = memory.m_block.get() + memory.m_used;
        memory.m_used += rounded;
        return taken;
    }
    static void give_back(voidpf opaque, voidpf address) {
        auto& memory = *static_cast<PieceMemory*>(opaque);
        const auto* at = static_cast<const std::byte*>(address);
        if (at < memory.m_block.get() || at >= memory.m_block.get() + block_size)
            std::free(address);
    }

private:
    // The state, window, hash chains and pending buffer deflateInit2 makes for a 32 KiB window at memLevel 8.
    static constexpr std::size_t block_size = std::size_t{320} << 10;
    std::unique_ptr<std::byte[]> m_block = std::make_unique_for_overwrite<std::byte[]>(block_size);
    std::size_t m_used = 0;
};

// One piece of a raw deflate stream. It is primed with the up to 32 KiB
// `before` it, so its matches reach back across the cut as one stream's would,
// and ends on a byte boundary (a sync flush) unless it is the last, which ends
// the stream. Pieces made so, laid end to end, are one valid stream.
bool deflate_piece(std::string_view before, std::string_view input, bool last, Deflated& piece, PieceMemory& memory) noexcept {
    z_stream stream{};
    stream.zalloc = &PieceMemory::take;
    stream.zfree = &PieceMemory::give_back;
    stream.opaque = &memory;
    if (deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return false;
    bool ok = true;
    try {
        if (!before.empty())
            ok = deflateSetDictionary(&stream, reinterpret_cast<const Bytef*>(before.data()), static_cast<uInt>(before.size())) == Z_OK;
        piece.crc = static_cast<std::uint32_t>(crc32_z(0, reinterpret_cast<const Bytef*>(input.data()), input.size()));
        piece.size = input.size();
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

// The pieces of `text` from `begin` on, cut every piece_size bytes and each
// primed with what lies before it in `text`, compressed on the shared
// runtime's blocking pool and appended to `out`. The cuts depend on the sizes
// alone, so the bytes written do not depend on how many threads there are. The
// last piece ends the stream when `last`.
Result<void> deflate_pieces(std::string_view text, std::size_t begin, bool last, Deflated& out) {
    const std::size_t count = std::max<std::size_t>(1, (text.size() - begin + piece_size - 1) / piece_size);
    std::vector<Deflated> pieces(count);
    std::vector<PieceMemory> memory(count);
    // The pieces' output room too is made here, above the most deflate_piece asks for.
    for (std::size_t i = 0; i < count; ++i) {
        const auto from = begin + i * piece_size;
        const auto length = std::min(piece_size, text.size() - std::min(text.size(), from));
        pieces[i].bytes.reserve(compressBound(static_cast<uLong>(length)) + 64);
    }
    std::vector<char> ok(count, 0);
    runtime::spread(count, [&](std::size_t i) {
        const auto from = begin + i * piece_size;
        const auto to = std::min(text.size(), from + piece_size);
        const auto primed = from > window_size ? from - window_size : 0;
        ok[i] = deflate_piece(text.substr(primed, from - primed), text.substr(from, to - from), last && i + 1 == count,
                              pieces[i], memory[i]) ? 1 : 0;
    });
    if (std::ranges::find(ok, 0) != ok.end())
        return fail(CoreError::convert("Zlib error: cannot compress"));
    std::size_t total = out.bytes.size();
    for (const auto& piece : pieces)
        total += piece.bytes.size();
    out.bytes.reserve(total);
    for (const auto& piece : pieces) {
        out.bytes += piece.bytes;
        out.crc = out.size == 0 ? piece.crc
                                : static_cast<std::uint32_t>(crc32_combine(out.crc, piece.crc, static_cast<z_off_t>(piece.size)));
        out.size += piece.size;
    }
    return {};
}

Result<Deflated> deflate_bytes(std::string_view bytes) {
    if (bytes.size() >= narrow_limit)
        return fail(CoreError::convert("entry too large for a ZIP without large-file records"));
    Deflated out;
    TRY(deflate_pieces(bytes, 0, true, out));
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

// Two megabytes of content a batch: enough pieces for the pool's threads.
constexpr std::size_t batch_pieces = 16;

Result<void> DeflateStream::append(std::string_view text) {
    m_held += text;
    if (m_held.size() - m_window > batch_pieces * piece_size)
        return compress(false);
    return {};
}

Result<void> DeflateStream::compress(bool last) {
    const std::size_t open = m_held.size() - m_window;
    // A piece is the last only once nothing follows it, so one byte at least stays.
    const std::size_t taken = last ? open : (open - 1) / piece_size * piece_size;
    if (!last && taken == 0)
        return {};
    if (m_out.size + open >= narrow_limit)
        return fail(CoreError::convert("entry too large for a ZIP without large-file records"));
    const std::string_view through(m_held.data(), m_window + taken);
    TRY(deflate_pieces(through, m_window, last, m_out));
    const std::size_t window = std::min(window_size, through.size());
    m_held.erase(0, through.size() - window);
    m_window = window;
    return {};
}

Result<Deflated> DeflateStream::finish() && {
    TRY(compress(true));
    return std::move(m_out);
}

Result<std::string> inflated(const Deflated& entry) {
    std::string out;
    z_stream stream{};
    if (inflateInit2(&stream, -MAX_WBITS) != Z_OK)
        return fail(CoreError::convert("Zlib error: cannot inflate"));
    bool ok = entry.size < narrow_limit && entry.bytes.size() < narrow_limit;
    if (ok) {
        out.resize(static_cast<std::size_t>(entry.size));
        stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(entry.bytes.data()));
        stream.avail_in = static_cast<uInt>(entry.bytes.size());
        stream.next_out = reinterpret_cast<Bytef*>(out.data());
        stream.avail_out = static_cast<uInt>(out.size());
        ok = ::inflate(&stream, Z_FINISH) == Z_STREAM_END && stream.total_out == entry.size;
    }
    inflateEnd(&stream);
    if (!ok || crc32_z(0, reinterpret_cast<const Bytef*>(out.data()), out.size()) != entry.crc)
        return fail(CoreError::convert("Compressed data invalid"));
    return out;
}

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
    Deflated made;
    const Deflated* deflated = entry.deflated;
    if (!deflated && entry.method == NewEntry::Method::Deflated) {
        made = TRY(deflate_bytes(entry.bytes));
        deflated = &made;
    } else if (!deflated) {
        made.crc = static_cast<std::uint32_t>(crc32_z(0, reinterpret_cast<const Bytef*>(entry.bytes.data()), entry.bytes.size()));
        made.size = entry.bytes.size();
    }
    const auto method = deflated ? NewEntry::Method::Deflated : NewEntry::Method::Stored;
    const std::string_view stored = deflated ? std::string_view(deflated->bytes) : entry.bytes;
    const std::uint64_t size = deflated ? deflated->size : made.size;
    const auto crc = deflated ? deflated->crc : made.crc;
    if (size >= narrow_limit || stored.size() >= narrow_limit || m_out.size() >= narrow_limit)
        return fail(CoreError::convert(fmt::format("entry {} too large for a ZIP without large-file records", entry.name)));
    if (entry.name.size() > 0xFFFF)
        return fail(CoreError::convert("entry name too long"));
    const std::uint16_t needed = method == NewEntry::Method::Deflated ? 20 : 10;
    const std::uint16_t flags = is_ascii(entry.name) ? 0 : flag_utf8;
    const auto offset = m_out.size();
    // The fields from "version needed" to "extra field length" are the same
    // in both headers (APPNOTE §4.3.7, §4.3.12).
    std::string shared;
    put_le(shared, needed, 2);
    put_le(shared, flags, 2);
    put_le(shared, static_cast<std::uint16_t>(method), 2);
    put_le(shared, entry.dos_time, 2);
    put_le(shared, entry.dos_date, 2);
    put_le(shared, crc, 4);
    put_le(shared, stored.size(), 4);
    put_le(shared, size, 4);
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
