/*
 * Gives pictures named in a document's kept markup a place in Document::images and stores the
 * index in the run. embed_local_pictures resolves an address to a file inside a folder, reads it
 * and adds an image with data; link_pictures adds images that hold only an address. Both skip runs
 * that already have an image, so embedding has to come first or a readable file would end up
 * merely linked. Stored indexes are positions in the image list, which the code here only appends
 * to.
 */
#include "core/document/local_pictures.hpp"

#include <algorithm>
#include <cstring>
#include <map>
#include <tuple>
#include <vector>

#include "core/disk/files.hpp"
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
        // Two characters must follow the "%": for "%20" the test is 2 < 3 and the digits give 2 *
        // 16 + 0 = 32, a space, while "%2" is copied as it stands.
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

// Compares whole path components, so "/a/bc/x.png" is not inside "/a/b" although the text begins
// alike. The folder itself does not count as inside. Both paths have to be canonical: a ".." or
// symbolic link left in them would make the comparison meaningless.
bool inside(const fs::path& file, const fs::path& folder) {
    auto [f, d] = std::mismatch(file.begin(), file.end(), folder.begin(), folder.end());
    return d == folder.end() && f != file.end();
}

// The picture's media type word from its first bytes.
std::optional<std::string> raster_type(std::span<const std::byte> data) {
    // The length is checked before memcmp, so short or empty data matches nothing.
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
    // The explicit length keeps the NUL byte in the magic; a plain literal would end there and
    // "MM" alone would pass for a TIFF.
    if (starts(0, std::string_view("II*\0", 4)) || starts(0, std::string_view("MM\0*", 4)))
        return "tiff";
    // RIFF is a container shared with other formats such as WAV; bytes 4 to 7 hold a size and the
    // form type follows at 8.
    if (starts(0, "RIFF") && starts(8, "WEBP"))
        return "webp";
    return std::nullopt;
}

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t' || text.front() == '\n'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\n'))
        text.remove_suffix(1);
    return text;
}

// The scheme before ":", lower-cased; empty for a relative address.
std::string scheme_of(std::string_view source) {
    // Only a colon ahead of any slash, "?" or "#" ends a scheme: "a/b:c.png" is relative, while
    // "C:\x.png" yields "c" and is treated as having one.
    std::size_t end = source.find_first_of(":/\\?#");
    if (end == std::string_view::npos || source[end] != ':' || end == 0 || !is_alpha(source[0]))
        return {};
    return core::text::ascii_lower(source.substr(0, end));
}

// A picture by address that other formats may link to: the web or a path
// relative to the file; never a script, data or another scheme, nor an
// absolute path (on Windows "//host/share" would reach out to that host).
bool linkable(std::string_view source) {
    // Expects an already trimmed address. Unlike local_picture_path it lets ".." through, since no
    // file is opened for a link.
    if (source.empty() || source.find_first_of("\r\n") != std::string_view::npos || source.front() == '/'
        || source.front() == '\\')
        return false;
    std::string scheme = scheme_of(source);
    return scheme.empty() || scheme == "http" || scheme == "https";
}

// The media type word an address's extension names, empty when none of the pictures read.
std::string linked_type(std::string_view source) {
    // npos is the largest size, so the smaller position is the first "?" or "#", and without
    // either the whole address stays.
    source = source.substr(0, std::min(source.find('?'), source.find('#')));
    std::size_t dot = source.rfind('.');
    // A slash after the last dot means the dot belongs to a folder: "v1.2/pic" has no extension.
    if (dot == std::string_view::npos || source.find('/', dot) != std::string_view::npos)
        return {};
    std::string ext = core::text::ascii_lower(source.substr(dot + 1));
    // Short spellings are folded into the words raster_type uses, so linked and embedded pictures
    // share one vocabulary; "svg" occurs for links only.
    if (ext == "jpg" || ext == "jpe")
        return "jpeg";
    if (ext == "tif")
        return "tiff";
    for (std::string_view known : {"png", "jpeg", "gif", "bmp", "tiff", "webp", "svg"})
        if (ext == known)
            return ext;
    return {};
}

} // namespace

// The visitor may change a paragraph but must not add or remove blocks, rows, cells or notes, as
// the loops hold iterators into them. Appending to the document's images is fine.
void each_paragraph(Document& document, const std::function<void(Paragraph&)>& visit) {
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
}

std::optional<fs::path> local_picture_path(std::string_view source, const fs::path& folder) {
    source = trimmed(source);
    // A scheme ("http:", "file:", "data:", a drive letter) names no file of the folder.
    if (!scheme_of(source).empty())
        return std::nullopt;
    // The query and fragment are cut before decoding, so an escaped "#" stays in the name:
    // "a%23b.png?x" names "a#b.png".
    source = source.substr(0, std::min(source.find('?'), source.find('#')));
    if (source.empty() || source.front() == '/' || source.front() == '\\')
        return std::nullopt;
    // Segments are checked after decoding, so "%2e%2e" is refused like "..", and a "/" from "%2F"
    // separates segments instead of making the path absolute.
    std::string decoded = percent_decoded(source);
    // A NUL, which "%00" decodes to, would end the name early in system calls that take C strings.
    if (decoded.find('\0') != std::string::npos)
        return std::nullopt;
    fs::path relative;
    std::size_t start = 0;
    // Rebuilds the path from its segments, splitting at both kinds of slash: "a//./b.png" gives
    // "a", "", "." and "b.png", hence a/b.png. After the last segment start is size + 1, which
    // ends the loop.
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
    // canonical fails on an empty path, so an empty folder stands for the current directory.
    fs::path base = fs::canonical(folder.empty() ? fs::path(".") : folder, error);
    if (error)
        return std::nullopt;
    // canonical follows symbolic links and fails when the file does not exist. Only the resolved
    // result shows whether a link leads out of the folder, and it gives different spellings of one
    // file the same path, which embed_local_pictures uses as its key.
    fs::path file = fs::canonical(base / relative, error);
    if (error || !inside(file, base))
        return std::nullopt;
    return file;
}

std::optional<Image> read_local_picture(const fs::path& file) {
    // The path is resolved: a link swapped in since is not followed, and a pipe does not block.
    auto bytes = disk::read_input_file(file, max_picture_bytes, disk::Links::NotFollowed);
    if (!bytes)
        return std::nullopt;
    // The magic alone is weak evidence ("BM" is two bytes), so probe_image has to accept the data
    // too. Both look at the bytes before they are moved into the image.
    auto type = raster_type(*bytes);
    if (!type || !probe_image(*bytes))
        return std::nullopt;
    return Image::from_data(SharedBytes(std::move(*bytes)), std::move(*type));
}

std::size_t embed_local_pictures(Document& document, const fs::path& folder, const PictureReferenceOf& reference,
                                 const BlockPicturesOf& blocks) {
    std::map<fs::path, std::optional<Image>> read;  // each file read once
    // One image a file and size, in the order the runs name them.
    std::map<std::tuple<fs::path, std::optional<float>, std::optional<float>>, std::size_t> placed;
    std::size_t embedded = 0;
    auto place = [&](const PictureReference& named) -> OptionalIndex {
        auto file = local_picture_path(named.source, folder);
        if (!file)
            return {};
        // A failed read is remembered as an empty optional, so an unreadable file named many times
        // is tried once.
        auto [picture, fresh] = read.try_emplace(*file);
        if (fresh)
            picture->second = read_local_picture(*file);
        if (!picture->second)
            return {};
        // The current image count is the index the new image will get; this holds because the
        // push_back follows before anything else is added.
        auto [at, added] = placed.try_emplace({*file, named.width, named.height}, document.images.size());
        if (added) {
            // A copy, because the same file may be placed again at another size.
            Image image = *picture->second;
            image.link = std::string(trimmed(named.source));
            // One side given: the other keeps the picture's proportions.
            const float natural_width = image.width, natural_height = image.height;
            if (named.width)
                image.width = *named.width;
            if (named.height)
                image.height = *named.height;
            // A 400 by 200 picture with only width 100 named gets height 200 * 100 / 400 = 50.
            // With both sides named, both are taken as given; an unknown natural side skips the
            // scaling and avoids dividing by zero.
            if (named.width && !named.height && natural_width > 0)
                image.height = natural_height * *named.width / natural_width;
            if (named.height && !named.width && natural_height > 0)
                image.width = natural_width * *named.height / natural_height;
            document.images.push_back(std::move(image));
        }
        return at->second;
    };
    each_paragraph(document, [&](Paragraph& paragraph) {
        for (Run& run : paragraph.runs) {
            if (!run.native || run.image)
                continue;
            if (auto named = reference(*run.native)) {
                run.image = place(*named);
                embedded += run.image ? 1 : 0;
            }
        }
    });
    // An empty std::function throws when called, and it is the default here.
    if (blocks)
        for (const Block& block : document.blocks)
            if (const auto* native = std::get_if<Native>(&block))
                for (const PictureReference& named : blocks(*native))
                    embedded += place(named) ? 1 : 0;
    // Counts references, block ones included, not images: two runs naming one file at one size
    // count 2 and share one image.
    return embedded;
}

std::size_t link_pictures(Document& document, const PictureReferenceOf& reference, const BlockPicturesOf& blocks) {
    // Keyed by the address text, as there is no resolved file: two spellings of one address make
    // two images.
    std::map<std::tuple<std::string, std::optional<float>, std::optional<float>>, std::size_t> placed;
    std::size_t linked = 0;
    auto place = [&](const PictureReference& named) -> OptionalIndex {
        std::string source(trimmed(named.source));
        if (!linkable(source))
            return {};
        ++linked;
        auto [at, added] = placed.try_emplace({source, named.width, named.height}, document.images.size());
        if (added) {
            Image image;
            // The type is taken from the address before it is moved into the link below. A size of
            // 0 means the markup named none, and data stays empty.
            image.media_type = linked_type(source);
            image.width = named.width.value_or(0);
            image.height = named.height.value_or(0);
            image.link = std::move(source);
            document.images.push_back(std::move(image));
        }
        return at->second;
    };
    each_paragraph(document, [&](Paragraph& paragraph) {
        for (Run& run : paragraph.runs)
            if (run.native && !run.image)
                if (auto named = reference(*run.native))
                    run.image = place(*named);
    });
    // A block's picture is looked up by address first, so one already embedded or linked is
    // neither added nor counted again, even if this block names another size.
    if (blocks)
        for (const Block& block : document.blocks)
            if (const auto* native = std::get_if<Native>(&block))
                for (const PictureReference& named : blocks(*native))
                    if (!linked_image(document, trimmed(named.source)))
                        place(named);
    return linked;
}

// The first match wins, except that one with data replaces an earlier one without: for matches at
// 0 (no data), 1 and 2 (both with data) the result is 1. An empty address finds nothing, so images
// without a link are not matched by it.
std::optional<std::size_t> linked_image(const Document& document, std::string_view link) {
    link = trimmed(link);
    std::optional<std::size_t> found;
    for (std::size_t i = 0; i < document.images.size(); ++i)
        if (!link.empty() && document.images[i].link == link && (!found || !document.images[i].data.empty()))
            if (!found || document.images[*found].data.empty())
                found = i;
    return found;
}

// Runs that link_pictures has given an image no longer count here; link_only_count is the one that
// looks at runs with images.
std::size_t linked_picture_count(const Document& document, const PictureReferenceOf& reference) {
    std::size_t count = 0;
    for (const Paragraph* paragraph : document.body_paragraphs())
        for (const Run& run : paragraph->runs)
            if (run.native && !run.image && reference(*run.native))
                ++count;
    return count;
}

std::size_t link_only_count(const Document& document) {
    std::size_t count = 0;
    // An index beyond the image list is skipped rather than followed.
    for (const Paragraph* paragraph : document.body_paragraphs())
        for (const Run& run : paragraph->runs)
            if (run.image && *run.image < document.images.size() && document.images[*run.image].linked_only())
                ++count;
    return count;
}

} // namespace core::document
