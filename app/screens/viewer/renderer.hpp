// Pages into textures without rendering on the UI thread: one detached render
// thread per shown document, fed over an unbounded request queue and answering
// over an unbounded result channel, and the UI-side cache that asks for the
// visible pages, uploads what came back and keeps a window around them.
// A page whose render failed is not asked for again until its scale changes,
// the cache is cleared or a back-off has passed, so a damaged page cannot
// keep the thread (or ddjvu) busy frame after frame.
#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "app/jobs/job_channel.hpp"
#include "app/jobs/job_runner.hpp"
#include "app/platform/texture.hpp"
#include "app/screens/viewer/page_source.hpp"
#include "core/pdf/rgba_image.hpp"

namespace app::viewer {

enum class Surface : std::uint8_t { Page, Thumbnail };
std::string_view surface_name(Surface surface);

// Scale × 100 rounded half away from zero, saturated; 0 for a negative or NaN scale.
std::uint32_t scale_key(float scale);

struct RenderKey {
    std::size_t page = 0;
    Surface surface = Surface::Page;
    std::uint32_t scale_key = 0;
    friend bool operator==(const RenderKey&, const RenderKey&) = default;
};

struct RenderKeyHash {
    std::size_t operator()(const RenderKey& key) const noexcept;
};

struct Request {
    RenderKey key;
    float scale = 1; // device pixels per point
};

struct Rendered {
    RenderKey key;
    std::shared_ptr<const core::pdf::RgbaImage> image; // null when the render failed
};

// Runs on the render thread only; none for a failed render.
using RenderFunction = std::function<std::optional<core::pdf::RgbaImage>(const Request&)>;

// What the render thread draws with; it keeps its own copy for its whole life.
struct RenderContext {
    PageSource source;
    PdfAccess pdf;
    std::vector<Size> page_sizes; // points, unrotated, for the size cap
    RenderLimits limits;
};
// The render function over a real source; the PDF engine is fetched on first use.
RenderFunction source_renderer(RenderContext context);

namespace detail {
struct RequestQueue;
}

class PageRenderer {
public:
    PageRenderer(RenderFunction render, jobs::Repaint repaint);
    PageRenderer(PageRenderer&& other) noexcept;
    PageRenderer& operator=(PageRenderer&& other) noexcept;
    PageRenderer(const PageRenderer&) = delete;
    PageRenderer& operator=(const PageRenderer&) = delete;
    // Closes the queue: an idle thread ends at once, a busy one after its render.
    ~PageRenderer();

    // Sends nothing for a key still pending.
    void request(const RenderKey& key, float scale);
    // Every result already back, in arrival order; never waits.
    std::vector<Rendered> drain();
    bool pending(const RenderKey& key) const { return m_pending.contains(key); }

private:
    void close();

    std::shared_ptr<detail::RequestQueue> m_requests;
    std::optional<jobs::ChannelReceiver<Rendered>> m_results;
    std::unordered_set<RenderKey, RenderKeyHash> m_pending;
};

struct CachedTexture {
    platform::Texture texture;
    std::uint32_t scale_key = 0;
    std::uint32_t width = 0; // pixels of the render
    std::uint32_t height = 0;
};

// Uploads on the UI thread; `name` reads "pdf-Page-3".
using TextureUpload = std::function<platform::Texture(const core::pdf::RgbaImage& image, const std::string& name)>;
platform::Texture gl_upload(const core::pdf::RgbaImage& image, const std::string& name);

inline constexpr std::chrono::milliseconds failed_render_back_off{2000};

class PageTextures {
public:
    using Now = std::function<std::chrono::steady_clock::time_point()>;

    explicit PageTextures(PageRenderer renderer, TextureUpload upload = gl_upload, Now now = {});
    static PageTextures with_source(RenderContext context, jobs::Repaint repaint);

    // Pages first..end are visible at `scale`: evicts what lies outside the
    // keep window and asks for what has no texture at this scale.
    void request_visible(Surface surface, std::size_t first, std::size_t end, float scale);
    // Uploads every finished image; once a frame, before painting.
    void receive();
    // Whatever scale the page was rendered at; none when it has no texture.
    const CachedTexture* get(Surface surface, std::size_t page) const;
    // Drops every texture; renders under way are stored when they arrive.
    void clear();

private:
    std::chrono::steady_clock::time_point now() const;
    bool backing_off(const RenderKey& key) const;

    std::array<std::unordered_map<std::size_t, CachedTexture>, 2> m_cache;
    std::unordered_map<RenderKey, std::chrono::steady_clock::time_point, RenderKeyHash> m_failed;
    TextureUpload m_upload;
    Now m_now;
    // Last, so it is released first: the thread stops before the cache goes.
    PageRenderer m_renderer;
};

} // namespace app::viewer
