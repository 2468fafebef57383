/*
 * Reads a whole file into memory and has PDFium parse it in place, so the buffer and the document
 * that points into it travel together.
 */
#include "core/pdf/loaded_document.hpp"

#include <fmt/format.h>

#include "core/disk/files.hpp"

namespace core::pdf {

Result<std::vector<std::uint8_t>> read_file_bytes(const std::filesystem::path& path) {
    auto file = TRY(disk::InputFile::open(path));
    return file.read_rest<std::uint8_t>();
}

Result<LoadedDocument> load_document(const pdfium::Api& api, const std::filesystem::path& path,
                                     const std::optional<std::string>& password) {
    LoadedDocument loaded;
    loaded.bytes = TRY(read_file_bytes(path));
    // Returning `loaded` moves the vector, which hands over its heap block, so the address given
    // to PDFium here stays valid.
    loaded.document.reset(api.LoadMemDocument64(loaded.bytes.data(), loaded.bytes.size(),
                                                password ? password->c_str() : nullptr));
    if (!loaded.document)
        return fail(CoreError::pdf(fmt::format("{}: {}", path.string(), pdfium::last_error_text(api))));
    return loaded;
}

} // namespace core::pdf
