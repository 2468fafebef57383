// "djvu": DjVu files through the DjVuLibre tools.
#include "cli/command.hpp"

#include <cstdlib>

#include <fmt/format.h>

#include "cli/files.hpp"
#include "cli/options.hpp"
#include "core/djvu/djvu.hpp"
#include "core/pdf/image_file.hpp"

namespace cli {
namespace {

constexpr std::string_view usage_text = "djvu info FILE | render FILE PAGE OUT.png [SCALE] | text FILE PAGE | topdf IN OUT";

// A page counted from 1, as the tools' index from 0.
Parsed<std::uint32_t> page_index(const std::string& text) {
    auto page = parse_whole<std::uint32_t>(text);
    if (!page || *page == 0)
        return std::unexpected(refuse_argument("PAGE", "a page number from 1", text));
    return *page - 1;
}

int run_djvu(Args args) {
    if (args.size() < 2)
        return usage(usage_text);
    const char* folder = std::getenv("RAVILO_DJVU_DIR");
    // The tools are looked up before the subcommand's name is checked, so without them even an
    // unknown subcommand reports the tools' error and not the usage.
    auto tools = core::djvu::DjvuTools::require(folder ? std::optional<std::filesystem::path>(folder) : std::nullopt);
    if (!tools)
        return report(tools.error());
    const auto& name = args[0];
    // topdf is finished entirely in this block; with any other number of words it falls through to
    // the usage check below.
    if (name == "topdf" && args.size() == 3) {
        if (int refused = refuse_inputs({args[1]}))
            return refused;
        if (int refused = refuse_overwrite(args[2], {args[1]}))
            return refused;
        auto written = tools->to_pdf(args[1], args[2], core::CancelToken());
        if (!written)
            return report(written.error());
        fmt::print("{}\n", written->string());
        return 0;
    }
    // render needs its four words here because args[3], the output, is used further down without
    // another check.
    if (name != "info" && name != "text" && !(name == "render" && args.size() >= 4))
        return usage(usage_text);
    // The numbers are read before the file is.
    Parsed<std::uint32_t> page = 0;
    if (name != "info") {
        if (args.size() < 3)
            return usage(usage_text);
        page = page_index(args[2]);
        if (!page)
            return page.error();
    }
    // Only render takes a scale, and a missing one means 1.0. Both branches end as the same result
    // type, so one test covers a bad number.
    const auto scale = name == "render" && args.size() > 4 ? number_argument<float>("SCALE", "a number", args[4]) : 1.0f;
    if (!scale)
        return scale.error();
    if (int refused = refuse_inputs({args[1]}))
        return refused;
    // Only render writes a file, so the other subcommands skip the overwrite check.
    if (int refused = name == "render" ? refuse_overwrite(args[3], {args[1]}) : 0)
        return refused;
    auto document = tools->open(args[1]);
    if (!document)
        return report(document.error());
    if (name == "info") {
        fmt::print("pages: {}\n", document->pages.size());
        auto sizes = document->page_sizes();
        // sizes and document->pages are read with the same index, so entry i of both must describe
        // the same page; the printed number counts from 1.
        for (std::size_t i = 0; i < sizes.size(); ++i)
            fmt::print("page {}: {}x{} px at {} dpi, {} x {} pt\n", i + 1, document->pages[i].width,
                       document->pages[i].height, document->pages[i].dpi, sizes[i].width, sizes[i].height);
        return 0;
    }
    if (name == "text") {
        auto text = tools->page_text(*document, *page);
        if (!text)
            return report(naming(args[1], text.error()));
        fmt::print("{}", *text);
        return 0;
    }
    // Only render gets this far, as info and text have returned.
    auto image = tools->render(*document, *page, *scale);
    if (!image)
        return report(naming(args[1], image.error()));
    if (auto written = core::pdf::write_image(*image, core::pdf::ImageFormat::Png, args[3]); !written)
        return report(written.error());
    fmt::print("{}\n", args[3]);
    return 0;
}

const CommandRegistrar registrar{{"djvu", "inspect, render and convert DjVu files", &run_djvu}};

} // namespace
} // namespace cli
