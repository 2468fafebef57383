#include "core/document/local_pictures.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <tuple>
#include <vector>

#include "core/document/image_probe.hpp"
#include "core/text/ascii.hpp"

namespace core::document {
namespace {

namespace fs = std::filesystem;

// Larger files are not pictures a page shows.
constexpr std::size_t max_picture_bytes = 64 * 1024 * 1024;

bool is_alpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// "%20" and the like undone; a "%" without two digits stays.
std::string percent_decoded(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size()) {
            int high = core::text::hex_digit(text[i + 1]), low = core::text::hex_digit(text[i + 2]);
            if (high >= 0 && low >= 0) {
                out += static_cast<char>(high * 16 + low);
                i += 2;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

bool inside(const fs::path& file, const fs::path& folder) {
    auto [f, d] = std::mismatch(file.begin(), file.end(), folder.begin(), folder.end());
    return d == folder.end() && f != file.end();
}

// The picture's media type word from its first bytes.
std::optional<std::string> raster_type(std::span<const std::byte> data) {
    auto starts = [&](std::size_t at, std::string_view magic) {
        return data.size() >= at + magic.size() && std::memcmp(data.data() + at, magic.data(), magic.size()) == 0;
    };
    if (starts(0, "\x89PNG\r\n\x1a\n"))
        return "png";
    if (starts(0, "\xFF\xD8\xFF"))
        return "jpeg";
    if (starts(0, "GIF87a") || starts(0, "GIF89a"))
        return "gif";
    if (starts(0, "BM"))
        return "bmp";
    if (starts(0, std::string_view("II*\0", 4)) || starts(0, std::string_view("MM\0*", 4)))
        return "tiff";
    if (starts(0, "RIFF") && starts(8, "WEBP"))
        return "webp";
    return std::nullopt;
}

} // namespace

std::optional<fs::path> local_picture_path(std::string_view source, const fs::path& folder) {
    while (!source.empty() && (source.front() == ' ' || source.front() == '\t' || source.front() == '\n'))
        source.remove_prefix(1);
    while (!source.empty() && (source.back() == ' ' || source.back() == '\t' || source.back() == '\n'))
        source.remove_suffix(1);
    // A scheme ("http:", "file:", "data:", a drive letter) names no file of the folder.
    std::size_t scheme_end = source.find_first_of(":/\\?#");
    if (scheme_end != std::string_view::npos && source[scheme_end] == ':' && scheme_end > 0 && is_alpha(source[0]))
        return std::nullopt;
    source = source.substr(0, std::min(source.find('?'), source.find('#')));
    if (source.empty() || source.front() == '/' || source.front() == '\\')
        return std::nullopt;
    std::string decoded = percent_decoded(source);
    if (decoded.find('\0') != std::string::npos)
        return std::nullopt;
    fs::path relative;
    std::size_t start = 0;
    while (start <= decoded.size()) {
        std::size_t end = std::min(decoded.find_first_of("/\\", start), decoded.size());
        std::string_view segment = std::string_view(decoded).substr(start, end - start);
        if (segment == "..")
            return std::nullopt;
        if (!segment.empty() && segment != ".")
            relative /= fs::path(std::string(segment));
        start = end + 1;
    }
    if (relative.empty())
        return std::nullopt;
    std::error_code error;
    fs::path base = fs::canonical(folder.empty() ? fs::path(".") : folder, error);
    if (error)
        return std::nullopt;
    fs::path file = fs::canonical(base / relative, error);
    if (error || !inside(file, base))
        return std::nullopt;
    return file;
}

std::optional<Image> read_local_picture(const fs::path& file) {
    // The path is resolved: a link swapped in since is not followed, and a pipe does not block.
    int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0)
        return std::nullopt;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || static_cast<std::uint64_t>(info.st_size) > max_picture_bytes) {
        ::close(fd);
        return std::nullopt;
    }
    Bytes bytes(static_cast<std::size_t>(info.st_size));
    std::size_t got = 0;
    while (got < bytes.size()) {
        ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        got += static_cast<std::size_t>(n);
    }
    ::close(fd);
    bytes.resize(got);
    auto type = raster_type(bytes);
    if (!type || !probe_image(bytes))
        return std::nullopt;
    return Image::from_data(SharedBytes(std::move(bytes)), std::move(*type));
}

std::size_t embed_local_pictures(Document& document, const fs::path& folder, const PictureReferenceOf& reference) {
    std::map<fs::path, std::optional<Image>> read;  // each file read once
    // One image a file and size, in the order the runs name them.
    std::map<std::tuple<fs::path, std::optional<float>, std::optional<float>>, std::size_t> placed;
    std::size_t embedded = 0;
    auto visit = [&](Paragraph& paragraph) {
        for (Run& run : paragraph.runs) {
            if (!run.native || run.image)
                continue;
            auto named = reference(*run.native);
            if (!named)
                continue;
            auto file = local_picture_path(named->source, folder);
            if (!file)
                continue;
            auto [picture, fresh] = read.try_emplace(*file);
            if (fresh)
                picture->second = read_local_picture(*file);
            if (!picture->second)
                continue;
            auto [at, added] = placed.try_emplace({*file, named->width, named->height}, document.images.size());
            if (added) {
                Image image = *picture->second;
                if (named->width)
                    image.width = *named->width;
                if (named->height)
                    image.height = *named->height;
                document.images.push_back(std::move(image));
            }
            run.image = at->second;
            ++embedded;
        }
    };
    for (Block& block : document.blocks) {
        if (auto* paragraph = std::get_if<Paragraph>(&block)) {
            visit(*paragraph);
        } else if (auto* table = std::get_if<Table>(&block)) {
            for (Row& row : table->rows)
                for (Cell& cell : row.cells)
                    for (Paragraph& p : cell.paragraphs)
                        visit(p);
        }
    }
    for (Note& note : document.notes)
        for (Paragraph& p : note.paragraphs)
            visit(p);
    return embedded;
}

std::size_t linked_picture_count(const Document& document, const PictureReferenceOf& reference) {
    std::size_t count = 0;
    for (const Paragraph* paragraph : document.body_paragraphs())
        for (const Run& run : paragraph->runs)
            if (run.native && !run.image && reference(*run.native))
                ++count;
    return count;
}

} // namespace core::document
