// "djvu": DjVu files through the DjVuLibre tools.
#include "cli/command.hpp"

#include <charconv>
#include <cstdlib>

#include <fmt/format.h>

#include "core/djvu/djvu.hpp"
#include "core/pdf/image_file.hpp"

namespace cli {
namespace {

constexpr std::string_view usage_text = "djvu info FILE | render FILE PAGE OUT.png [SCALE] | text FILE PAGE | topdf IN OUT";

std::optional<std::uint32_t> page_number(const std::string& text) {
    std::uint32_t value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value == 0)
        return std::nullopt;
    return value - 1;
}

int run_djvu(Args args) {
    if (args.size() < 2)
        return usage(usage_text);
    const char* folder = std::getenv("RAVILO_DJVU_DIR");
    auto tools = core::djvu::DjvuTools::require(folder ? std::optional<std::filesystem::path>(folder) : std::nullopt);
    if (!tools)
        return report(tools.error());
    const auto& name = args[0];
    if (name == "topdf" && args.size() == 3) {
        auto written = tools->to_pdf(args[1], args[2], core::CancelToken());
        if (!written)
            return report(written.error());
        fmt::print("{}\n", written->string());
        return 0;
    }
    auto document = tools->open(args[1]);
    if (!document)
        return report(document.error());
    if (name == "info") {
        fmt::print("pages: {}\n", document->pages.size());
        auto sizes = document->page_sizes();
        for (std::size_t i = 0; i < sizes.size(); ++i)
            fmt::print("page {}: {}x{} px at {} dpi, {} x {} pt\n", i + 1, document->pages[i].width,
                       document->pages[i].height, document->pages[i].dpi, sizes[i].width, sizes[i].height);
        return 0;
    }
    auto page = args.size() > 2 ? page_number(args[2]) : std::nullopt;
    if (!page)
        return usage(usage_text);
    if (name == "text") {
        auto text = tools->page_text(*document, *page);
        if (!text)
            return report(text.error());
        fmt::print("{}", *text);
        return 0;
    }
    if (name == "render" && args.size() >= 4) {
        float scale = args.size() > 4 ? std::strtof(args[4].c_str(), nullptr) : 1.0f;
        auto image = tools->render(*document, *page, scale);
        if (!image)
            return report(image.error());
        if (auto written = core::pdf::write_image(*image, core::pdf::ImageFormat::Png, args[3]); !written)
            return report(written.error());
        fmt::print("{}\n", args[3]);
        return 0;
    }
    return usage(usage_text);
}

const CommandRegistrar registrar{{"djvu", "inspect, render and convert DjVu files", &run_djvu}};

} // namespace
} // namespace cli
