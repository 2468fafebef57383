#include "core/workbook/workbook.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <fstream>

#include <fmt/format.h>

#include "core/platform/platform.hpp"
#include "core/workbook/names.hpp"

namespace core::workbook {
namespace {

Result<std::vector<std::byte>> read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return fail(CoreError::io_errno(path));
    std::vector<std::byte> bytes;
    char buffer[65536];
    while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
        const auto* begin = reinterpret_cast<const std::byte*>(buffer);
        bytes.insert(bytes.end(), begin, begin + in.gcount());
    }
    if (in.bad())
        return fail(CoreError::io_errno(path));
    return bytes;
}

std::string random_suffix() {
    static constexpr std::string_view alphabet = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::byte random[6];
    platform::os_random(random);
    std::string out;
    for (std::byte b : random)
        out += alphabet[std::to_integer<std::size_t>(b) % alphabet.size()];
    return out;
}

// Exclusively created, never through a link; `path` names it.
Result<int> create_sibling(const std::filesystem::path& directory, std::filesystem::path& path) {
    for (int attempt = 0; attempt < 16; ++attempt) {
        path = directory / (".tmp" + random_suffix());
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (fd >= 0)
            return fd;
        if (errno != EEXIST)
            break;
    }
    return fail(CoreError::io_errno(directory));
}

Result<void> write_all(int fd, std::span<const std::byte> bytes, const std::filesystem::path& path) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return fail(CoreError::io_errno(path));
        }
        done += static_cast<std::size_t>(n);
    }
    if (::fsync(fd) != 0)
        return fail(CoreError::io_errno(path));
    return {};
}

} // namespace

Result<Workbook> Workbook::open(const std::filesystem::path& path) {
    return from_bytes(TRY(read_file(path)));
}

Result<Workbook> Workbook::blank() {
    return from_bytes(TRY(package::build(template_parts::blank_entries())));
}

// The bytes are read back before anything touches the disk, so a package the
// writer got wrong never replaces the user's file.
Result<void> Workbook::save(const std::filesystem::path& target) {
    std::vector<std::byte> bytes = TRY(to_bytes());
    Workbook saved = TRY(from_bytes(bytes));
    std::filesystem::path directory = target.parent_path();
    if (directory.empty())
        directory = ".";
    std::filesystem::path temporary;
    const int fd = TRY(create_sibling(directory, temporary));
    auto written = write_all(fd, bytes, temporary);
    if (::close(fd) != 0 && written)
        written = fail(CoreError::io_errno(temporary));
    if (!written) {
        std::error_code ignored;
        std::filesystem::remove(temporary, ignored);
        return written;
    }
    if (::rename(temporary.c_str(), target.c_str()) != 0) {
        auto error = CoreError::io_errno(target);
        std::error_code ignored;
        std::filesystem::remove(temporary, ignored);
        return fail(std::move(error));
    }
    *this = std::move(saved);
    return {};
}

Result<std::size_t> Workbook::add_sheet() {
    const std::vector<std::string> taken = all_names();
    std::string name;
    for (std::size_t n = sheets.size() + 1;; ++n) {
        name = fmt::format("Sheet{}", n);
        if (std::ranges::find(taken, names::fold(name)) == taken.end())
            break;
    }
    const std::vector<std::string> parts = TRY(package.names());
    const auto slash = workbook_part.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : workbook_part.substr(0, slash + 1);
    std::string part;
    for (std::size_t i = 1;; ++i) {
        part = fmt::format("{}worksheets/sheet{}.xml", folder, i);
        const bool used = std::ranges::find(parts, part) != parts.end() ||
                          std::ranges::any_of(sheets, [&](const Sheet& s) { return s.path() == part; });
        if (!used)
            break;
    }
    std::uint64_t next = 1;
    for (const std::string& id : relationship_ids) {
        if (!id.starts_with("rId") || id.size() == 3)
            continue;
        std::uint32_t number = 0;
        const char* begin = id.data() + 3;
        const char* end = id.data() + id.size();
        auto [ptr, error] = std::from_chars(begin, end, number);
        if (error == std::errc() && ptr == end)
            next = std::max<std::uint64_t>(next, std::uint64_t(number) + 1);
    }
    std::string relationship = fmt::format("rId{}", next);
    while (std::ranges::find(relationship_ids, relationship) != relationship_ids.end())
        relationship = fmt::format("rId{}", ++next);
    relationship_ids.push_back(relationship);
    ++max_sheet_id;
    sheets.push_back(Sheet::empty(std::move(name), Origin{Origin::Added{max_sheet_id, std::move(part), std::move(relationship)}}));
    modified = true;
    return sheets.size() - 1;
}

} // namespace core::workbook
