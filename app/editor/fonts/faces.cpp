#include "app/editor/fonts/faces.hpp"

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

} // namespace app::editor::fonts
