#include "app/editor/fonts/registry.hpp"

#include <exception>
#include <memory>

#include <asio/post.hpp>

namespace app::editor::fonts {

std::shared_future<void> warm_shared_catalog(asio::io_context& pool) {
    auto built = std::make_shared<std::promise<void>>();
    std::shared_future<void> ready = built->get_future().share();
    asio::post(pool, [built] {
        // A failed build is tried again by the next caller of shared().
        try {
            (void)core::fonts::FontCatalog::shared();
            built->set_value();
        } catch (...) {
            built->set_exception(std::current_exception());
        }
    });
    return ready;
}

std::string atlas_family(const core::fonts::Face& face) { return "doc:" + face.key(); }

const Resolved& Registry::resolve(const FaceRequest& request) {
    auto found = m_entries.find(request);
    if (found != m_entries.end())
        return found->second;
    static constexpr const char* defaults[] = {"Noto Sans", "Noto Serif", "Noto Sans Mono"};
    std::optional<std::string_view> name;
    if (request.family && !request.family->empty())
        name = *request.family;
    else if (request.generic >= 0 && request.generic <= 2)
        name = defaults[request.generic];
    std::optional<core::fonts::Generic> generic;
    if (request.generic >= 0 && request.generic <= 2)
        generic = static_cast<core::fonts::Generic>(request.generic);
    core::fonts::Face face = m_catalog.face(name, request.bold, request.italic, generic);
    Resolved resolved{atlas_family(face), face.synthetic_italic, std::move(face)};
    return m_entries.emplace(request, std::move(resolved)).first->second;
}

} // namespace app::editor::fonts
