// PNG and JPEG files made by the tests, with stb's writer.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <stb/stb_image_write.h>

namespace test_support {

// Where stb's writers put a file: appended to the std::string at `context`.
inline void append_to(void* context, void* data, int size) {
    static_cast<std::string*>(context)->append(static_cast<char*>(data), size);
}

// A width × height picture of one straight-alpha colour.
inline std::string png(int width, int height, std::uint32_t rgba = 0xFF2060C0) {
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * height * 4);
    for (std::size_t i = 0; i < pixels.size(); i += 4) {
        pixels[i] = static_cast<std::uint8_t>(rgba);
        pixels[i + 1] = static_cast<std::uint8_t>(rgba >> 8);
        pixels[i + 2] = static_cast<std::uint8_t>(rgba >> 16);
        pixels[i + 3] = static_cast<std::uint8_t>(rgba >> 24);
    }
    std::string out;
    stbi_write_png_to_func(append_to, &out, width, height, 4, pixels.data(), width * 4);
    return out;
}

// A width × height JPEG of one colour.
inline std::string jpeg(int width, int height, std::uint32_t rgb = 0x2060C0) {
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * height * 3);
    for (std::size_t i = 0; i < pixels.size(); i += 3) {
        pixels[i] = static_cast<std::uint8_t>(rgb);
        pixels[i + 1] = static_cast<std::uint8_t>(rgb >> 8);
        pixels[i + 2] = static_cast<std::uint8_t>(rgb >> 16);
    }
    std::string out;
    stbi_write_jpg_to_func(append_to, &out, width, height, 3, pixels.data(), 95);
    return out;
}

// The first 33 bytes of a PNG that claims its size: signature and IHDR; no pixels follow.
inline std::string png_header(std::uint32_t width, std::uint32_t height) {
    std::string header = png(1, 1).substr(0, 33);
    for (int i = 0; i < 4; ++i) {
        header[16 + i] = static_cast<char>(width >> (24 - 8 * i));
        header[20 + i] = static_cast<char>(height >> (24 - 8 * i));
    }
    return header; // the CRC no longer matches; the size is read before it is checked
}

} // namespace test_support
