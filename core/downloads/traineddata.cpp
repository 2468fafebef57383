/*
 * Checks the head of a language file without loading its components: a 4-byte count, then that
 * many 8-byte offsets. One fixed-size read fetches the largest possible table, the count reveals
 * the byte order, and the offsets are then tested against the file length.
 */
#include "core/downloads/traineddata.hpp"

#include <array>
#include <fstream>

namespace core::downloads {
namespace {

constexpr std::uint32_t most_components = 64;
constexpr std::size_t count_size = 4;
// 4 + 64 * 8 = 516 bytes.
constexpr std::size_t head_size = count_size + most_components * 8;

// Bytes 00 00 00 18 (hex) give 24 as big-endian and 402653184 as little-endian.
template <std::size_t N>
std::uint64_t read_number(const unsigned char* bytes, bool big_endian) {
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < N; ++i)
        value |= std::uint64_t{bytes[big_endian ? N - 1 - i : i]} << (8 * i);
    return value;
}

CoreError invalid(const std::filesystem::path& path, std::string_view reason) {
    return CoreError::config(path.string() + " is not a valid traineddata file: " + std::string(reason));
}

} // namespace

Result<std::uint64_t> validate_traineddata(const std::filesystem::path& path) {
    std::error_code error;
    const std::uint64_t length = std::filesystem::file_size(path, error);
    if (error)
        return fail(CoreError::io(path, error));
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return fail(CoreError::io_errno(path));
    // A file shorter than the head leaves the rest zero and sets no badbit; the length checks
    // below deal with it.
    std::array<unsigned char, head_size> head{};
    in.read(reinterpret_cast<char*>(head.data()), head.size());
    if (in.bad())
        return fail(CoreError::io_errno(path));
    if (length < count_size)
        return fail(invalid(path, "file is too small"));
    // Tesseract writes the table in the machine's byte order.
    bool big_endian = false;
    // A count from 1 to 64 falls outside that range when its bytes are reversed, so at most one
    // order fits.
    std::uint64_t count = read_number<4>(head.data(), false);
    if (count < 1 || count > most_components) {
        big_endian = true;
        count = read_number<4>(head.data(), true);
    }
    if (count < 1 || count > most_components)
        return fail(invalid(path, "missing component table"));
    const std::uint64_t table_end = count_size + count * 8;
    if (length < table_end)
        return fail(invalid(path, "truncated component table"));
    bool any_present = false;
    for (std::uint64_t i = 0; i < count; ++i) {
        const auto offset = static_cast<std::int64_t>(read_number<8>(head.data() + count_size + i * 8, big_endian));
        // -1 marks an absent component and must be skipped before the range test, which would
        // reject it.
        if (offset == -1)
            continue;
        // The signed comparison catches other negative offsets before the cast to unsigned. With
        // 24 entries the table ends at 196, the lowest offset accepted.
        if (offset < static_cast<std::int64_t>(table_end) || static_cast<std::uint64_t>(offset) >= length)
            return fail(invalid(path, "component offsets are out of range"));
        any_present = true;
    }
    if (!any_present)
        return fail(invalid(path, "component offsets are out of range"));
    return length;
}

} // namespace core::downloads
