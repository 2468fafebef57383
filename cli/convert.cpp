// "convert IN OUT": converts by the two files' extensions.
#include "cli/command.hpp"

#include <cstdlib>
#include <filesystem>

#include <fmt/format.h>

#include "cli/files.hpp"
#include "core/convert/convert.hpp"
#include "core/pdf/pdfium_library.hpp"

namespace cli {
namespace {

int run_convert(Args args) {
    if (args.size() != 2)
        return usage("convert IN OUT   (formats by extension: pdf txt docx doc odt rtf png jpg tiff)");
    // The output's format is settled from its name alone, before the input is looked at, so an
    // unusable name fails early.
    auto target = core::convert::Format::from_path(args[1]);
    if (!target) {
        print_stderr("error: {}: the output's extension names none of the formats convert writes "
                     "(pdf txt docx doc odt rtf png jpg tiff)\n",
                     args[1]);
        return 1;
    }
    // The refuse_ helpers return an exit code, and 0 means go on.
    if (int refused = refuse_inputs({args[0]}))
        return refused;
    if (std::filesystem::file_size(args[0]) == 0) {
        print_stderr("error: {} is empty: there is nothing to convert\n", args[0]);
        return 1;
    }
    // The input is passed along so that the output can be compared with it before anything is
    // written.
    if (int refused = refuse_overwrite(args[1], {args[0]}))
        return refused;
    if (auto bound = bind_pdfium(); !bound)
        return report(bound.error());
    core::convert::Converter converter;
    const char* configured = std::getenv("RAVILO_SOFFICE");
    // An unset variable becomes nullopt, while one set to an empty string is still passed on as a
    // value.
    converter.soffice = core::convert::find_soffice(configured ? std::optional<std::string>(configured) : std::nullopt);
    auto written = converter.convert(args[0], *target, args[1], core::JobContext::silent());
    if (!written)
        return report(written.error());
    // The path printed is the one the converter returned, not the argument as typed.
    fmt::print("{}\n", written->string());
    return 0;
}

const CommandRegistrar registrar{{"convert", "convert a file to another format", &run_convert}};

} // namespace
} // namespace cli
