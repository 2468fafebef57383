// "pdf": inspect PDFs through the engine and run the page tools.
#include "cli/command.hpp"

#include <algorithm>
#include <filesystem>
#include <optional>
#include <vector>

#include <fmt/format.h>

#include "cli/files.hpp"
#include "cli/options.hpp"
#include "core/paths/app_paths.hpp"
#include "core/pdf/pdf.hpp"
#include "core/pdf/pdfium_library.hpp"

namespace cli {
namespace {

namespace fs = std::filesystem;
using namespace core::pdf;

constexpr std::string_view usage_text =
    "pdf info FILE [PASSWORD] | render FILE PAGE OUT.png [SCALE] | text FILE [PAGE] | search FILE QUERY |\n"
    "    merge OUT IN... | split IN FOLDER [RANGES...] | rotate IN OUT DEGREES [RANGES] |\n"
    "    delete IN OUT RANGES | reorder IN OUT RANGES | watermark IN OUT TEXT | compress IN OUT | images OUT IMAGE...\n"
    "  pages are 1-based, ranges like 1-3,5";

core::Result<void> bind() { return cli::bind_pdfium(); }

// A page counted from 1, as the engine's index from 0.
Parsed<std::uint32_t> page_index(const std::string& text) {
    auto page = parse_whole<std::uint32_t>(text);
    // Zero is refused before the subtraction, which would wrap it round to 4294967295; "3" becomes
    // 2.
    if (!page || *page == 0)
        return std::unexpected(refuse_argument("PAGE", "a page number from 1", text));
    return *page - 1;
}

// "1-3,5" as documented, every character of it: no spaces, no open ends, nothing empty.
bool ranges_whole(std::string_view text) {
    if (text.empty())
        return false;
    // The bound is <= so that a trailing comma is seen: "1-3," has size 4, start becomes 4, and
    // the empty part there is refused. For "1-3,5" start goes 0, 4, 6 and the loop ends.
    for (std::size_t start = 0; start <= text.size();) {
        const auto comma = std::min(text.find(',', start), text.size());
        const auto part = text.substr(start, comma - start);
        const auto dash = part.find('-');
        const auto digits = [](std::string_view t) { return !t.empty() && t.find_first_not_of("0123456789") == t.npos; };
        // Only the first dash splits a part, so "1-2-3" leaves "2-3" on the right, which is not
        // all digits. "3-" and "-3" fail on their empty side. Whether the pages exist or run
        // upwards is not looked at here.
        if (dash == std::string_view::npos ? !digits(part) : !digits(part.substr(0, dash)) || !digits(part.substr(dash + 1)))
            return false;
        start = comma + 1;
    }
    return true;
}

// Returns 0 to carry on, otherwise the exit code to hand back. It judges the spelling alone, which
// is why it can run before the file is opened.
int refuse_ranges(std::string_view text) {
    return ranges_whole(text) ? 0 : refuse_argument("RANGES", "page ranges like 1-3,5", text);
}

// The page count has to be read from the file first because parse_page_ranges takes it along with
// the text. Callers have already put the text through refuse_ranges.
core::Result<PageList> ranges(const fs::path& file, const std::string& text) {
    auto count = TRY(pdf_page_count(file));
    return parse_page_ranges(text, count);
}

// The path is printed only after success, so a path on standard output means the tool reported the
// file as written.
int finish(const core::Result<void>& result, const fs::path& written) {
    if (!result)
        return report(result.error());
    fmt::print("{}\n", written.string());
    return 0;
}

// A tool over one input: what it says of a page or of the file is said of that file.
int finish(const fs::path& input, const core::Result<void>& result, const fs::path& written) {
    if (!result)
        return report(naming(input, result.error()));
    return finish(result, written);
}

// The input was already checked in run_pdf, unlike in render and text, which check theirs after
// reading their own arguments.
int info(Args args) {
    auto password = args.size() > 1 ? std::optional<std::string>(args[1]) : std::nullopt;
    auto& engine = PdfEngine::shared();
    auto document = engine.open(args[0], password);
    if (!document)
        return report(document.error());
    auto sizes = engine.page_sizes(*document);
    if (!sizes)
        return report(sizes.error());
    fmt::print("pages: {}\n", document->page_count);
    for (std::size_t i = 0; i < sizes->size(); ++i)
        fmt::print("page {}: {} x {} pt\n", i + 1, (*sizes)[i].width, (*sizes)[i].height);
    return 0;
}

int render(Args args) {
    auto page = page_index(args[1]);
    if (!page)
        return page.error();
    auto scale = args.size() > 3 ? number_argument<float>("SCALE", "a number", args[3]) : 1.0f;
    if (!scale)
        return scale.error();
    // Both refusals come before the engine opens anything, so a bad input or an output that may
    // not be overwritten costs no rendering. The output is compared with the input as well.
    if (int refused = refuse_inputs({args[0]}))
        return refused;
    if (int refused = refuse_overwrite(args[2], {args[0]}))
        return refused;
    auto& engine = PdfEngine::shared();
    auto document = engine.open(args[0]);
    if (!document)
        return report(document.error());
    auto image = engine.render(*document, *page, *scale);
    if (!image)
        return report(naming(args[0], image.error()));
    return finish(write_image(*image, ImageFormat::Png, args[2]), args[2]);
}

int text(Args args) {
    // Without a PAGE the 0 merely satisfies the check below; the loop bounds use the value only
    // when the argument was given.
    const auto page = args.size() > 1 ? page_index(args[1]) : Parsed<std::uint32_t>(0);
    if (!page)
        return page.error();
    if (int refused = refuse_inputs({args[0]}))
        return refused;
    auto& engine = PdfEngine::shared();
    auto document = engine.open(args[0]);
    if (!document)
        return report(document.error());
    std::uint32_t first = 0, last = document->page_count;
    // One page is the half-open range from its index to the next: PAGE 3 gives first 2 and last 3.
    // The index is not compared with page_count, so a page past the end goes to page_text, whose
    // error is then reported.
    if (args.size() > 1)
        first = *page, last = *page + 1;
    for (auto page = first; page < last; ++page) {
        auto content = engine.page_text(*document, page);
        if (!content)
            return report(naming(args[0], content.error()));
        // A form feed separates pages and is left out before the first one printed, so a single
        // page comes out as its bare text.
        fmt::print("{}{}", page > first ? "\f" : "", *content);
    }
    return 0;
}

int search(Args args) {
    auto& engine = PdfEngine::shared();
    auto document = engine.open(args[0]);
    if (!document)
        return report(document.error());
    auto hits = engine.search(*document, args[1]);
    if (!hits)
        return report(hits.error());
    // A hit can have several rectangles, and each gets its own line, so the number of lines is not
    // the number of hits.
    for (const auto& hit : *hits)
        for (const auto& rect : hit.rects)
            fmt::print("page {}: {:.1f} {:.1f} {:.1f} {:.1f}\n", hit.page + 1, rect.x, rect.y, rect.width, rect.height);
    return 0;
}

// Whether the output is one of the inputs: a PDF tool writes it beside them
// and renames it over that input only when whole.
bool over_an_input(const fs::path& output, std::span<const fs::path> inputs) {
    return std::ranges::any_of(inputs, [&](const fs::path& input) { return core::disk::same_file(output, input); });
}

// Expects at least one argument, which run_pdf ensures. The steps are ordered so that argument
// errors come first, then the input check, then the lock, and only then the work. merge and images
// are handled apart because their output comes first and their inputs after it.
int tool(const std::string& name, Args args) {
    auto context = core::JobContext::silent();
    // An output alone is no merge: nothing is opened or written.
    if ((name == "merge" || name == "images") && args.size() < 2)
        return usage(usage_text);
    if (name == "merge" || name == "images") {
        std::vector<fs::path> inputs(args.begin() + 1, args.end());
        if (int refused = refuse_inputs(inputs))
            return refused;
        // A PDF written over one of the PDFs it merges is renamed into place only when whole; an
        // image written over is lost.
        if (int refused = name == "images" ? refuse_overwrite(args[0], inputs) : 0)
            return refused;
        // Written over an input, the output is an edit in place: held from the first read to the replace.
        std::optional<core::disk::FileLock> lock;
        // The lock is taken inside the condition and only when the output is also an input. It
        // lives to the end of this block, so the merge in the return statement finishes while it
        // is held.
        if (over_an_input(args[0], inputs) && !(lock = lock_output(args[0])))
            return 1;
        return finish(name == "merge" ? merge_pdfs(inputs, args[0], context) : images_to_pdf(inputs, args[0], context),
                      args[0]);
    }
    // Numbers and ranges are refused before any file is opened.
    std::vector<std::string_view> range_texts;
    // The min keeps the iterator inside the arguments when split is given IN alone, leaving an
    // empty list. The views point into args, which outlives them.
    if (name == "split")
        range_texts.assign(args.begin() + std::min<std::size_t>(2, args.size()), args.end());
    else if ((name == "delete" || name == "reorder") && args.size() >= 3)
        range_texts.push_back(args[2]);
    else if (name == "rotate" && args.size() >= 4)
        range_texts.push_back(args[3]);
    // The number is parsed here only to refuse it early; the rotate branch parses it again to use
    // it.
    if (name == "rotate" && args.size() >= 3)
        if (auto degrees = number_argument<int>("DEGREES", "a whole number of degrees", args[2]); !degrees)
            return degrees.error();
    for (std::string_view text : range_texts)
        if (int refused = refuse_ranges(text))
            return refused;
    if (int refused = refuse_inputs({args[0]}))
        return refused;
    // IN OUT given the same file: an edit in place, so the file is held from
    // the page count's read to the replace, and a second edit at once waits
    // and then edits what this one wrote.
    std::optional<core::disk::FileLock> lock;
    // split is left out because its second argument is a folder, not an output file. The lock is
    // declared outside the condition so that it is held until this function returns, whichever
    // tool runs.
    if (name != "split" && args.size() >= 2 && core::disk::same_file(args[0], args[1]) &&
        !(lock = lock_output(args[1])))
        return 1;
    if (name == "split" && args.size() >= 2) {
        std::vector<PageList> groups;
        // Each argument makes one group: "1-3,5" is a single group of four pages, while "1-3" "5"
        // makes two groups. With no ranges the list of groups is empty.
        for (std::size_t i = 2; i < args.size(); ++i) {
            auto group = ranges(args[0], args[i]);
            if (!group)
                return report(naming(args[0], group.error()));
            groups.push_back(*group);
        }
        auto written = split_pdf(args[0], groups, args[1], context);
        if (!written)
            return report(written.error());
        for (const auto& path : *written)
            fmt::print("{}\n", path.string());
        return 0;
    }
    if (name == "compress" && args.size() == 2)
        return finish(args[0], compress_pdf(args[0], args[1]), args[1]);
    if (name == "watermark" && args.size() == 3)
        return finish(args[0], watermark_pdf(args[0], Watermark{args[2]}, args[1], context), args[1]);
    // What follows reads args[2], so this check has to stay ahead of it.
    if (args.size() < 3)
        return usage(usage_text);
    if (name == "rotate") {
        auto degrees = number_argument<int>("DEGREES", "a whole number of degrees", args[2]);
        if (!degrees)
            return degrees.error();
        // Without RANGES an empty list is handed to rotate_pages and the pages are not counted.
        auto pages = args.size() > 3 ? ranges(args[0], args[3]) : core::Result<PageList>(PageList{});
        if (!pages)
            return report(naming(args[0], pages.error()));
        return finish(args[0], rotate_pages(args[0], *pages, *degrees, args[1]), args[1]);
    }
    auto pages = ranges(args[0], args[2]);
    if (!pages)
        return report(naming(args[0], pages.error()));
    if (name == "delete")
        return finish(args[0], delete_pages(args[0], *pages, args[1]), args[1]);
    if (name == "reorder")
        return finish(args[0], reorder_pages(args[0], *pages, args[1]), args[1]);
    return usage(usage_text);
}

int run_pdf(Args args) {
    // Two arguments guarantee that rest[0] exists, which info, render, text, search and tool all
    // read without a check of their own.
    if (args.size() < 2)
        return usage(usage_text);
    // The library is bound before any command runs, because the engine and the page count are used
    // from here on.
    if (auto bound = bind(); !bound)
        return report(bound.error());
    const auto& name = args[0];
    auto rest = args.subspan(1);
    if (int refused = name == "info" || name == "search" ? refuse_inputs({rest[0]}) : 0)
        return refused;
    if (name == "info")
        return info(rest);
    if (name == "render" && rest.size() >= 3)
        return render(rest);
    if (name == "text")
        return text(rest);
    if (name == "search" && rest.size() == 2)
        return search(rest);
    // Whatever did not match above ends up here, including render or search with the wrong number
    // of arguments.
    return tool(name, rest);
}

const CommandRegistrar registrar{{"pdf", "inspect PDFs and run the page tools", &run_pdf}};

} // namespace

core::Result<void> bind_pdfium() {
    namespace pdf = core::pdf;
    // Looked up before the application paths because it is needed either way: when they cannot be
    // discovered, it is the one folder left to search and also takes the place of paths->pdfium()
    // in the second argument.
    const fs::path setup = pdf::setup_pdfium_folder();
    auto paths = core::paths::AppPaths::discover();
    if (!paths)
        return pdf::bind_pdfium_from(pdf::pdfium_folders({}, {}, setup), setup);
    return pdf::bind_pdfium_from(pdf::pdfium_folders(paths->bundled_pdfium(), paths->pdfium(), setup),
                                 paths->pdfium());
}

} // namespace cli
