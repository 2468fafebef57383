/*
 * Limits a requested zoom to the supported range, so 5.0 becomes 3.0 and 0.1 becomes 0.5.
 */
#include "app/editor/editor_body.hpp"

#include <algorithm>

namespace app::editor {

float clamp_zoom(float zoom) { return std::clamp(zoom, min_zoom, max_zoom); }

} // namespace app::editor
