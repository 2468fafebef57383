// Test-only: the first page of a PDF rendered by poppler's pdftoppm at 72 dpi
// (one pixel per point), grey.
#pragma once

#include <cstddef>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/shell.hpp"

namespace test_support {

struct GreyPage {
    int width = 0, height = 0;
    std::vector<unsigned char> pixels; // row by row, 0 black

    unsigned char at(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
};

// Empty when pdftoppm fails; `folder` holds the intermediate picture.
inline GreyPage render_first_page(const std::filesystem::path& pdf, const std::filesystem::path& folder) {
    GreyPage page;
    auto prefix = folder / "rendered-page";
    if (!succeeds("pdftoppm -r 72 -gray -f 1 -l 1 -singlefile '" + pdf.string() + "' '" + prefix.string() + "'"))
        return page;
    std::ifstream in(prefix.string() + ".pgm", std::ios::binary);
    std::string magic;
    int max = 0;
    in >> magic >> page.width >> page.height >> max;
    in.get();
    page.pixels.resize(static_cast<std::size_t>(page.width) * page.height);
    in.read(reinterpret_cast<char*>(page.pixels.data()), static_cast<std::streamsize>(page.pixels.size()));
    return page;
}

} // namespace test_support
