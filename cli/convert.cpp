// "convert IN OUT": converts by the two files' extensions.
#include "cli/command.hpp"

#include <cstdlib>
#include <filesystem>

#include <fmt/format.h>

#include "core/convert/convert.hpp"
#include "core/pdf/pdfium_library.hpp"

namespace cli {
namespace {

int run_convert(Args args) {
    if (args.size() != 2)
        return usage("convert IN OUT   (formats by extension: pdf txt docx doc odt rtf png jpg tiff)");
    auto target = core::convert::Format::from_path(args[1]);
    if (!target)
        return report(core::CoreError::convert(args[1]));
    if (auto bound = bind_pdfium(); !bound)
        return report(bound.error());
    core::convert::Converter converter;
    const char* configured = std::getenv("RAVILO_SOFFICE");
    converter.soffice = core::convert::find_soffice(configured ? std::optional<std::string>(configured) : std::nullopt);
    auto written = converter.convert(args[0], *target, args[1], core::JobContext::silent());
    if (!written)
        return report(written.error());
    fmt::print("{}\n", written->string());
    return 0;
}

const CommandRegistrar registrar{{"convert", "convert a file to another format", &run_convert}};

} // namespace
} // namespace cli
