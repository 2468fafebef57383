/*
 * Maps file names to formats through a table of extensions, and formats back to the one extension
 * used for writing.
 */
#include "core/convert/format.hpp"

#include <array>
#include <string>

namespace core::convert {
namespace {

struct Extension {
    std::string_view text;
    Format::Value format;
};

// Two spellings may share a format, so reading jpeg and writing it back gives jpg.
constexpr std::array<Extension, 11> extensions{{
    {"pdf", Format::Pdf}, {"txt", Format::Txt}, {"docx", Format::Docx}, {"doc", Format::Doc},
    {"odt", Format::Odt}, {"rtf", Format::Rtf}, {"png", Format::Png}, {"jpg", Format::Jpeg},
    {"jpeg", Format::Jpeg}, {"tif", Format::Tiff}, {"tiff", Format::Tiff},
}};

} // namespace

std::optional<Format> Format::from_path(const std::filesystem::path& path) {
    auto ext = path.extension().string();
    // The extension includes its dot: "notes" gives an empty string and "notes." a lone dot, and
    // neither names a format.
    if (ext.size() < 2)
        return std::nullopt;
    std::string lower;
    for (char c : std::string_view(ext).substr(1))
        lower += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    for (const auto& entry : extensions)
        if (entry.text == lower)
            return entry.format;
    return std::nullopt;
}

std::string_view extension(Format format) {
    static constexpr std::array<std::string_view, 9> names{"pdf", "txt", "docx", "doc", "odt", "rtf", "png", "jpg", "tiff"};
    // Indexed by the enumerator's number, so the names must stay in the order of Format::Value,
    // from Pdf at 0 to Tiff at 8.
    return names[static_cast<std::size_t>(Format::Value(format))];
}

bool is_image(Format format) { return format == Format::Png || format == Format::Jpeg || format == Format::Tiff; }

bool is_office(Format format) {
    return format == Format::Docx || format == Format::Doc || format == Format::Odt || format == Format::Rtf;
}

} // namespace core::convert
