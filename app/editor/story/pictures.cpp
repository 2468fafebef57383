/*
 * Decodes picture bytes to RGBA on a thread pool and turns the results into textures on the UI
 * thread. The first request for a buffer creates a map entry and posts a task; the task leaves its
 * result in a mutex-guarded Decoding shared with the entry and asks for a repaint. upload() then
 * collects finished results and settles each entry as Ready or Failed, so it has to run regularly
 * for a picture to leave Pending. keep_only() drops the entries whose buffers the document no
 * longer holds.
 */
#include "app/editor/story/pictures.hpp"

#include <algorithm>
#include <mutex>
#include <set>

#include <asio/io_context.hpp>
#include <asio/post.hpp>
#include <stb/stb_image.h>

#include "app/editor/rich/rich_editor.hpp"
#include "core/document/image_probe.hpp"
#include "core/picture/jpeg_reader.hpp"
#include "core/picture/png_reader.hpp"

namespace app::editor::story {

namespace doc = core::document;

// Each check that fails returns the still empty optional; it is filled only once the pixels are in
// hand. The size checks come before any pixel decoding, so an oversized picture costs only header
// reads.
std::optional<DecodedPicture> decode_picture(std::span<const std::byte> bytes, std::uint64_t max_pixels, int max_side) {
    std::optional<DecodedPicture> out;
    const auto extent = doc::probe_image(bytes);
    // The width is widened to 64 bits before multiplying, since a 32-bit product could wrap and
    // slip under the limit. The byte count is capped because stb takes the length as an int.
    if (!extent || extent->width == 0 || extent->height == 0 ||
        std::uint64_t(extent->width) * extent->height > max_pixels || bytes.size() > std::size_t(INT32_MAX))
        return out;
    int w = 0, h = 0, channels = 0;
    const auto* data = reinterpret_cast<const stbi_uc*>(bytes.data());
    const int size = static_cast<int>(bytes.size());
    // The decoder's own header read must agree with the probe's, so a
    // second size hidden in the file cannot get past the budget.
    if (!stbi_info_from_memory(data, size, &w, &h, &channels) || std::uint64_t(w) * std::uint64_t(h) > max_pixels)
        return out;
    // The system's stb asserts on some crafted JPEGs, so PNG and JPEG go
    // through the readers that fail in words.
    std::vector<std::uint8_t> read_pixels;
    // Owns stb's buffer so that it is released on whichever return is taken; it stays null when
    // the other readers supply the pixels.
    std::unique_ptr<stbi_uc, void (*)(void*)> owned(nullptr, stbi_image_free);
    if (core::picture::is_png(bytes) || core::picture::is_jpeg(bytes)) {
        const auto budget = std::uint64_t(w) * std::uint64_t(h);
        auto read = core::picture::is_png(bytes) ? core::picture::read_png(bytes, budget)
                                                 : core::picture::read_jpeg(bytes, budget);
        // The code below indexes the pixels by w and h, so a reader that reports another size is
        // refused.
        if (!read || read->width != std::uint32_t(w) || read->height != std::uint32_t(h))
            return out;
        read_pixels = std::move(read->rgba);
    } else {
        // Asking for 4 channels makes stb expand grey and RGB pictures to RGBA, the layout the
        // copy and the filter expect.
        owned.reset(stbi_load_from_memory(data, size, &w, &h, &channels, 4));
        if (!owned)
            return out;
    }
    const std::uint8_t* pixels = owned ? owned.get() : read_pixels.data();
    // Rounds the division up so that the longer side ends within max_side: 5000 by 3000 with a
    // limit of 2048 gives (5000 + 2047) / 2048 = 3, hence 1666 by 1000. A max_side of 0 or less
    // turns scaling off.
    const int factor = max_side > 0 ? std::max((std::max(w, h) + max_side - 1) / max_side, 1) : 1;
    out.emplace();
    out->width = std::max(w / factor, 1);
    out->height = std::max(h / factor, 1);
    out->rgba.resize(std::size_t(out->width) * std::size_t(out->height) * 4);
    if (factor == 1) {
        std::copy_n(pixels, out->rgba.size(), out->rgba.data());
        return out;
    }
    // A box filter over factor × factor blocks, each channel averaged.
    for (int y = 0; y < out->height; ++y)
        for (int x = 0; x < out->width; ++x)
            for (int c = 0; c < 4; ++c) {
                unsigned sum = 0;
                for (int dy = 0; dy < factor; ++dy)
                    for (int dx = 0; dx < factor; ++dx)
                        sum += pixels[(std::size_t(y * factor + dy) * std::size_t(w) + std::size_t(x * factor + dx)) * 4 + c];
                out->rgba[(std::size_t(y) * std::size_t(out->width) + std::size_t(x)) * 4 + c] =
                    static_cast<std::uint8_t>(sum / unsigned(factor * factor));
            }
    return out;
}

// Shared by the pool task and the entry, so either may go away first. The mutex guards both done
// and result.
struct PictureTextures::Decoding {
    std::mutex mutex;
    bool done = false;
    std::optional<DecodedPicture> result;
};

// The pool is kept as a plain pointer and has to outlive this object. The callback sits behind a
// shared pointer because a task may still call it after this object is destroyed, so what it
// captures must stay valid that long.
PictureTextures::PictureTextures(asio::io_context& pool, std::function<void()> repaint, int max_side)
    : m_pool(&pool), m_repaint(std::make_shared<const std::function<void()>>(std::move(repaint))),
      m_max_side(max_side) {}

PictureTextures::~PictureTextures() = default;

// Finds or creates the entry, keyed by the buffer's address: equal bytes in two buffers are
// decoded twice. The returned reference survives later insertions, as std::map does not move its
// nodes, but not the entry's removal by keep_only().
PictureTextures::Entry& PictureTextures::entry(const doc::SharedBytes& bytes) {
    auto found = m_entries.find(bytes.data());
    if (found != m_entries.end())
        return found->second;
    Entry& made = m_entries[bytes.data()];
    made.bytes = bytes;
    made.decoding = std::make_shared<Decoding>();
    // The task captures no `this`, only shared or copied values, so it can finish after its entry
    // or the whole object is gone.
    asio::post(*m_pool, [decoding = made.decoding, bytes, repaint = m_repaint, max_side = m_max_side] {
        std::optional<DecodedPicture> result;
        try {
            result = decode_picture(bytes.span(), rich::max_picture_pixels, max_side);
        } catch (...) {
            // Out of memory in the decoder: shown as a broken picture.
        }
        {
            // The lock ends before the repaint call, so a callback that leads to upload() does not
            // meet a held mutex.
            const std::lock_guard lock(decoding->mutex);
            decoding->result = std::move(result);
            decoding->done = true;
        }
        (*repaint)();
    });
    return made;
}

PictureTextures::State PictureTextures::state(const doc::SharedBytes& bytes) { return entry(bytes).state; }

std::optional<PictureTextures::State> PictureTextures::known(const doc::SharedBytes& bytes) const {
    auto found = m_entries.find(bytes.data());
    return found == m_entries.end() ? std::nullopt : std::optional(found->second.state);
}

// Asking for a texture also starts the decoding, so callers need not call state() first.
ImTextureID PictureTextures::texture(const doc::SharedBytes& bytes) {
    Entry& found = entry(bytes);
    return found.state == State::Ready ? found.texture.id() : nullptr;
}

void PictureTextures::upload() {
    for (auto& [key, e] : m_entries) {
        // An entry without a Decoding is already settled, which keeps each result from being
        // uploaded twice.
        if (!e.decoding)
            continue;
        std::optional<DecodedPicture> result;
        {
            const std::lock_guard lock(e.decoding->mutex);
            if (!e.decoding->done)
                continue;
            result = std::move(e.decoding->result);
        }
        // Released only after the lock's scope has closed: this may be the last reference, and the
        // mutex must not be destroyed while it is held.
        e.decoding.reset();
        if (result)
            e.texture = platform::Texture::upload_rgba(result->width, result->height, result->rgba);
        // Failed covers both an undecodable picture and a texture that was not made. It is not
        // retried while the entry stays in the map.
        e.state = e.texture ? State::Ready : State::Failed;
    }
}

// Removing an entry does not cancel its task; the late result goes into a Decoding that no entry
// reads any more.
void PictureTextures::keep_only(const std::vector<doc::Image>& images) {
    std::set<const std::byte*> held;
    for (const auto& image : images)
        held.insert(image.data.data());
    std::erase_if(m_entries, [&](const auto& item) { return !held.contains(item.first); });
}

} // namespace app::editor::story
