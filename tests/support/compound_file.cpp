/*
 * Builds the whole file in memory as header, allocation table, directory and stream data, in that
 * order. Sector numbers are handed out by one running counter, first to the directory and then to
 * each stream, and the final concatenation must follow the same order or the chains would point at
 * the wrong bytes. Sector 0 is the table and the header has no number, so sector n starts at byte
 * (n + 1) * 512.
 */
#include "tests/support/compound_file.hpp"

#include <cstdint>

namespace test_support {
namespace {

constexpr std::size_t sector = 512;
constexpr std::size_t entry_size = 128;
constexpr std::uint32_t free_sector = 0xFFFFFFFF;
constexpr std::uint32_t end_of_chain = 0xFFFFFFFE;
constexpr std::uint32_t table_sector = 0xFFFFFFFD;
constexpr std::uint32_t no_stream = 0xFFFFFFFF;

// Both put functions write the low byte first and overwrite bytes in place, so `out` must already
// reach past the field.
void put16(std::string& out, std::size_t at, std::uint16_t v) {
    out[at] = static_cast<char>(v & 0xFF);
    out[at + 1] = static_cast<char>(v >> 8);
}

void put32(std::string& out, std::size_t at, std::uint32_t v) {
    for (std::size_t i = 0; i < 4; ++i)
        out[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

std::string entry(const std::string& name, std::uint8_t type, std::uint32_t right, std::uint32_t child, std::uint32_t start,
                  std::uint32_t size) {
    std::string out(entry_size, '\0');
    for (std::size_t i = 0; i < name.size() && i < 31; ++i)
        put16(out, 2 * i, static_cast<unsigned char>(name[i]));
    // The length is in bytes and counts the terminating zero: "Root Entry" has 10 characters,
    // giving (10 + 1) * 2 = 22.
    put16(out, 0x40, static_cast<std::uint16_t>((name.size() + 1) * 2));
    out[0x42] = static_cast<char>(type);
    out[0x43] = 1; // black
    put32(out, 0x44, no_stream);
    put32(out, 0x48, right);
    put32(out, 0x4C, child);
    put32(out, 0x74, start);
    put32(out, 0x78, size);
    return out;
}

} // namespace

std::string compound_file(const std::vector<CompoundStream>& streams, CompoundOptions options) {
    const std::size_t entries = streams.size() + 1;
    // Rounds up to whole sectors: 4 streams and the root make 5 entries, 640 bytes, so 2 sectors.
    const std::size_t directory_sectors = (entries * entry_size + sector - 1) / sector;
    std::vector<std::uint32_t> table(sector / 4, free_sector);
    table[0] = table_sector;
    std::uint32_t next = 1;
    const std::uint32_t directory_start = next;
    for (std::size_t i = 0; i < directory_sectors; ++i, ++next)
        table[next] = i + 1 == directory_sectors ? end_of_chain : next + 1;
    // The last directory sector then leads back to the first instead of ending the chain.
    if (options.looping_directory)
        table[next - 1] = directory_start;

    std::string directory;
    std::string data;
    std::vector<std::uint32_t> starts;
    for (const auto& stream : streams) {
        const std::size_t count = (stream.data.size() + sector - 1) / sector;
        starts.push_back(count == 0 ? end_of_chain : next);
        // A stream of 1000 bytes takes 2 sectors, the first linking to the second. The single
        // table has 128 slots, and at() throws once the streams need more.
        for (std::size_t i = 0; i < count; ++i, ++next)
            table.at(next) = i + 1 == count ? end_of_chain : next + 1;
        std::string padded = stream.data;
        padded.resize(count * sector, '\0');
        data += padded;
    }
    directory += entry("Root Entry", 5, no_stream, streams.empty() ? no_stream : 1, end_of_chain, 0);
    for (std::size_t i = 0; i < streams.size(); ++i) {
        // Stream i sits at directory index i + 1, so its right sibling is i + 2. The root's child
        // is index 1, and the siblings form one chain to the right.
        const std::uint32_t right = i + 1 < streams.size() ? static_cast<std::uint32_t>(i + 2) : no_stream;
        directory += entry(streams[i].name, 2, right, no_stream, starts[i], static_cast<std::uint32_t>(streams[i].data.size()));
    }
    // Fills the last directory sector with unused entries, so the stream data begins on a sector
    // boundary.
    while (directory.size() < directory_sectors * sector)
        directory += entry("", 0, no_stream, no_stream, 0, 0);

    std::string header(sector, '\0');
    header.replace(0, 8, "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1");
    put16(header, 0x18, 0x003E);
    put16(header, 0x1A, 3);
    put16(header, 0x1C, 0xFFFE);
    put16(header, 0x1E, 9);
    put16(header, 0x20, 6);
    put32(header, 0x2C, 1);
    put32(header, 0x30, directory_start);
    put32(header, 0x38, 4096);
    put32(header, 0x3C, end_of_chain);
    put32(header, 0x44, end_of_chain);
    put32(header, 0x4C, 0);
    for (std::size_t i = 1; i < 109; ++i)
        put32(header, 0x4C + 4 * i, free_sector);

    std::string table_bytes(sector, '\0');
    for (std::size_t i = 0; i < table.size(); ++i)
        put32(table_bytes, 4 * i, table[i]);
    return header + table_bytes + directory + data;
}

} // namespace test_support
