// The built-in parts a new presentation starts from, and the slide and notes
// templates new slides and notes slides are made of, exactly as linked in.
#pragma once

#include <span>
#include <string_view>

namespace core::document::presentation::templates {

struct EmbeddedFile {
    const char* name;
    const char* begin; // not NUL-terminated
    const char* end;
    std::string_view bytes() const { return {begin, static_cast<std::size_t>(end - begin)}; }
};

std::span<const EmbeddedFile> embedded_files();
// The bytes of one template file ("slide.xml"); empty for an unknown name.
std::string_view file(std::string_view name);

struct BlankPart {
    std::string_view part;
    std::string_view file;
};
// The package entries of a new presentation, in the order they are put.
std::span<const BlankPart> blank_parts();

} // namespace core::document::presentation::templates
