#include "core/doc_translate/output_name.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string>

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

Result<std::filesystem::path> reserve_output(const std::filesystem::path& wanted) {
    const auto stem = wanted.stem().string();
    const auto extension = wanted.extension().string();
    for (int attempt = 1; attempt < 10000; ++attempt) {
        const auto candidate =
            attempt == 1 ? wanted : wanted.parent_path() / (stem + " (" + std::to_string(attempt) + ")" + extension);
        // O_EXCL makes the check and the creation one step.
        const int fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd >= 0) {
            ::close(fd);
            return candidate;
        }
        if (errno != EEXIST)
            return fail(CoreError::io_errno(candidate));
    }
    return fail(CoreError::io(wanted, std::make_error_code(std::errc::file_exists)));
}

} // namespace core::doc_translate
