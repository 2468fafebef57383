#include "core/doc_translate/import.hpp"

#include <string>

#include "core/convert/soffice.hpp"
#include "core/document/kind.hpp"

namespace core::doc_translate {
namespace {

CoreError unsupported(const std::filesystem::path& path) {
    return CoreError::convert("unsupported document format " + path.string());
}

std::optional<convert::SofficeTarget> import_target(const std::filesystem::path& source) {
    switch (format::from_legacy_path(source).value_or(format::DocFormat::Odf)) {
    case format::DocFormat::Word: return convert::SofficeTarget{"docx:MS Word 2007 XML", "docx"};
    case format::DocFormat::Presentation: return convert::SofficeTarget{"pptx:Impress MS PowerPoint 2007 XML", "pptx"};
    case format::DocFormat::Spreadsheet: return convert::SofficeTarget{"xlsx:Calc MS Excel 2007 XML", "xlsx"};
    case format::DocFormat::Odf: break;
    }
    return std::nullopt;
}

} // namespace

bool supports(const std::filesystem::path& path) {
    return format::from_path(path) || format::from_legacy_path(path);
}

bool needs_import(const std::filesystem::path& path) {
    return !format::from_path(path) && format::from_legacy_path(path);
}

Result<std::filesystem::path> import_legacy(const std::filesystem::path& converter, const std::filesystem::path& source,
                                            const std::filesystem::path& output_folder, const JobContext& context) {
    const auto target = import_target(source);
    if (!target)
        return fail(unsupported(source));
    std::error_code ec;
    std::filesystem::create_directories(output_folder, ec);
    if (ec)
        return fail(CoreError::io(output_folder, ec));
    const auto output = output_folder / (source.stem().string() + "." + target->extension);
    return convert::run_soffice(converter, source, *target, {}, output, context);
}

Result<format::DocFormat> detect_format(const std::filesystem::path& path) {
    if (const auto found = format::from_path(path))
        return *found;
    return fail(unsupported(path));
}

std::optional<format::DocFormat> deck_or_workbook(const std::filesystem::path& path) {
    const auto kind = document::DocumentKind::detect(path).kind();
    if (kind != document::DocumentKind::Kind::Workbook && kind != document::DocumentKind::Kind::Presentation)
        return std::nullopt;
    if (const auto package = format::from_path(path))
        return package;
    return format::from_legacy_path(path);
}

} // namespace core::doc_translate
