#include "core/text/base64.hpp"

#include <array>

namespace core::text::base64 {
namespace {

constexpr std::string_view standard = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr std::string_view url = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

// Each letter's six bits already in their place in a group of four letters;
// every other byte sets a bit above the group's 24, so one test of the OR of
// four looks finds a stranger among them.
struct Tables {
    std::array<std::uint32_t, 256> at[4];
};
constexpr std::uint32_t stranger = 1u << 24;

constexpr Tables tables_of(std::string_view letters) {
    Tables tables{};
    for (int place = 0; place < 4; ++place) {
        tables.at[place].fill(stranger);
        for (std::size_t i = 0; i < letters.size(); ++i)
            tables.at[place][static_cast<unsigned char>(letters[i])] = static_cast<std::uint32_t>(i) << (18 - 6 * place);
    }
    return tables;
}

constexpr Tables standard_tables = tables_of(standard);
constexpr Tables url_tables = tables_of(url);

} // namespace

std::string encode(std::span<const std::byte> bytes, Alphabet alphabet) {
    const auto& letters = alphabet == Alphabet::Standard ? standard : url;
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        std::size_t n = std::min<std::size_t>(3, bytes.size() - i);
        std::uint32_t chunk = 0;
        for (std::size_t k = 0; k < 3; ++k)
            chunk = (chunk << 8) | (k < n ? std::to_integer<std::uint32_t>(bytes[i + k]) : 0u);
        for (std::size_t k = 0; k <= n; ++k)
            out += letters[(chunk >> (18 - 6 * k)) & 0x3F];
        if (alphabet == Alphabet::Standard)
            out.append(3 - n, '=');
    }
    return out;
}

bool decode_append(std::string_view text, std::vector<std::byte>& out, Alphabet alphabet) {
    std::size_t padding = 0;
    if (alphabet == Alphabet::Standard) {
        if (text.size() % 4 != 0)
            return false;
        while (padding < 2 && padding < text.size() && text[text.size() - 1 - padding] == '=')
            ++padding;
    }
    // Padding of one or two letters leaves three or two; a padded text whose
    // last group was whole has none, so the padding is always in its place.
    const std::size_t letters = text.size() - padding;
    const std::size_t rest = letters % 4;
    if (rest == 1)
        return false;
    const Tables& tables = alphabet == Alphabet::Standard ? standard_tables : url_tables;
    const auto* in = reinterpret_cast<const unsigned char*>(text.data());

    const std::size_t old_size = out.size();
    out.resize(old_size + letters / 4 * 3 + (rest == 0 ? 0 : rest - 1));
    auto* to = reinterpret_cast<std::uint8_t*>(out.data() + old_size);
    const std::size_t whole = letters - rest;
    auto group_at = [&](std::size_t at, std::size_t count) {
        std::uint32_t group = 0;
        for (std::size_t place = 0; place < count; ++place)
            group |= tables.at[place][in[at + place]];
        return group;
    };
    for (std::size_t at = 0; at < whole; at += 4) {
        const std::uint32_t group = tables.at[0][in[at]] | tables.at[1][in[at + 1]] | tables.at[2][in[at + 2]] |
                                    tables.at[3][in[at + 3]];
        if (group >= stranger) {
            out.resize(old_size);
            return false;
        }
        to[0] = static_cast<std::uint8_t>(group >> 16);
        to[1] = static_cast<std::uint8_t>(group >> 8);
        to[2] = static_cast<std::uint8_t>(group);
        to += 3;
    }
    if (rest > 0) {
        const std::uint32_t group = group_at(whole, rest);
        // The bits behind the last byte must be zero, as an encoder leaves them.
        const std::uint32_t behind = group & (rest == 2 ? 0xFFFF : 0xFF);
        if (group >= stranger || behind != 0) {
            out.resize(old_size);
            return false;
        }
        to[0] = static_cast<std::uint8_t>(group >> 16);
        if (rest == 3)
            to[1] = static_cast<std::uint8_t>(group >> 8);
    }
    return true;
}

std::optional<std::vector<std::byte>> decode(std::string_view text, Alphabet alphabet) {
    std::vector<std::byte> out;
    if (!decode_append(text, out, alphabet))
        return std::nullopt;
    return out;
}

} // namespace core::text::base64
