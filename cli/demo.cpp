// The built-in sample run: a short Uzbek text is converted to Cyrillic and a
// sample document is typeset into a PDF, so a newcomer sees the core at work.
#include "cli/command.hpp"

#include <array>
#include <cstring>
#include <filesystem>
#include <limits>
#include <string_view>

#include <fmt/format.h>

#include "core/disk/files.hpp"
#include "core/document/model.hpp"
#include "core/fonts/font_catalog.hpp"
#include "core/paths/app_paths.hpp"
#include "core/pdf_export/pdf_export.hpp"
#include "core/transliterate/transliterate.hpp"

namespace cli {
namespace {

namespace doc = core::document;

constexpr std::string_view sample_text = "O‘zbekiston Respublikasi — hujjatlar bilan ishlash dasturi.";

// Builds six paragraphs: a title, the text in both scripts, and three bullets at list level 0. An
// empty Cyrillic text still gives its paragraph.
doc::Document sample_document(std::string_view latin, std::string_view cyrillic) {
    doc::Paragraph title = doc::Paragraph::plain("Ravilo Rovidiz");
    title.format.role = doc::Role::title();
    doc::Paragraph first = doc::Paragraph::plain(latin);
    doc::Paragraph second = doc::Paragraph::plain(cyrillic);
    std::vector<doc::Paragraph> paragraphs{title, first, second};
    for (std::string_view item : {"PDF va DjVu", "OCR", "Tarjima"}) {
        doc::Paragraph p = doc::Paragraph::plain(item);
        p.format.list = doc::ListItem{doc::ListKind::Bullet, 0};
        paragraphs.push_back(p);
    }
    return doc::Document::from_paragraphs(std::move(paragraphs));
}

// The sample replaces a PDF, never a file of another kind; a device or a
// pipe is no file to replace, and is left to the writer, as every output is.
core::Result<bool> replaces_other_kind(const std::filesystem::path& output) {
    // The error code keeps status from throwing. A path that does not exist yet is not a regular
    // file, so it gives false and the export goes ahead.
    std::error_code ec;
    const auto target = core::disk::save_target(output);
    if (!std::filesystem::is_regular_file(std::filesystem::status(target, ec)))
        return false;
    // The largest possible limit is passed because only the first five bytes are read, so the
    // file's size does not matter.
    auto existing = TRY(core::disk::InputFile::open(target, std::numeric_limits<std::uintmax_t>::max()));
    std::array<std::byte, 5> head{};
    const std::size_t read = TRY(existing.fill(head));
    constexpr std::string_view pdf = "%PDF-";
    // A file shorter than the signature counts as another kind: an empty one reads 0 bytes, not 5,
    // and is kept. The length test comes first, so memcmp compares only bytes that were read.
    return read != head.size() || std::memcmp(head.data(), pdf.data(), pdf.size()) != 0;
}

int run_demo(Args args) {
    // No arguments is a valid run here, so a request for help has to be tested by itself or it
    // could start the sample.
    if (help_asked || args.size() > 1)
        return usage("demo [OUT.pdf]");
    if (!args.empty()) {
        // Checked before anything is printed or typeset, so a refused run leaves the existing file
        // as it was.
        auto other = replaces_other_kind(args[0]);
        if (!other)
            return report(other.error());
        if (*other) {
            print_stderr("error: {} exists and is not a PDF; the sample replaces only a PDF\n", args[0]);
            return 1;
        }
    }
    fmt::print("Ravilo Rovidiz {} (command-line driver)\n", RAVILO_VERSION);
    auto cyrillic = core::transliterate::transliterate(sample_text, "uz_latin", "uz_cyrillic");
    // A failed conversion does not stop the demo: the terminal shows "?" and the document below
    // gets an empty paragraph instead.
    fmt::print("{}\n{}\n", sample_text, cyrillic.value_or("?"));
    std::filesystem::path target;
    if (!args.empty()) {
        target = args[0];
    } else {
        auto paths = core::paths::AppPaths::discover();
        if (!paths)
            return report(paths.error());
        std::error_code ec;
        // The result in ec is not looked at; the run goes on, and it is the export's result that
        // decides success.
        std::filesystem::create_directories(paths->cache, ec);
        target = paths->cache / "sample.pdf";
    }
    auto written = core::pdf_export::export_document(sample_document(sample_text, cyrillic.value_or("")),
                                                     core::fonts::FontCatalog::shared(), target);
    if (!written)
        return report(written.error());
    fmt::print("sample document written to {}\n", target.string());
    return 0;
}

const CommandRegistrar registrar{{"demo", "run the built-in sample [OUT.pdf]", &run_demo}};

} // namespace
} // namespace cli
