// Whether a document's picture takes room on a page: the one rule the PDF
// export and the editor lay pictures out by. A picture takes room when its
// bytes begin as a format the painters read (PNG, JPEG, GIF, BMP, TIFF,
// WebP) with a header that gives a pixel size; a painter that then cannot
// decode it (a damaged or huge picture) leaves the room empty or marks it.
// Any other bytes (EMF, WMF, SVG, nothing) take no room.
#pragma once

#include "core/document/model.hpp"

namespace core::typeset {

bool takes_room(const document::Image& image);

} // namespace core::typeset
