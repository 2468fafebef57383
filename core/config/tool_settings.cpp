/*
 * Lists the keys of two settings records with the members they fill, and trims optional path
 * settings when they are used.
 */
#include "core/config/tool_settings.hpp"

namespace core::config {

std::optional<std::string_view> non_blank(const std::optional<std::string>& value) {
    if (!value)
        return std::nullopt;
    constexpr std::string_view blanks = " \t\r\n\f\v";
    std::string_view text = *value;
    std::size_t first = text.find_first_not_of(blanks);
    if (first == std::string_view::npos)
        return std::nullopt;
    // The view points into the caller's string, so it must not outlive the argument. For "  /opt/x
    // " the first kept index is 2 and the last is 7, giving a length of 6.
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

std::span<const Field<ToolSettings>> RecordInfo<ToolSettings>::fields() {
    // Static because the returned span refers to this array after the call ends.
    static const Field<ToolSettings> table[] = {
        field<&ToolSettings::soffice_path>("soffice_path"),
        field<&ToolSettings::djvu_dir>("djvu_dir"),
        field<&ToolSettings::libreoffice_download>("libreoffice_download"),
        field<&ToolSettings::djvulibre_download>("djvulibre_download"),
    };
    return table;
}

std::span<const Field<UpdateSettings>> RecordInfo<UpdateSettings>::fields() {
    static const Field<UpdateSettings> table[] = {
        field<&UpdateSettings::manifest_url>("manifest_url"),
        field<&UpdateSettings::download_page>("download_page"),
        positive_field<&UpdateSettings::check_interval_hours>("check_interval_hours"),
    };
    return table;
}

} // namespace core::config
