/*
 * Turns a file extension into view defaults: the table separator, if it has one, and whether the
 * text is drawn in monospace.
 */
#include "app/editor/plain/plain_body.hpp"

#include <array>

#include "core/text/ascii.hpp"

namespace app::editor::plain {

std::optional<Delimiter> delimiter_for_extension(std::string_view extension) {
    const std::string lower = core::text::ascii_lower(extension);
    if (lower == "csv")
        return Delimiter::Comma;
    if (lower == "tsv" || lower == "tab")
        return Delimiter::Tab;
    return std::nullopt;
}

bool monospace_for_extension(std::string_view extension) {
    static constexpr std::array<std::string_view, 8> prose{"md", "markdown", "txt", "text", "rst", "srt", "vtt", "sub"};
    // Lowered before the comparison, since the list holds lowercase names: "MD" matches "md",
    // while "csv" is not listed and gets monospace.
    const std::string lower = core::text::ascii_lower(extension);
    if (lower.empty())
        return false;
    for (std::string_view name : prose)
        if (lower == name)
            return false;
    return true;
}

} // namespace app::editor::plain
