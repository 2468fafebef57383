// Pictures an HTML or Markdown file names by a path inside its own folder,
// read when the file is opened so that the formats which embed pictures
// (DOCX, ODT, RTF) carry them and the editor shows them. The run keeps the
// markup as written, which the page's own format writes back unchanged.
//
// Only a relative path that stays inside the folder is read: no scheme (so
// nothing from the network), no absolute path, no "..", no symbolic link that
// leads out, only a regular file whose bytes are a raster picture.
#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/document/model.hpp"

namespace core::document {

// What a run's kept markup names as a picture.
struct PictureReference {
    std::string source;  // the address as written
    std::optional<float> width, height;  // points, as the markup sizes it
};
using PictureReferenceOf = std::function<std::optional<PictureReference>(const Native&)>;
// The pictures a block of kept markup names (a Markdown page's raw HTML).
using BlockPicturesOf = std::function<std::vector<PictureReference>(const Native&)>;

// What a save in another format than the page's own loses of a picture it
// only links to (on the web, outside its folder, or not a picture).
inline constexpr LossKind linked_pictures{"linked_pictures", "a picture the file only links to is left out",
                                          "{} pictures the file only links to are left out"};

// Every paragraph a picture may stand in: the body's, its tables' cells', the notes'.
void each_paragraph(Document& document, const std::function<void(Paragraph&)>& visit);

// The file a relative address names inside `folder` (resolved, links
// followed), or none when it names anything else.
std::optional<std::filesystem::path> local_picture_path(std::string_view source, const std::filesystem::path& folder);

// The picture's bytes as an Image, or none when the file is not a picture
// this program reads (PNG, JPEG, GIF, BMP, TIFF, WebP) or is too large.
std::optional<Image> read_local_picture(const std::filesystem::path& file);

// Points every run whose markup `reference` names a readable picture at it,
// adding it to the document's images once per file; returns how many runs.
// The pictures `blocks` finds in kept markup blocks are added too, shown by
// no run: writers of other formats that read the markup find them by link.
std::size_t embed_local_pictures(Document& document, const std::filesystem::path& folder,
                                 const PictureReferenceOf& reference, const BlockPicturesOf& blocks = {});
// Points every other run whose markup names a picture on the web or beside
// the file at an Image that only links to it (Image::link, no data): nothing
// is fetched. Returns how many runs.
std::size_t link_pictures(Document& document, const PictureReferenceOf& reference, const BlockPicturesOf& blocks = {});
// The image that shows the picture by that address, none when there is none.
std::optional<std::size_t> linked_image(const Document& document, std::string_view link);
// The runs whose markup names a picture that was not read.
std::size_t linked_picture_count(const Document& document, const PictureReferenceOf& reference);
// The runs showing a picture the document only links to.
std::size_t link_only_count(const Document& document);

} // namespace core::document
