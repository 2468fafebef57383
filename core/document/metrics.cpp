#include "core/document/metrics.hpp"

#include <fmt/format.h>

namespace core::document {
namespace {

// Bijective base 26: 1 is "a", 26 "z", 27 "aa".
std::string letters(std::uint64_t n) {
    std::string out;
    while (n > 0) {
        --n;
        out.insert(out.begin(), static_cast<char>('a' + n % 26));
        n /= 26;
    }
    return out;
}

std::string roman(std::uint64_t n) {
    static constexpr std::pair<std::uint64_t, const char*> table[] = {
        {1000, "m"}, {900, "cm"}, {500, "d"}, {400, "cd"}, {100, "c"}, {90, "xc"}, {50, "l"},
        {40, "xl"},  {10, "x"},   {9, "ix"},  {5, "v"},    {4, "iv"},  {1, "i"},
    };
    std::string out;
    for (auto [value, text] : table) {
        while (n >= value) {
            out += text;
            n -= value;
        }
    }
    return out;
}

} // namespace

float role_size(Role role) {
    switch (role.kind) {
    case Role::Kind::Title: return 26.0f;
    case Role::Kind::Heading:
        if (role.level <= 1)
            return 20.0f;
        return role.level == 2 ? 16.0f : 13.5f;
    case Role::Kind::Code: return 10.0f;
    case Role::Kind::Normal:
    case Role::Kind::Quote: return 11.0f;
    }
    return 11.0f;
}

float run_size(const ParagraphFormat& format, const RunStyle& style) {
    return style.size ? *style.size : role_size(format.role);
}

float glyph_size(const ParagraphFormat& format, const RunStyle& style) {
    float size = run_size(format, style);
    return style.vertical == baseline ? size : size * 0.65f;
}

float baseline_shift(const ParagraphFormat& format, const RunStyle& style) {
    if (style.vertical == subscript)
        return run_size(format, style) * 0.15f;
    if (style.vertical == superscript)
        return run_size(format, style) * -0.35f;
    return 0.0f;
}

float left_indent(const ParagraphFormat& format) {
    float list = format.list ? (static_cast<float>(format.list->level) + 1.0f) * 18.0f : 0.0f;
    float quote = format.role.is(Role::Kind::Quote) ? 24.0f : 0.0f;
    return list + format.indent_left + quote;
}

std::string list_marker(ListKind kind, std::uint8_t level, std::optional<std::uint64_t> number) {
    if (kind == ListKind::Numbered && number) {
        switch (level % 3) {
        case 0: return fmt::format("{}.", *number);
        case 1: return letters(*number) + ".";
        default: return roman(*number) + ".";
        }
    }
    static constexpr const char* bullets[] = {"\u2022", "\u25E6", "\u25AA"};
    return bullets[level % 3];
}

} // namespace core::document
