/*
 * Looks up the linked-in template files by name and lists which of them make up an empty
 * presentation. The table in blank_parts pairs a package path with a template name, and file turns
 * such a name into bytes. Both hand out views of static data, so nothing is copied.
 */
#include "core/presentation/template_parts.hpp"

#include <algorithm>
#include <array>

namespace core::document::presentation::templates {

// Linear search in which the first entry with an equal name wins. An unknown name gives an empty
// view, which looks the same as an entry with no bytes.
std::string_view file(std::string_view name) {
    for (const EmbeddedFile& f : embedded_files())
        if (name == f.name) return f.bytes();
    return {};
}

std::span<const BlankPart> blank_parts() {
    // Static storage keeps the returned span valid after the call. Names may repeat: both themes
    // use theme.xml, and the five layouts share slideLayout.xml.rels.
    static constexpr std::array<BlankPart, 23> parts = {{
        {"[Content_Types].xml", "content_types.xml"},
        {"_rels/.rels", "root.rels"},
        {"ppt/presentation.xml", "presentation.xml"},
        {"ppt/_rels/presentation.xml.rels", "presentation.xml.rels"},
        {"ppt/presProps.xml", "presProps.xml"},
        {"ppt/viewProps.xml", "viewProps.xml"},
        {"ppt/tableStyles.xml", "tableStyles.xml"},
        {"ppt/theme/theme1.xml", "theme.xml"},
        {"ppt/theme/theme2.xml", "theme.xml"},
        {"ppt/slideMasters/slideMaster1.xml", "slideMaster1.xml"},
        {"ppt/slideMasters/_rels/slideMaster1.xml.rels", "slideMaster1.xml.rels"},
        {"ppt/slideLayouts/slideLayout1.xml", "slideLayout1.xml"},
        {"ppt/slideLayouts/slideLayout2.xml", "slideLayout2.xml"},
        {"ppt/slideLayouts/slideLayout3.xml", "slideLayout3.xml"},
        {"ppt/slideLayouts/slideLayout4.xml", "slideLayout4.xml"},
        {"ppt/slideLayouts/slideLayout5.xml", "slideLayout5.xml"},
        {"ppt/slideLayouts/_rels/slideLayout1.xml.rels", "slideLayout.xml.rels"},
        {"ppt/slideLayouts/_rels/slideLayout2.xml.rels", "slideLayout.xml.rels"},
        {"ppt/slideLayouts/_rels/slideLayout3.xml.rels", "slideLayout.xml.rels"},
        {"ppt/slideLayouts/_rels/slideLayout4.xml.rels", "slideLayout.xml.rels"},
        {"ppt/slideLayouts/_rels/slideLayout5.xml.rels", "slideLayout.xml.rels"},
        {"ppt/notesMasters/notesMaster1.xml", "notesMaster1.xml"},
        {"ppt/notesMasters/_rels/notesMaster1.xml.rels", "notesMaster1.xml.rels"},
    }};
    return parts;
}

} // namespace core::document::presentation::templates
