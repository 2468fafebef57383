#include "core/doc_translate/output_name.hpp"

#include <string>

#include "core/disk/free_name.hpp"
#include "core/doc_translate/format.hpp"

namespace core::doc_translate {

std::filesystem::path default_output_name(const std::filesystem::path& source, std::string_view target_code) {
    std::string name = source.stem().string();
    name += '.';
    name += target_code;
    if (const auto legacy = format::from_legacy_path(source)) {
        switch (*legacy) {
        case format::DocFormat::Word:
            name += ".docx";
            break;
        case format::DocFormat::Presentation:
            name += ".pptx";
            break;
        case format::DocFormat::Spreadsheet:
            name += ".xlsx";
            break;
        case format::DocFormat::Odf:
            break;
        }
    } else if (source.has_extension() && source.extension() != ".") {
        name += source.extension().string();
    }
    return source.parent_path() / name;
}

Result<std::filesystem::path> write_copy(const std::filesystem::path& wanted, std::span<const std::byte> bytes) {
    return disk::write_free_name(wanted, bytes);
}

} // namespace core::doc_translate
