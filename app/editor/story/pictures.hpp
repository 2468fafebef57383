// The document's pictures as textures: decoded on the blocking pool into
// straight RGBA within a pixel budget, uploaded on the UI thread. A texture
// belongs to a picture's bytes, not to its index or its displayed size, so a
// resize or a renumbering keeps it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include <imgui.h>

#include "app/platform/texture.hpp"
#include "core/document/model.hpp"

namespace asio {
class io_context;
}

namespace app::editor::story {

struct DecodedPicture {
    int width = 0, height = 0;
    std::vector<std::uint8_t> rgba;  // straight alpha, top row first
};

// Reads the header first: a picture above `max_pixels` is not decoded at
// all; one with a side above `max_side` is scaled down by a whole factor
// after decoding. None when the bytes do not decode.
std::optional<DecodedPicture> decode_picture(std::span<const std::byte> bytes, std::uint64_t max_pixels, int max_side);

class PictureTextures {
public:
    enum class State : std::uint8_t { Pending, Ready, Failed };

    // `repaint` is called from the pool when a decoding ends; `max_side` is the GL texture limit.
    PictureTextures(asio::io_context& pool, std::function<void()> repaint, int max_side);
    ~PictureTextures();
    PictureTextures(const PictureTextures&) = delete;
    PictureTextures& operator=(const PictureTextures&) = delete;

    // The picture's state; the first ask starts its decoding.
    State state(const core::document::SharedBytes& bytes);
    // The state without starting anything; none before the first ask.
    std::optional<State> known(const core::document::SharedBytes& bytes) const;
    // Null unless ready.
    ImTextureID texture(const core::document::SharedBytes& bytes);
    // Uploads what the pool finished since the last frame (UI thread).
    void upload();
    // Forgets the pictures none of `images` holds any longer.
    void keep_only(const std::vector<core::document::Image>& images);
    std::size_t size() const { return m_entries.size(); }

private:
    struct Decoding;
    struct Entry {
        core::document::SharedBytes bytes;  // keeps the key's buffer alive
        std::shared_ptr<Decoding> decoding;
        platform::Texture texture;
        State state = State::Pending;
    };
    Entry& entry(const core::document::SharedBytes& bytes);

    asio::io_context* m_pool;
    std::shared_ptr<const std::function<void()>> m_repaint;
    int m_max_side;
    std::map<const std::byte*, Entry> m_entries;
};

} // namespace app::editor::story
