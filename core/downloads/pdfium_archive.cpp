/*
 * Extracts one library from a gzip-compressed tar and checks its digest. extract_pdfium walks the
 * entries in archive order, refusing any with an unsafe path, until one matches bin/ plus the
 * platform's library name; unpack then streams that entry to disk and hashes the same bytes. The
 * digest is known only after the last byte is written, so `dest` must not be used until the call
 * has succeeded.
 */
#include "core/downloads/pdfium_archive.hpp"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

#include <archive.h>
#include <archive_entry.h>

#include "core/downloads/archive_handles.hpp"
#include "core/downloads/sha256.hpp"

namespace core::downloads {
namespace {

// Meaningful only after a header has been read, when libarchive has settled the format. The mask
// drops the variant bits, so ustar, pax and GNU tars all count as tar. The filter loop is what
// turns away an uncompressed tar, which the reader would otherwise accept.
bool is_gzipped_tar(archive* reader) {
    if ((archive_format(reader) & ARCHIVE_FORMAT_BASE_MASK) != ARCHIVE_FORMAT_TAR)
        return false;
    for (int i = 0; i < archive_filter_count(reader); ++i)
        if (archive_filter_code(reader, i) == ARCHIVE_FILTER_GZIP)
            return true;
    return false;
}

CoreError archive_error(const std::filesystem::path& archive_path, archive* reader) {
    // libarchive keeps errno for system failures; its own faults read as bad data.
    const int number = archive_errno(reader);
    // EILSEQ stands in when libarchive gives no positive errno, so the error never carries code 0,
    // which would read as success.
    return CoreError::io(archive_path, std::error_code(number > 0 ? number : EILSEQ, std::system_category()));
}

// The entry's path components without "." ones.
std::vector<std::string> components(std::string_view path) {
    // "./bin/libpdfium.so" gives {"bin", "libpdfium.so"}, the same as without the "./". The empty
    // piece a trailing slash produces is dropped as well. ".." is kept, since is_unsafe looks for
    // it.
    std::vector<std::string> parts;
    for (const auto& part : std::filesystem::path(path))
        if (part != "." && !part.empty())
            parts.push_back(part.string());
    return parts;
}

// A release archive never names a place outside its own root.
bool is_unsafe(std::string_view path) {
    const std::vector<std::string> parts = components(path);
    return std::filesystem::path(path).is_absolute() || std::ranges::find(parts, "..") != parts.end();
}

// Reads the data of the entry whose header was read last, so it must run before the reader moves
// to the next header.
Result<void> unpack(archive* reader, const std::filesystem::path& archive_path, const std::filesystem::path& dest,
                    std::string_view expected_sha256) {
    CFile file(std::fopen(dest.c_str(), "wb"));
    if (!file)
        return fail(CoreError::io_errno(dest));
    Sha256 digest;
    std::vector<char> buffer(32 * 1024);
    for (;;) {
        const la_ssize_t read = archive_read_data(reader, buffer.data(), buffer.size());
        if (read < 0)
            return fail(archive_error(archive_path, reader));
        if (read == 0)
            break;
        const auto bytes = std::as_bytes(std::span(buffer.data(), static_cast<std::size_t>(read)));
        digest.update(bytes);
        if (std::fwrite(buffer.data(), 1, bytes.size(), file.get()) != bytes.size())
            return fail(CoreError::io_errno(dest));
    }
    // Buffered bytes may reach the disk only here, so a full disk can first show up in this
    // result. release() gives up ownership beforehand, or CFile would close the file a second
    // time.
    if (std::fclose(file.release()) != 0)
        return fail(CoreError::io_errno(dest));
    // An exact string comparison: `expected_sha256` must be in lowercase hex, as the digest is.
    if (digest.hex_digest() != expected_sha256)
        return fail(CoreError::checksum(dest.filename().string()));
    return {};
}

} // namespace

std::optional<std::string_view> pdfium_platform() {
#if defined(__linux__) && defined(__x86_64__)
    return "linux-x64";
#elif defined(_WIN32) && defined(_M_X64)
    return "win-x64";
#else
    return std::nullopt;
#endif
}

// Any system but Windows gets the .so name, even one for which pdfium_platform gives none.
std::string pdfium_library_name() {
#if defined(_WIN32)
    return "pdfium.dll";
#else
    return "libpdfium.so";
#endif
}

std::optional<std::string> pdfium_archive_name() {
    const auto platform = pdfium_platform();
    if (!platform)
        return std::nullopt;
    return "pdfium-" + std::string(*platform) + ".tgz";
}

Result<void> extract_pdfium(const std::filesystem::path& archive_path, const std::filesystem::path& dest,
                            std::string_view expected_sha256) {
    ArchiveReader reader(archive_read_new());
    // Only gzip and tar are enabled, so libarchive doesn't try its other formats on the file.
    archive_read_support_filter_gzip(reader.get());
    archive_read_support_format_tar(reader.get());
    if (archive_read_open_filename(reader.get(), archive_path.c_str(), 32 * 1024) != ARCHIVE_OK)
        return fail(archive_error(archive_path, reader.get()));
    const std::vector<std::string> wanted = {"bin", pdfium_library_name()};
    for (;;) {
        archive_entry* entry = nullptr;
        const int status = archive_read_next_header(reader.get(), &entry);
        if (status == ARCHIVE_EOF)
            break;
        // ARCHIVE_WARN means the header had a minor problem but the entry is still usable; any
        // other status ends the extraction.
        if (status != ARCHIVE_OK && status != ARCHIVE_WARN)
            return fail(archive_error(archive_path, reader.get()));
        // Only the published form, a gzip-compressed tar, is taken.
        if (!is_gzipped_tar(reader.get()))
            return fail(CoreError::io(archive_path, std::error_code(EILSEQ, std::system_category())));
        const char* name = archive_entry_pathname(entry);
        if (name && is_unsafe(name))
            return fail(CoreError::config("unsafe entry " + std::string(name) + " in " + archive_path.string()));
        // Comparing components rather than text lets "./bin/" match too. A folder or link of the
        // same name is passed over, as only a regular file carries the library's bytes.
        if (name && archive_entry_filetype(entry) == AE_IFREG && components(name) == wanted)
            return unpack(reader.get(), archive_path, dest, expected_sha256);
    }
    return fail(CoreError::config("bin/" + pdfium_library_name() + " not found in " + archive_path.string()));
}

} // namespace core::downloads
