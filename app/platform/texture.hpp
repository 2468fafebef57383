// GL textures owned by RAII handles. Uploading and freeing need the GL
// context, so both happen on the UI thread only; decoding may run anywhere.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include <imgui.h>

namespace app::platform {

// Uploads of pixels to any texture the toolkit may draw, counted on the UI
// thread: the window draws a frame again when they moved (frame_record.hpp).
void note_texture_upload();
std::uint64_t texture_uploads();

class Texture {
public:
    Texture() = default;
    // Straight-alpha RGBA rows, top row first; `pixels` holds width × height × 4 bytes.
    static Texture upload_rgba(int width, int height, std::span<const std::uint8_t> pixels);
    // The largest side the current GL context takes; 0 when it does not say.
    static int max_side();

    Texture(Texture&& other) noexcept;
    Texture& operator=(Texture&& other) noexcept;
    Texture(const Texture&) = delete;
    Texture& operator=(const Texture&) = delete;
    ~Texture();

    explicit operator bool() const { return m_name != 0; }
    ImTextureID id() const { return reinterpret_cast<ImTextureID>(static_cast<std::uintptr_t>(m_name)); }
    int width() const { return m_width; }
    int height() const { return m_height; }

private:
    unsigned m_name = 0;
    int m_width = 0;
    int m_height = 0;
};

} // namespace app::platform
