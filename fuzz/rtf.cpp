// RTF read, written and read again. Input is read as a bundle's text, so
// "NeXTGraphic" names are resolved inside a scratch folder holding one
// picture (and nothing outside it may be reached). What reads must write,
// and what is written must read with text again when it had text.
#include "core/rtf/rtf.hpp"
#include "fuzz/fuzz_input.hpp"

#include <filesystem>
#include <fstream>

#include <leptonica/allheaders.h>

namespace {

namespace fs = std::filesystem;

// Whether a document holds any character but line ends and spaces: an empty
// paragraph a cell's end folds into is layout, not text.
bool has_text(const std::string& plain) {
    return plain.find_first_not_of(" \t\n\f") != std::string::npos;
}

// A 1 x 1 PNG, made here.
std::string tiny_png() {
    PIX* pix = pixCreate(1, 1, 32);
    l_uint8* raw = nullptr;
    std::size_t size = 0;
    std::string png;
    if (pix && pixWriteMemPng(&raw, &size, pix, 0.0F) == 0 && raw)
        png.assign(reinterpret_cast<const char*>(raw), size);
    lept_free(raw);
    pixDestroy(&pix);
    return png;
}

// In the process's scratch folder: "pic.png" inside, "outside.png" beside it.
class Bundle {
public:
    Bundle() : m_root(fuzz::scratch()) {
        fs::create_directories(m_root / "doc.rtfd");
        write(m_root / "doc.rtfd" / "pic.png");
        write(m_root / "outside.png");
    }
    fs::path folder() const { return m_root / "doc.rtfd"; }

private:
    static void write(const fs::path& file) {
        static const std::string png = tiny_png();
        std::ofstream(file, std::ios::binary) << png;
    }
    fs::path m_root;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    namespace rtf = core::document::rtf;
    static const Bundle bundle;
    auto document = rtf::parse(fuzz::bytes(data, size), bundle.folder());
    if (!document)
        return 0;
    const auto written = rtf::write(*document);
    auto again = rtf::read(fuzz::bytes(reinterpret_cast<const std::uint8_t*>(written.data()), written.size()));
    fuzz::require(again.has_value(), "what the writer writes reads again", fuzz::error_text(again));
    fuzz::require(has_text(again->plain_text()) == has_text(document->plain_text()), "text survives a write");
    return 0;
}
