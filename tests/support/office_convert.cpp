/*
 * Builds a soffice command line around a private profile and runs one conversion through the
 * shell, judging success by the file left behind.
 */
#include "tests/support/office_convert.hpp"

#include <fmt/format.h>

#include "tests/support/shell.hpp"

namespace test_support {

std::string soffice(const std::filesystem::path& folder) {
    return fmt::format("soffice -env:UserInstallation=file://{}/profile --headless --norestore", folder.string());
}

// LibreOffice exits 0 even when it cannot load the input, so only the
// result's presence tells.
std::optional<std::filesystem::path> soffice_convert(const std::filesystem::path& folder,
                                                     const std::filesystem::path& input, std::string_view filter,
                                                     std::string_view extension, const std::filesystem::path& out) {
    const auto into = out.empty() ? input.parent_path() : out;
    std::error_code ignored;
    std::filesystem::create_directories(into, ignored);
    // LibreOffice names the result after the input, so report.html converted to docx is expected
    // as report.docx.
    const auto result = into / std::filesystem::path(input.filename()).replace_extension(extension);
    // A result left by an earlier run would otherwise pass the existence check below and hide a
    // failed conversion.
    std::filesystem::remove(result, ignored);
    // An empty `folder` stops here, before any command is run.
    if (folder.empty()
        || !succeeds(fmt::format("{} --convert-to '{}' --outdir '{}' '{}'", soffice(folder), filter, into.string(),
                                 input.string()))
        || !std::filesystem::exists(result))
        return std::nullopt;
    return result;
}

} // namespace test_support
