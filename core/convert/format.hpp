// The file formats the converter knows, by value.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>

namespace core::convert {

// A value type over the enumeration, so that Format::Pdf and Format::from_path read alike.
class Format {
public:
    enum Value : std::uint8_t {
        Pdf = 0,
        Txt = 1,
        Docx = 2,
        Doc = 3,
        Odt = 4,
        Rtf = 5,
        Png = 6,
        Jpeg = 7,
        Tiff = 8,
    };
    constexpr Format(Value value) : m_value(value) {}
    constexpr operator Value() const { return m_value; }

    // By the path's extension, ASCII case ignored; none for anything else.
    static std::optional<Format> from_path(const std::filesystem::path& path);

private:
    Value m_value;
};
// The extension written for a format, without the dot ("jpg" for JPEG).
std::string_view extension(Format format);
bool is_image(Format format);
bool is_office(Format format);

} // namespace core::convert
