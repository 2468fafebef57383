/*
 * Reduces `probe_image`'s optional result to whether it holds a value.
 */
#include "core/typeset/picture_room.hpp"

#include "core/document/image_probe.hpp"

namespace core::typeset {

bool takes_room(const document::Image& image) { return document::probe_image(image.data.span()).has_value(); }

} // namespace core::typeset
