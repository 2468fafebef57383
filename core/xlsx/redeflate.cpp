#include "core/xlsx/xlsx.hpp"

#include <zlib.h>

#include <algorithm>

namespace core::workbook::package {
namespace {

constexpr std::size_t window_size = std::size_t{32} << 10;

// A point between two deflate blocks: the content offset and the bit offset
// in the stream where the next block starts.
struct Boundary {
    std::uint64_t out = 0;
    std::uint64_t bit = 0;
};

const Bytef* data_of(std::string_view bytes) { return reinterpret_cast<const Bytef*>(bytes.data()); }

// The type of the block whose header starts at `bit`: 0 stored, 1 fixed,
// 2 dynamic codes.
unsigned block_type(std::string_view stream, std::uint64_t bit) {
    const auto at = [&](std::uint64_t i) -> unsigned {
        return i / 8 < stream.size() ? (static_cast<unsigned char>(stream[i / 8]) >> (i % 8)) & 1u : 0u;
    };
    return at(bit + 1) | (at(bit + 2) << 1);
}

// The last block boundary at or before `from`, and one at or past `until`
// from which the rest can be moved to start on a byte: none for the second
// when the stream ends first. Moved by some bits, a stored block after it
// would lose its alignment (a stream compressed in pieces has one at each
// piece's end), so a boundary that needs no move wins, and one that does is
// taken only when no stored block follows it.
bool boundaries(std::string_view stream, std::uint64_t from, std::uint64_t until, Boundary& first,
                std::optional<Boundary>& second) {
    z_stream s{};
    if (inflateInit2(&s, -MAX_WBITS) != Z_OK)
        return false;
    std::vector<Bytef> sink(std::size_t{1} << 16);
    s.next_in = const_cast<Bytef*>(data_of(stream));
    s.avail_in = static_cast<uInt>(stream.size());
    bool ok = true;
    std::optional<Boundary> unaligned;
    bool stored_after = false;
    while (true) {
        s.next_out = sink.data();
        s.avail_out = static_cast<uInt>(sink.size());
        const int status = inflate(&s, Z_BLOCK);
        if (status == Z_STREAM_END)
            break;
        if (status != Z_OK || (s.avail_in == 0 && s.avail_out != 0 && !(s.data_type & 128))) {
            ok = false;
            break;
        }
        // After an end-of-block code: the next block starts here.
        if ((s.data_type & 128) && !(s.data_type & 64)) {
            Boundary at{s.total_out, std::uint64_t(s.total_in) * 8 - std::uint64_t(s.data_type & 7)};
            if (at.out <= from) {
                first = at;
            } else if (at.out >= until) {
                if (at.bit % 8 == 0) {
                    second = at;
                    break;
                }
                if (!unaligned)
                    unaligned = at;
                stored_after = stored_after || block_type(stream, at.bit) == 0;
            }
        }
    }
    inflateEnd(&s);
    if (!second && unaligned && !stored_after)
        second = unaligned;
    return ok && s.total_in <= stream.size();
}

} // namespace

std::optional<document::package::Deflated> redeflated(std::string_view stream, std::string_view text, const Changed& changed) {
    if (changed.from > changed.to)
        return std::nullopt;
    Boundary first;
    std::optional<Boundary> second;
    if (!boundaries(stream, changed.from, std::uint64_t(changed.to) + window_size, first, second))
        return std::nullopt;
    // Nothing kept: compressing it all is as quick.
    if (first.out == 0 && !second)
        return std::nullopt;
    const std::uint64_t begin = first.out;
    const std::int64_t end = second ? std::int64_t(second->out) + changed.growth : std::int64_t(text.size());
    if (end < std::int64_t(begin) || end > std::int64_t(text.size()) || first.bit > std::uint64_t(stream.size()) * 8)
        return std::nullopt;

    document::package::Deflated out;
    out.size = text.size();
    out.bytes.assign(stream.substr(0, first.bit / 8));
    z_stream d{};
    if (deflateInit2(&d, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return std::nullopt;
    bool ok = true;
    const std::uint64_t primed = begin > window_size ? begin - window_size : 0;
    if (begin > primed)
        ok = deflateSetDictionary(&d, data_of(text.substr(primed)), static_cast<uInt>(begin - primed)) == Z_OK;
    // The bits of the last kept byte go first, so the new blocks follow the kept ones bit for bit.
    if (const int bits = int(first.bit % 8); ok && bits != 0)
        ok = deflatePrime(&d, bits, static_cast<unsigned char>(stream[first.bit / 8]) & ((1 << bits) - 1)) == Z_OK;
    const std::string_view middle = text.substr(begin, std::size_t(end - std::int64_t(begin)));
    std::string piece(deflateBound(&d, static_cast<uLong>(middle.size())) + 64, '\0');
    d.next_in = const_cast<Bytef*>(data_of(middle));
    d.avail_in = static_cast<uInt>(middle.size());
    d.next_out = reinterpret_cast<Bytef*>(piece.data());
    d.avail_out = static_cast<uInt>(piece.size());
    // A sync flush ends the new blocks on a byte boundary and leaves the stream open.
    const int status = ok ? deflate(&d, second ? Z_SYNC_FLUSH : Z_FINISH) : Z_STREAM_ERROR;
    ok = ok && (second ? status == Z_OK && d.avail_in == 0 && d.avail_out > 0 : status == Z_STREAM_END);
    piece.resize(d.total_out);
    deflateEnd(&d);
    if (!ok)
        return std::nullopt;
    out.bytes += piece;
    if (second) {
        // The kept blocks after the change, moved to start on the byte boundary.
        const std::size_t at = second->bit / 8;
        const unsigned shift = unsigned(second->bit % 8);
        if (shift == 0) {
            out.bytes.append(stream.substr(at));
        } else {
            const std::size_t count = stream.size() - at;
            const std::size_t start = out.bytes.size();
            out.bytes.resize(start + count);
            for (std::size_t i = 0; i < count; ++i) {
                const unsigned low = static_cast<unsigned char>(stream[at + i]) >> shift;
                const unsigned high = at + i + 1 < stream.size() ? static_cast<unsigned char>(stream[at + i + 1]) << (8 - shift) : 0;
                out.bytes[start + i] = static_cast<char>((low | high) & 0xFF);
            }
        }
    }
    out.crc = static_cast<std::uint32_t>(crc32_z(0, data_of(text), text.size()));
    return out;
}

} // namespace core::workbook::package
