#include "core/pdf/loaded_document.hpp"

#include <fstream>

namespace core::pdf {

Result<std::vector<std::uint8_t>> read_file_bytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in)
        return fail(CoreError::io_errno(path));
    auto size = in.tellg();
    if (size < 0)
        return fail(CoreError::io_errno(path));
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
    in.seekg(0);
    in.read(reinterpret_cast<char*>(bytes.data()), size);
    if (!in)
        return fail(CoreError::io_errno(path));
    return bytes;
}

Result<LoadedDocument> load_document(const pdfium::Api& api, const std::filesystem::path& path,
                                     const std::optional<std::string>& password) {
    std::error_code ec;
    if (std::filesystem::is_directory(path, ec))
        return fail(CoreError::io(path, std::make_error_code(std::errc::is_a_directory)));
    LoadedDocument loaded;
    loaded.bytes = TRY(read_file_bytes(path));
    loaded.document.reset(api.LoadMemDocument64(loaded.bytes.data(), loaded.bytes.size(),
                                                password ? password->c_str() : nullptr));
    if (!loaded.document)
        return fail(CoreError::pdf(pdfium::last_error_text(api)));
    return loaded;
}

} // namespace core::pdf
