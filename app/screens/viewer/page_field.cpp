/*
 * Reads the page field strictly, as digits after trimming and one optional plus sign, then clamps
 * the number and makes it zero-based.
 */
#include "app/screens/viewer/page_field.hpp"

#include <algorithm>
#include <charconv>
#include <cstdint>

#include "core/text/utf8.hpp"

namespace app::viewer {

std::optional<std::size_t> parse_page(std::string_view text, std::size_t page_count) {
    // Without pages the clamp below would have bounds 1 and 0, which std::clamp does not allow.
    if (page_count == 0)
        return std::nullopt;
    text = core::text::utf8::trim_white_space(text);
    if (text.starts_with('+'))
        text.remove_prefix(1);
    if (text.empty() || !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    std::uint64_t number = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    // A number too large for 64 bits ends here and gives no page, not the last one.
    if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    number = std::clamp<std::uint64_t>(number, 1, page_count);
    return static_cast<std::size_t>(number - 1);
}

} // namespace app::viewer
