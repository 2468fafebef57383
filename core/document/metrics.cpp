#include "core/document/metrics.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <utility>

#include "core/text/utf8.hpp"

namespace core::document {
namespace {

// Word's symbol fonts put their glyphs at U+F000 plus the font's own code,
// which no other font draws and no reader of a PDF can name: the bullets
// lists take from Symbol and Wingdings as the characters they show. Where
// both fonts use a code, the one Word's bullet gallery takes.
constexpr std::pair<char32_t, char32_t> symbol_marks[] = {
    {0xF02D, U'\u2212'}, // Symbol: minus
    {0xF06C, U'\u25CF'}, // Wingdings: black circle
    {0xF06E, U'\u25A0'}, // Wingdings: black square
    {0xF06F, U'\u25A1'}, // Wingdings: white square
    {0xF071, U'\u2751'}, // Wingdings: shadowed white square
    {0xF076, U'\u2756'}, // Wingdings: black diamond minus white X
    {0xF0A1, U'\u25CB'}, // Wingdings: white circle
    {0xF0A7, U'\u25AA'}, // Wingdings: black small square
    {0xF0A8, U'\u2666'}, // Symbol: black diamond suit
    {0xF0B7, U'\u2022'}, // Symbol: bullet
    {0xF0D8, U'\u27A2'}, // Wingdings: three-d top-lighted arrowhead
    {0xF0E0, U'\u25CA'}, // Symbol: lozenge
    {0xF0E8, U'\u2794'}, // Wingdings: heavy wide-headed arrow
    {0xF0F0, U'\u21E8'}, // Wingdings: white right arrow
    {0xF0FB, U'\u2717'}, // Wingdings: ballot X
    {0xF0FC, U'\u2713'}, // Wingdings: check mark
    {0xF0FE, U'\u2611'}, // Wingdings: ballot box with check
};

std::string unicode_marks(std::string_view text) {
    if (text.find('\xEF') == std::string_view::npos)
        return std::string(text);
    std::string out;
    for (char32_t c : text::utf8::decode(text)) {
        const auto* found = std::ranges::find(symbol_marks, c, &std::pair<char32_t, char32_t>::first);
        text::utf8::append(out, found != std::end(symbol_marks) ? found->second : c);
    }
    return out;
}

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

std::string upper(std::string text) {
    for (char& c : text)
        c = static_cast<char>(c - 'a' + 'A');
    return text;
}

} // namespace

std::string number_text(NumberStyle style, std::uint64_t n) {
    switch (style) {
    case NumberStyle::Decimal: break;
    case NumberStyle::LowerLetter: return letters(n);
    case NumberStyle::UpperLetter: return upper(letters(n));
    case NumberStyle::LowerRoman: return roman(n);
    case NumberStyle::UpperRoman: return upper(roman(n));
    case NumberStyle::None: return {};
    case NumberStyle::FullWidthDecimal: {
        std::string out;
        for (char digit : std::to_string(n)) {  // U+FF10 on, in UTF-8
            out += "\xEF\xBC";
            out += static_cast<char>(0x90 + (digit - '0'));
        }
        return out;
    }
    }
    return std::to_string(n);
}

namespace {

NumberStyle level_style(std::uint8_t level) {
    switch (level % 3) {
    case 0: return NumberStyle::Decimal;
    case 1: return NumberStyle::LowerLetter;
    default: return NumberStyle::LowerRoman;
    }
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
    if (style.size)
        return *style.size;
    if (style.look->size)
        return *style.look->size;
    return format.look->size ? *format.look->size : role_size(format.role);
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
    bool hanging = format.list && format.list->number_style != NumberStyle::None;
    float list = hanging ? (static_cast<float>(format.list->level) + 1.0f) * 18.0f : 0.0f;
    float quote = format.role.is(Role::Kind::Quote) ? 24.0f : 0.0f;
    return list + format.indent_left + quote;
}

std::string list_marker(ListKind kind, std::uint8_t level, std::optional<std::uint64_t> number) {
    if (kind == ListKind::Numbered && number)
        return number_text(level_style(level), *number) + ".";
    static constexpr const char* bullets[] = {"\u2022", "\u25E6", "\u25AA"};
    return bullets[level % 3];
}

namespace {

std::string marker_text(const ListItem& item, std::optional<std::uint64_t> number) {
    if (item.number_style == NumberStyle::None) {
        std::string out;
        const std::string label = item.label.value_or("");
        for (std::size_t at = 0; at < label.size(); ++at) {
            if (label[at] == '%' && at + 1 < label.size() && label[at + 1] >= '1' && label[at + 1] <= '9')
                ++at;
            else
                out += label[at];
        }
        return out;
    }
    if (item.kind != ListKind::Numbered || !number || (!item.number_style && !item.label))
        return list_marker(item.kind, item.level, number);
    std::string shown = number_text(item.number_style.value_or(level_style(item.level)), *number);
    if (!item.label)
        return shown + ".";
    // Other levels' placeholders name numbers this item does not carry: they
    // are left out, with the punctuation that follows them.
    std::string out;
    const std::string& label = *item.label;
    const char own = static_cast<char>('1' + std::min<int>(item.level, 8));
    for (std::size_t at = 0; at < label.size(); ++at) {
        if (label[at] == '%' && at + 1 < label.size() && label[at + 1] >= '1' && label[at + 1] <= '9') {
            if (label[at + 1] == own) {
                out += shown;
            } else {
                while (at + 2 < label.size() && (label[at + 2] == '.' || label[at + 2] == ')'))
                    ++at;
            }
            ++at;
        } else {
            out += label[at];
        }
    }
    return out;
}

} // namespace

std::string list_marker(const ListItem& item, std::optional<std::uint64_t> number) {
    return unicode_marks(marker_text(item, number));
}

} // namespace core::document
