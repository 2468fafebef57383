// The editor's document faces are the typesetter's: it resolves every run's
// family, weight and slant through the process-wide font catalog (with its
// substitutes for absent families and its synthetic-italic flag) once for
// the screen and the PDF alike, and the page model carries the face of each
// glyph run. The glyph atlas draws a face from its bytes under its atlas
// family, so no face is installed in the toolkit and no fallback frame is
// drawn. This module only names a face for the atlas and builds the catalog
// off the UI thread.
#pragma once

#include <future>
#include <string>

#include <asio/io_context.hpp>

#include "core/fonts/font_catalog.hpp"

namespace app::editor::fonts {

// Builds FontCatalog::shared on `pool` (the runtime's blocking pool, from
// start-up), so that no first use on the UI thread waits for the font scan;
// ready once it is built.
std::shared_future<void> warm_shared_catalog(asio::io_context& pool);

// The atlas family of a face: "doc:" + its key.
std::string atlas_family(const core::fonts::Face& face);

} // namespace app::editor::fonts
