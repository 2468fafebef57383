/*
 * Turns RGBA pixels into GL textures, each owned by one movable handle that deletes it. An upload
 * binds its new texture, fills it, adds to a process-wide count and puts the caller's binding
 * back. Name 0 marks a handle that owns nothing.
 */
#include "app/platform/texture.hpp"

#include <utility>

#include <GL/gl.h>

namespace app::platform {
namespace {

std::uint64_t uploads = 0;

} // namespace

void note_texture_upload() { ++uploads; }
std::uint64_t texture_uploads() { return uploads; }

Texture Texture::upload_rgba(int width, int height, std::span<const std::uint8_t> pixels) {
    Texture texture;
    // Widened before multiplying: 40000 × 40000 × 4 is 6.4 billion, past a 32-bit int. Too few
    // pixels give an empty texture, since glTexImage2D would read beyond the span.
    if (width <= 0 || height <= 0 ||
        pixels.size() < static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4)
        return texture;
    GLuint name = 0;
    glGenTextures(1, &name);
    if (name == 0) return texture;
    GLint previous = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous);
    glBindTexture(GL_TEXTURE_2D, name);
    // GL's default minifying filter wants mipmaps; with level 0 alone the texture would be
    // incomplete.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    note_texture_upload();
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(previous));
    texture.m_name = name;
    texture.m_width = width;
    texture.m_height = height;
    return texture;
}

int Texture::max_side() {
    GLint side = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &side);
    return side;
}

// Zeroing the source's name keeps its destructor from deleting the texture that moved here.
Texture::Texture(Texture&& other) noexcept
    : m_name(std::exchange(other.m_name, 0)), m_width(other.m_width), m_height(other.m_height) {}

Texture& Texture::operator=(Texture&& other) noexcept {
    if (this != &other) {
        if (m_name) glDeleteTextures(1, &m_name);
        m_name = std::exchange(other.m_name, 0);
        m_width = other.m_width;
        m_height = other.m_height;
    }
    return *this;
}

Texture::~Texture() {
    if (m_name) glDeleteTextures(1, &m_name);
}

} // namespace app::platform
