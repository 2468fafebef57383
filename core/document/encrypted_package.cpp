/*
 * Tells whether a file or a block of memory is an OLE compound file with an encrypted office
 * package inside, and builds the error to report for one. Both public checks wrap their source in
 * a `ReadAt` callback, so a single walk serves both and fetches just the pieces it asks for. After
 * the header check, `CompoundFile` collects the allocation table's sectors, then follows the
 * directory's sector chain through that table, looking at each entry's name. A short read or a
 * broken chain gives false, not an error.
 */
#include "core/document/encrypted_package.hpp"

#include <fmt/format.h>

#include <cstdint>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace core::document {
namespace {

constexpr std::string_view magic = "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1";
constexpr std::size_t header_size = 512;
constexpr std::size_t entry_size = 128;
// These 4-byte entries start at 0x4C and end exactly at byte 512 (76 + 109 * 4), so a full header
// covers them all.
constexpr std::size_t header_difat_entries = 109;
// Sector numbers from here up mark free sectors and chain ends.
constexpr std::uint32_t first_special = 0xFFFFFFFA;
// A chain longer than this is a loop or no directory at all.
constexpr std::size_t max_chain = 4096;
constexpr std::uint8_t stream_entry = 2;

// `size` bytes at `offset`, fewer past the end.
using ReadAt = std::function<std::string(std::uint64_t offset, std::size_t size)>;

// Reads little-endian whatever the host's order. The cast to unsigned char keeps bytes from 0x80
// up from sign-extending into the higher ones. The caller makes sure that four bytes are there.
std::uint32_t u32(std::string_view s, std::size_t at) {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < 4; ++i)
        value |= static_cast<std::uint32_t>(static_cast<unsigned char>(s[at + i])) << (8 * i);
    return value;
}

std::uint16_t u16(std::string_view s, std::size_t at) {
    return static_cast<std::uint16_t>(static_cast<unsigned char>(s[at]) | (static_cast<unsigned char>(s[at + 1]) << 8));
}

// Expects a full 128-byte directory entry. Names are stored in UTF-16, and the length at 0x40 is
// in bytes with the closing zero included: (16 + 1) * 2 = 34 for this name.
bool names_encrypted_package(std::string_view entry) {
    constexpr std::string_view name = "EncryptedPackage";
    if (static_cast<std::uint8_t>(entry[0x42]) != stream_entry || u16(entry, 0x40) != (name.size() + 1) * 2)
        return false;
    for (std::size_t i = 0; i < name.size(); ++i)
        if (u16(entry, 2 * i) != static_cast<unsigned char>(name[i]))
            return false;
    return true;
}

// Serves one check: a second call would append to `m_table` again. It keeps only a reference to
// the reader, which must outlive it.
class CompoundFile {
public:
    // `m_shift` is read from the member, not from the moved-from parameter. This relies on
    // `m_header` being declared before it.
    CompoundFile(const ReadAt& read_at, std::string header)
        : m_read_at(read_at), m_header(std::move(header)), m_shift(u16(m_header, 0x1E)) {}

    bool holds_encrypted_package() {
        // Sectors are 512 or 4096 bytes; other values end here, before they are used as a shift.
        if (m_shift != 9 && m_shift != 12)
            return false;
        // Has to run before `next_sector`, which looks sectors up in the table.
        locate_allocation_table();
        std::uint32_t sector = u32(m_header, 0x30);
        // The hop limit ends a chain that loops back on itself.
        for (std::size_t hops = 0; sector < first_special && hops < max_chain; ++hops) {
            const std::string bytes = read_sector(sector);
            if (bytes.size() < sector_size())
                return false;
            for (std::size_t at = 0; at + entry_size <= bytes.size(); at += entry_size)
                if (names_encrypted_package(std::string_view(bytes).substr(at, entry_size)))
                    return true;
            auto next = next_sector(sector);
            if (!next)
                return false;
            sector = *next;
        }
        return false;
    }

private:
    std::size_t sector_size() const { return std::size_t{1} << m_shift; }
    std::size_t per_sector() const { return sector_size() / 4; }
    std::string read_sector(std::uint32_t sector) const {
        // The header takes the place before sector 0, hence the + 1: with 512-byte sectors, sector
        // 3 starts at 2048. Widening before the shift keeps large sector numbers from overflowing.
        return m_read_at((static_cast<std::uint64_t>(sector) + 1) << m_shift, sector_size());
    }

    // The sectors of the allocation table: the header's list, then the chain of list sectors.
    void locate_allocation_table() {
        const std::uint32_t count = u32(m_header, 0x2C);
        for (std::size_t i = 0; i < header_difat_entries && m_table.size() < count; ++i) {
            const std::uint32_t sector = u32(m_header, 0x4C + 4 * i);
            if (sector >= first_special)
                return;
            m_table.push_back(sector);
        }
        std::uint32_t list = u32(m_header, 0x44);
        for (std::size_t hops = 0; list < first_special && m_table.size() < count && hops < max_chain; ++hops) {
            const std::string bytes = read_sector(list);
            if (bytes.size() < sector_size())
                return;
            // The last 4 bytes of a list sector link to the next one, so a 512-byte sector holds
            // 127 entries, not 128.
            for (std::size_t i = 0; i + 1 < per_sector() && m_table.size() < count; ++i)
                m_table.push_back(u32(bytes, 4 * i));
            list = u32(bytes, sector_size() - 4);
        }
    }

    std::optional<std::uint32_t> next_sector(std::uint32_t sector) {
        // Each table sector covers `per_sector()` sectors: at 128 entries, sector 300 is entry 44
        // of table sector 2.
        const std::size_t index = sector / per_sector();
        if (index >= m_table.size())
            return std::nullopt;
        // Neighbouring links mostly share a table sector, so each is read once and kept, a short
        // read included.
        auto [cached, fresh] = m_table_sectors.try_emplace(index);
        if (fresh)
            cached->second = read_sector(m_table[index]);
        if (cached->second.size() < sector_size())
            return std::nullopt;
        return u32(cached->second, 4 * (sector % per_sector()));
    }

    const ReadAt& m_read_at;
    std::string m_header;
    std::uint16_t m_shift;
    std::vector<std::uint32_t> m_table;
    std::map<std::size_t, std::string> m_table_sectors;
};

bool holds_encrypted_package(const ReadAt& read_at) {
    // The length is checked before anything else, because the header's fields are later read
    // without bounds checks.
    std::string header = read_at(0, header_size);
    if (header.size() < header_size || !header.starts_with(magic))
        return false;
    return CompoundFile(read_at, std::move(header)).holds_encrypted_package();
}

} // namespace

bool is_encrypted_package(std::span<const std::byte> bytes) {
    const std::string_view all(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    return holds_encrypted_package([&](std::uint64_t offset, std::size_t size) {
        // `substr` throws for an offset past the end, so that case is answered with an empty
        // string; a size reaching past the end is cut by `substr` itself.
        return offset >= all.size() ? std::string() : std::string(all.substr(offset, size));
    });
}

bool is_encrypted_package(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return false;
    return holds_encrypted_package([&](std::uint64_t offset, std::size_t size) {
        std::string out(size, '\0');
        // An earlier short read leaves the fail bit set, which would make the seek fail.
        file.clear();
        if (!file.seekg(static_cast<std::streamoff>(offset)))
            return std::string();
        file.read(out.data(), static_cast<std::streamsize>(size));
        // Cut to what was really read, since callers recognise a short read by the length.
        out.resize(static_cast<std::size_t>(file.gcount()));
        return out;
    });
}

CoreError password_protected(std::string_view what) {
    return CoreError::convert(fmt::format(
        "{} is password-protected (encrypted); remove the password in the program that set it, then open it again", what));
}

} // namespace core::document
