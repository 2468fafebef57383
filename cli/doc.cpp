// Document commands: "doc kind FILE" prints what the file is; "doc pdf IN
// OUT.pdf" lays a document out and writes it as a PDF; "doc dump FILE"
// prints the outline of what the reader of the file's format gives; "doc
// convert IN OUT" saves a document in the format OUT's extension names.
#include "cli/command.hpp"

#include <cctype>
#include <filesystem>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <fmt/format.h>

#include "cli/files.hpp"
#include "core/document/encrypted_package.hpp"
#include "core/document/io.hpp"
#include "core/document/kind.hpp"
#include "core/docx/docx.hpp"
#include "core/docx/outline.hpp"
#include "core/fonts/font_catalog.hpp"
#include "core/html/html.hpp"
#include "core/markdown/markdown.hpp"
#include "core/odt/odt.hpp"
#include "core/pdf_export/pdf_export.hpp"
#include "core/plain_text/plain_text.hpp"
#include "core/rtf/rtf.hpp"

namespace cli {
namespace {

// Each input a file, but for a .rtfd document, which is a folder.
core::Result<void> check_document(const std::string& path) {
    std::error_code ec;
    if (std::filesystem::path(path).extension() == ".rtfd" && std::filesystem::is_directory(path, ec))
        return {};
    TRY(core::disk::check_input_file(path));
    return {};
}

int run_kind(Args args) {
    if (args.size() != 1)
        return usage("doc kind FILE");
    if (auto checked = check_document(args[0]); !checked)
        return report(checked.error());
    fmt::print("{}\n", core::document::DocumentKind::detect(args[0]).debug());
    return 0;
}

core::Result<core::document::Document> read_document(const std::string& path) {
    TRY(check_document(path));
    auto kind = core::document::DocumentKind::detect(path);
    std::optional<core::document::DocFormat> format = kind.word_format();
    if (kind.kind() == core::document::DocumentKind::Kind::Text)
        format = core::document::DocFormat::Text;
    // Whatever its name says: a password-protected file is a compound file.
    if (core::document::is_encrypted_package(std::filesystem::path(path)))
        return core::fail(core::document::password_protected(path));
    if (!format)
        return core::fail(core::CoreError::convert(fmt::format("{} is not a document this program can read", path)));
    auto document = TRY(core::document::read_path(path, *format));
    // What a reader kept of a cut file would pass for the whole document.
    for (const auto& loss : document.read_losses)
        if (*loss.kind == core::document::cut_short)
            return core::fail(core::CoreError::convert(fmt::format("{}: {}", path, core::document::cut_short.one)));
    return document;
}

// The output's extension lowered, without its dot; empty when it has none.
std::string extension_of(const std::filesystem::path& path) {
    auto extension = path.extension().string();
    if (!extension.empty())
        extension.erase(0, 1);
    for (auto& c : extension)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return extension;
}

int run_pdf(Args args) {
    if (args.size() != 2)
        return usage("doc pdf IN OUT.pdf");
    if (int refused = refuse_overwrite(args[1], {args[0]}))
        return refused;
    // `doc convert` reads the format from the name: PDF bytes under another
    // format's name would open as a damaged file of that format.
    if (const auto kind = core::document::extension_kind(extension_of(args[1]));
        kind && kind->kind() != core::document::DocumentKind::Kind::Pdf) {
        print_stderr("error: {}: {} names another format; doc pdf writes a PDF (OUT.pdf)\n", args[1],
                   std::filesystem::path(args[1]).extension().string());
        return 2;
    }
    auto document = read_document(args[0]);
    if (!document)
        return report(document.error());
    auto written = core::pdf_export::export_document(*document, core::fonts::FontCatalog::shared(), args[1]);
    if (!written)
        return report(written.error());
    print_stderr("{}", written->save_report().warnings());
    return 0;
}

int run_dump(Args args) {
    if (args.size() != 1)
        return usage("doc dump FILE");
    auto document = read_document(args[0]);
    if (!document)
        return report(document.error());
    fmt::print("{}", core::document::docx::outline(*document));
    return 0;
}

int run_convert(Args args) {
    if (args.size() != 2)
        return usage("doc convert IN OUT");
#if defined(__GLIBC__)
    // glibc raises its mmap threshold to the size of each large block freed,
    // up to 32 MiB. Once the reader has let go of its grown block lists, the
    // buffers the writer grows come from the heap, and their emptied copies
    // stay resident under live data: about 20 MB at 50 MB of Markdown. A fixed
    // threshold gives blocks above it back at once.
    ::mallopt(M_MMAP_THRESHOLD, 256 * 1024);
#endif
    auto document = read_document(args[0]);
    if (!document)
        return report(document.error());
    auto kind = core::document::extension_kind(extension_of(args[1]));
    std::optional<core::document::DocFormat> format = kind ? kind->word_format() : std::nullopt;
    if (kind && kind->kind() == core::document::DocumentKind::Kind::Text)
        format = core::document::DocFormat::Text;
    if (!format)
        return report(core::CoreError::convert(fmt::format("{} is not a document format this program can write", args[1])));
    // Saving a file over itself in its own format is a save; in another, it would destroy the input.
    if (int refused = document->origin == format ? 0 : refuse_overwrite(args[1], {args[0]}))
        return refused;
    const auto losses = core::document::losses_as(*document, *format);
    auto saved = core::document::save(*document, args[1], *format);
    if (!saved)
        return report(saved.error());
    print_stderr("{}", saved->warnings(losses, document->read_losses));
    return 0;
}

int run_doc(Args args) {
    core::document::docx::install_reader(core::document::FormatRegistry::shared());
    core::document::docx::install_writer(core::document::FormatRegistry::shared());
    core::document::text::install(core::document::FormatRegistry::shared());
    core::document::rtf::install(core::document::FormatRegistry::shared());
    core::document::odt::install(core::document::FormatRegistry::shared());
    core::document::html::install(core::document::FormatRegistry::shared());
    core::document::markdown::install(core::document::FormatRegistry::shared());
    if (!args.empty() && args[0] == "kind")
        return run_kind(args.subspan(1));
    if (!args.empty() && args[0] == "pdf")
        return run_pdf(args.subspan(1));
    if (!args.empty() && args[0] == "dump")
        return run_dump(args.subspan(1));
    if (!args.empty() && args[0] == "convert")
        return run_convert(args.subspan(1));
    return usage("doc (kind FILE | pdf IN OUT.pdf | dump FILE | convert IN OUT)");
}

const CommandRegistrar registrar{{"doc", "document files: kind FILE, pdf IN OUT.pdf, dump FILE, convert IN OUT", &run_doc}};

} // namespace
} // namespace cli
