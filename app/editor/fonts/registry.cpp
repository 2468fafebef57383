/*
 * Resolves a font request to a face and its atlas name, asking the catalog on the first such
 * request and answering repeats from m_entries.
 */
#include "app/editor/fonts/registry.hpp"

namespace app::editor::fonts {

std::string atlas_family(const core::fonts::Face& face) { return "doc:" + face.key(); }

const Resolved& Registry::resolve(const FaceRequest& request) {
    auto found = m_entries.find(request);
    if (found != m_entries.end())
        return found->second;
    static constexpr const char* defaults[] = {"Noto Sans", "Noto Serif", "Noto Sans Mono"};
    // A non-empty family wins; otherwise generic 0 to 2 picks a default, and any other value
    // leaves the name unset.
    std::optional<std::string_view> name;
    if (request.family && !request.family->empty())
        name = *request.family;
    else if (request.generic >= 0 && request.generic <= 2)
        name = defaults[request.generic];
    std::optional<core::fonts::Generic> generic;
    if (request.generic >= 0 && request.generic <= 2)
        generic = static_cast<core::fonts::Generic>(request.generic);
    core::fonts::Face face = m_catalog.face(name, request.bold, request.italic, generic);
    // Braced initialisers run left to right, so the name and flag are read before the face is
    // moved.
    Resolved resolved{atlas_family(face), face.synthetic_italic, std::move(face)};
    return m_entries.emplace(request, std::move(resolved)).first->second;
}

} // namespace app::editor::fonts
