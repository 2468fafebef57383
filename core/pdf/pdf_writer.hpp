// A new PDF built page by page through PDFium: pages, text in embedded
// TrueType fonts, images, filled and stroked paths, link annotations.
// Coordinates are PDF points from the page's bottom-left corner.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "core/error/core_error.hpp"
#include "core/pdf/rgba_image.hpp"

namespace core::pdf {

struct Color {
    std::uint8_t r = 0, g = 0, b = 0, a = 255;
};

struct Point {
    float x = 0, y = 0;
};

// A rectangle in PDF space: left, bottom, width, height.
struct Box {
    float x = 0, y = 0, width = 0, height = 0;
};

// PDF text matrix (a b c d e f); identity plus a translation places text at a baseline origin.
struct Matrix {
    double a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;
};

struct PathStyle {
    std::optional<Color> fill;
    std::optional<Color> stroke;
    float stroke_width = 1;
};

class PdfWriter {
public:
    // Fails with "pdfium is not initialised" when PDFium is not bound.
    static Result<PdfWriter> create();
    PdfWriter(PdfWriter&&) noexcept;
    ~PdfWriter();

    // Appends a page; returns its index.
    Result<std::uint32_t> add_page(float width, float height);
    std::uint32_t page_count() const;
    // Embeds a TrueType or OpenType font (the whole file); returns its index for add_text.
    Result<std::uint32_t> load_font(std::span<const std::uint8_t> font_file);
    // Text whose baseline origin is placed by `matrix`.
    Result<void> add_text(std::uint32_t page, std::uint32_t font, float size, std::string_view text,
                          const Matrix& matrix, Color color);
    // A picture stretched over `box`; transparent pixels stay transparent.
    Result<void> add_image(std::uint32_t page, const RgbaImage& image, const Box& box);
    // JPEG bytes kept as they are (DCT), stretched over `box`.
    Result<void> add_jpeg(std::uint32_t page, std::span<const std::uint8_t> jpeg, const Box& box);
    // Writes the document by core::disk::OutputFile.
    Result<void> save(const std::filesystem::path& path);

private:
    struct State;
    explicit PdfWriter(std::unique_ptr<State> state);
    std::unique_ptr<State> m_state;
};

} // namespace core::pdf
