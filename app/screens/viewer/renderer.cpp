/*
 * Requests leave the UI side through a mutex-guarded queue, one detached thread renders them, and
 * results return over a channel to be uploaded as textures. A key of page, surface and rounded
 * scale identifies a render all the way: it is pending from `request` until `drain`, then ends up
 * in the texture cache or among the failures. Only the queue and the channel are shared between
 * threads; the pending set, cache and failures stay with the caller and have no lock.
 */
#include "app/screens/viewer/renderer.hpp"

#include <cmath>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>
#include <variant>

#include <fmt/format.h>

#include "app/screens/viewer/image_page.hpp"

namespace app::viewer {

std::string_view surface_name(Surface surface) {
    return surface == Surface::Page ? "Page" : "Thumbnail";
}

// Scales that round to the same hundredth share a key, so 1.25 and 1.254 both give 125 and a tiny
// zoom change needs no new render.
std::uint32_t scale_key(float scale) {
    double value = std::round(static_cast<double>(scale) * 100.0);
    // Written as a negation because NaN compares false with everything; `value <= 0` would let it
    // through to the cast.
    if (!(value > 0))
        return 0;
    // Converting a double beyond the target's range is undefined behaviour, so the limit is tested
    // before the cast.
    return value >= 4294967295.0 ? UINT32_MAX : static_cast<std::uint32_t>(value);
}

// Mixes the same three fields that equality compares, so equal keys hash alike.
std::size_t RenderKeyHash::operator()(const RenderKey& key) const noexcept {
    std::size_t seed = std::hash<std::size_t>{}(key.page);
    seed = seed * 31 + static_cast<std::size_t>(key.surface);
    return seed * 1000003 + key.scale_key;
}

namespace detail {
// Owned jointly by the `PageRenderer` and its thread, so it outlives whichever ends first. Once
// `closed` is set it stays set and the queue stays empty.
struct RequestQueue {
    std::mutex mutex;
    std::condition_variable ready;
    std::deque<Request> queue;
    bool closed = false;

    void push(Request request) {
        {
            std::lock_guard lock(mutex);
            if (closed)
                return;
            queue.push_back(request);
        }
        ready.notify_one();
    }
    void close() {
        {
            std::lock_guard lock(mutex);
            closed = true;
            queue.clear();
        }
        // One waiter exists per queue, the render thread, so waking one is enough.
        ready.notify_one();
    }
    // The next batch, oldest first; empty once closed.
    std::vector<Request> wait_batch() {
        std::unique_lock lock(mutex);
        // The predicate covers spurious wake-ups and a push or close that came before the wait
        // began.
        ready.wait(lock, [&] { return closed || !queue.empty(); });
        if (closed)
            return {};
        std::vector<Request> batch(queue.begin(), queue.end());
        queue.clear();
        return batch;
    }
};
} // namespace detail

namespace {

// The thread's life: batches newest first, each key once, until either side is gone.
void render_loop(std::shared_ptr<detail::RequestQueue> requests, jobs::ChannelSender<Rendered> results,
                 RenderFunction render, jobs::Repaint repaint) {
    for (;;) {
        // Requests arriving during a batch wait until all of it is rendered; newest first holds
        // within a batch only.
        std::vector<Request> batch = requests->wait_batch();
        if (batch.empty())
            return;
        std::unordered_set<RenderKey, RenderKeyHash> seen;
        for (auto it = batch.rbegin(); it != batch.rend(); ++it) {
            if (!seen.insert(it->key).second)
                continue;
            std::shared_ptr<const core::pdf::RgbaImage> image;
            try {
                if (auto rendered = render(*it))
                    image = std::make_shared<const core::pdf::RgbaImage>(std::move(*rendered));
            } catch (...) {
                // An exception leaving a detached thread would end the process. A failure becomes
                // a null image that is still sent, because the key stays pending until its result
                // is drained.
                image.reset();
            }
            // The result is sent before the repaint is asked for, so the frame that follows can
            // find it.
            if (!results.send(Rendered{it->key, std::move(image)}))
                return;
            (*repaint)();
        }
    }
}

std::optional<core::pdf::RgbaImage> image_or_none(core::Result<core::pdf::RgbaImage> rendered) {
    if (!rendered)
        return std::nullopt;
    return std::move(*rendered);
}

} // namespace

RenderFunction source_renderer(RenderContext context) {
    // A `std::function` must be copyable, so its state sits behind shared pointers and copies
    // share one context and one bound engine.
    auto state = std::make_shared<RenderContext>(std::move(context));
    auto engine = std::make_shared<core::pdf::PdfEngine*>(nullptr);
    return [state, engine](const Request& request) -> std::optional<core::pdf::RgbaImage> {
        // A page without a known size gets an empty one, and then the requested scale is used
        // uncapped.
        Size page = request.key.page < state->page_sizes.size() ? state->page_sizes[request.key.page] : Size{};
        float scale = page.width > 0 && page.height > 0 ? capped_scale(page, request.scale, state->limits)
                                                        : request.scale;
        auto index = static_cast<std::uint32_t>(std::min<std::size_t>(request.key.page, UINT32_MAX));
        if (const auto* pdf = std::get_if<PdfSource>(&state->source.value)) {
            if (!*engine) {
                // A missing access function counts as a failed bind. The engine pointer stays null
                // in both cases, so the next PDF request tries again.
                auto bound = state->pdf ? state->pdf() : core::Result<core::pdf::PdfEngine*>(nullptr);
                if (!bound || !*bound)
                    return std::nullopt;
                *engine = *bound;
            }
            return image_or_none((*engine)->render(pdf->document, index, scale));
        }
        if (const auto* djvu = std::get_if<DjvuSource>(&state->source.value))
            return image_or_none(djvu->tools.render(djvu->document, index, scale));
        const auto& image = std::get<ImageSource>(state->source.value);
        return image_or_none(render_image(image.path, request.scale, state->limits));
    };
}

PageRenderer::PageRenderer(RenderFunction render, jobs::Repaint repaint)
    : m_requests(std::make_shared<detail::RequestQueue>()) {
    auto [sender, receiver] = jobs::make_channel<Rendered>();
    m_results.emplace(std::move(receiver));
    try {
        // Detached, so destroying the renderer never waits for a render. The thread works only
        // with what it was given here: its share of the queue, the sender and the two callbacks.
        std::thread(render_loop, m_requests, std::move(sender), std::move(render), std::move(repaint)).detach();
    } catch (const std::system_error&) {
        // Without a thread nothing is ever asked for, so no page waits on a render.
        m_requests.reset();
    }
}

PageRenderer::PageRenderer(PageRenderer&& other) noexcept
    : m_requests(std::move(other.m_requests)), m_results(std::move(other.m_results)),
      m_pending(std::move(other.m_pending)) {
    // Moving from an optional leaves it engaged, so it is emptied here to make `drain` on the
    // moved-from object return at once.
    other.m_results.reset();
}

PageRenderer& PageRenderer::operator=(PageRenderer&& other) noexcept {
    if (this != &other) {
        // Closes the old queue first; dropping the pointer alone would leave the old thread
        // waiting forever on its own share.
        close();
        m_requests = std::move(other.m_requests);
        m_results = std::move(other.m_results);
        other.m_results.reset();
        m_pending = std::move(other.m_pending);
    }
    return *this;
}

PageRenderer::~PageRenderer() {
    close();
}

void PageRenderer::close() {
    if (m_requests)
        m_requests->close();
    m_requests.reset();
    m_results.reset();
}

void PageRenderer::request(const RenderKey& key, float scale) {
    // Without a queue the test stops before the insert, so no key is marked pending that could
    // never be answered.
    if (!m_requests || !m_pending.insert(key).second)
        return;
    m_requests->push(Request{key, scale});
}

std::vector<Rendered> PageRenderer::drain() {
    std::vector<Rendered> drained;
    while (m_results) {
        auto received = m_results->try_receive();
        // Any alternative other than a result ends the loop, whether the channel is just empty or
        // finished.
        auto* rendered = std::get_if<Rendered>(&received);
        if (!rendered)
            break;
        m_pending.erase(rendered->key);
        drained.push_back(std::move(*rendered));
    }
    return drained;
}

platform::Texture gl_upload(const core::pdf::RgbaImage& image, const std::string&) {
    return platform::Texture::upload_rgba(static_cast<int>(image.width), static_cast<int>(image.height),
                                          image.pixels);
}

PageTextures::PageTextures(PageRenderer renderer, TextureUpload upload, Now now)
    : m_upload(std::move(upload)), m_now(std::move(now)), m_renderer(std::move(renderer)) {}

PageTextures PageTextures::with_source(RenderContext context, jobs::Repaint repaint) {
    return PageTextures(PageRenderer(source_renderer(std::move(context)), std::move(repaint)));
}

std::chrono::steady_clock::time_point PageTextures::now() const {
    return m_now ? m_now() : std::chrono::steady_clock::now();
}

// A failure noted at 10.0 s blocks its key until 12.0 s. The entry then stays but no longer
// blocks.
bool PageTextures::backing_off(const RenderKey& key) const {
    auto failed = m_failed.find(key);
    return failed != m_failed.end() && now() - failed->second < failed_render_back_off;
}

// The margin widens what is kept, not what is requested: for pages 10 to 12 (`end` 13) on the page
// surface, 8 to 14 are kept and only 10 to 12 can be asked for.
void PageTextures::request_visible(Surface surface, std::size_t first, std::size_t end, float scale) {
    std::uint32_t key_scale = scale_key(scale);
    std::size_t margin = surface == Surface::Page ? 2 : 12;
    // The subtraction is unsigned, so a `first` within the margin must stop at 0 instead of
    // wrapping.
    std::size_t low = first > margin ? first - margin : 0;
    std::size_t high = end + margin;
    auto& pages = m_cache[static_cast<std::size_t>(surface)];
    std::erase_if(pages, [&](const auto& entry) { return entry.first < low || entry.first >= high; });
    std::erase_if(m_failed, [&](const auto& entry) {
        return entry.first.surface == surface && (entry.first.page < low || entry.first.page >= high);
    });
    for (std::size_t page = first; page < end; ++page) {
        auto cached = pages.find(page);
        // A texture at another scale stays in the cache, so `get` can still offer it until the new
        // render replaces it.
        if (cached != pages.end() && cached->second.scale_key == key_scale)
            continue;
        RenderKey key{page, surface, key_scale};
        if (!backing_off(key))
            m_renderer.request(key, scale);
    }
}

void PageTextures::receive() {
    for (Rendered& rendered : m_renderer.drain()) {
        if (!rendered.image) {
            // The back-off counts from the frame that receives the failure, not from the render
            // itself.
            m_failed[rendered.key] = now();
            continue;
        }
        m_failed.erase(rendered.key);
        std::string name = fmt::format("pdf-{}-{}", surface_name(rendered.key.surface), rendered.key.page);
        CachedTexture texture{m_upload(*rendered.image, name), rendered.key.scale_key, rendered.image->width,
                              rendered.image->height};
        m_cache[static_cast<std::size_t>(rendered.key.surface)].insert_or_assign(rendered.key.page,
                                                                                  std::move(texture));
    }
}

// The pointer holds until the page is evicted or the cache cleared; inserting other pages does not
// move map elements.
const CachedTexture* PageTextures::get(Surface surface, std::size_t page) const {
    const auto& pages = m_cache[static_cast<std::size_t>(surface)];
    auto found = pages.find(page);
    return found == pages.end() ? nullptr : &found->second;
}

// Forgets failures too, so failed pages may be requested again at once. Pending keys are kept by
// the renderer and are not sent twice.
void PageTextures::clear() {
    for (auto& pages : m_cache)
        pages.clear();
    m_failed.clear();
}

} // namespace app::viewer
