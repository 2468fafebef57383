/*
 * Reads, renders and converts DjVu documents by running the DjVuLibre command line programs and
 * interpreting what they print or write. The tools are located first, then open asks djvused for
 * the page count and each page's geometry, and the resulting document is what render and page_text
 * work from. Every program run goes through run_tool, which turns a failed start, a timeout or a
 * bad exit into an error. Page indexes count from 0 here and from 1 on the tools' command lines.
 */
#include "core/djvu/djvu_tools.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>

#include <fmt/format.h>

#include "core/disk/replace_file.hpp"
#include "core/pdf/image_file.hpp"
#include "core/platform/process.hpp"
#include "core/platform/temp_dir.hpp"

namespace core::djvu {
namespace {

using namespace std::chrono_literals;

constexpr auto tool_limit = std::chrono::milliseconds(120s);
// A conversion handles the whole document in one run, hence 30 minutes against the 2 allowed for
// other runs.
constexpr auto to_pdf_limit = std::chrono::milliseconds(1800s);

std::string trimmed(std::string_view text) {
    auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos)
        return {};
    auto last = text.find_last_not_of(" \t\r\n");
    return std::string(text.substr(first, last - first + 1));
}

// Runs one tool; a program that cannot start is ToolMissing, a failed run a
// Convert error that says `what` failed in this program's words: the tool's
// own report is a trace of its sources with the file's absolute address.
Result<platform::Finished> run_tool(const std::filesystem::path& program, std::vector<std::string> args,
                                    const CancelToken& cancel, std::chrono::milliseconds limit, std::string_view what) {
    // Output is captured because callers parse or return what the tool prints.
    platform::ProcessSpec spec{program, std::move(args), platform::Output::Capture, {}};
    auto name = program.filename().string();
    auto child = platform::ChildProcess::spawn(spec);
    if (!child)
        return fail(platform::tool_missing_on_start("DjVuLibre", program, child.error()));
    auto timeout = CoreError::convert(fmt::format("{} did not finish within {} s", name, limit.count() / 1000));
    auto finished = TRY(child->wait(cancel, platform::WaitLimits{limit}, timeout));
    // A nonzero signal takes precedence over the exit code in the message, which ends like "(ddjvu
    // stopped: exit code 1)".
    if (!finished.status.success()) {
        const auto ended = finished.status.signal ? fmt::format("killed by signal {}", finished.status.signal)
                                                  : fmt::format("exit code {}", finished.status.code);
        return fail(CoreError::convert(fmt::format("{} ({} stopped: {})", what, name, ended)));
    }
    return finished;
}

// An absolute path also keeps a file name that begins with a dash from being taken for an option.
// If it cannot be made absolute, the path is used as given.
std::string absolute_text(const std::filesystem::path& path) {
    std::error_code ec;
    auto full = std::filesystem::absolute(path, ec);
    return (ec ? path : full).string();
}

// Accepts a folder only when it holds both ddjvu and djvused, so the two come from one
// installation. djvutxt may be absent, since page_text can do without it.
std::optional<DjvuTools> tools_in(const std::filesystem::path& folder) {
    std::error_code ec;
    auto find = [&](const char* name) -> std::optional<std::filesystem::path> {
        for (std::string file : {std::string(name), std::string(name) + ".exe"}) {
            auto candidate = folder / file;
            if (std::filesystem::is_regular_file(candidate, ec))
                return std::filesystem::absolute(candidate, ec);
        }
        return std::nullopt;
    };
    auto ddjvu = find("ddjvu");
    auto djvused = find("djvused");
    if (!ddjvu || !djvused)
        return std::nullopt;
    return DjvuTools{*ddjvu, *djvused, find("djvutxt")};
}

Result<std::uint32_t> parse_count(std::string_view text) {
    auto value = trimmed(text);
    std::uint32_t count = 0;
    // The whole text must be digits: "12\n" is trimmed and gives 12, while "12 pages" stops early
    // and is refused, as are empty text and a number beyond 32 bits.
    auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), count);
    if (error != std::errc() || end != value.data() + value.size())
        return fail(CoreError::convert(fmt::format("djvused printed no page count: {}", value)));
    return count;
}

std::uint32_t saturated_round(double value) {
    if (!(value >= 1))
        return 1;
    if (value >= static_cast<double>(std::numeric_limits<std::uint32_t>::max()))
        return std::numeric_limits<std::uint32_t>::max();
    return static_cast<std::uint32_t>(std::lround(value));
}

Result<void> check_page(const DjvuDocument& document, std::uint32_t page) {
    // The message counts from 1 and widens first, so the largest 32-bit index does not wrap to
    // page 0.
    if (page >= document.pages.size())
        return fail(CoreError::convert(fmt::format("page {} of {}", std::uint64_t{page} + 1, document.pages.size())));
    return {};
}

} // namespace

// Reads the output of "size; dump" for each page in turn. A size line carries the rotation, and
// the page's description line, which follows it, carries the pixels and the resolution; a page is
// added only at the latter. Lines that match neither are skipped.
std::vector<DjvuPage> parse_dump(std::string_view dump) {
    std::vector<DjvuPage> pages;
    std::uint32_t rotation = 0;
    for (std::size_t at = 0; at < dump.size();) {
        auto end = std::min(dump.find('\n', at), dump.size());
        std::string line(dump.substr(at, end - at));
        at = end + 1;
        unsigned width = 0, height = 0, dpi = 0, turns = 0;
        // A size line without a rotation yields only 2 values, so the page keeps the rotation of
        // 0.
        if (std::sscanf(line.c_str(), "width=%u height=%u rotation=%u", &width, &height, &turns) == 3) {
            rotation = turns % 4;
            continue;
        }
        auto djvu = line.find("DjVu ");
        // "DjVu 2550x3300, v24, 300 dpi" gives 3 values, since %*u reads the version without
        // storing or counting it.
        if (djvu != std::string::npos &&
            std::sscanf(line.c_str() + djvu + 5, "%ux%u, v%*u, %u dpi", &width, &height, &dpi) == 3) {
            // A resolution of 0 becomes 300, because page_sizes and render divide by it.
            pages.push_back({width, height, dpi == 0 ? 300 : dpi, rotation});
            // Reset so that a turned page does not pass its rotation to the next one.
            rotation = 0;
        }
    }
    return pages;
}

std::vector<pdf::PageSize> DjvuDocument::page_sizes() const {
    std::vector<pdf::PageSize> sizes;
    // Pixels become points at 72 to the inch: 2550 pixels at 300 dpi are 612 points. The shown
    // sizes are used so that the result matches what render produces.
    for (const auto& page : pages)
        sizes.push_back({static_cast<float>(page.shown_width() * 72.0 / page.dpi),
                         static_cast<float>(page.shown_height() * 72.0 / page.dpi)});
    return sizes;
}

// Tries the configured folder, then PATH in order, then the usual Windows folders. A configured
// folder that lacks the tools is passed over, not reported as an error.
std::optional<DjvuTools> DjvuTools::locate(const std::optional<std::filesystem::path>& configured_dir) {
    if (configured_dir && !configured_dir->empty())
        if (auto tools = tools_in(*configured_dir))
            return tools;
    if (const char* path = std::getenv("PATH")) {
        std::string_view rest = path;
        while (!rest.empty()) {
            auto colon = rest.find(':');
            auto folder = rest.substr(0, colon);
            rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
            // An empty entry would mean the current folder, which is never searched.
            if (!folder.empty() && folder.front() == '/')
                if (auto tools = tools_in(std::filesystem::path(folder)))
                    return tools;
        }
    }
    for (const char* folder : {"C:\\Program Files\\DjVuLibre", "C:\\Program Files (x86)\\DjVuLibre"})
        if (auto tools = tools_in(folder))
            return tools;
    return std::nullopt;
}

Result<DjvuTools> DjvuTools::require(const std::optional<std::filesystem::path>& configured_dir) {
    if (auto tools = locate(configured_dir))
        return *tools;
    return fail(CoreError::tool_missing("DjVuLibre", "install DjVuLibre or set its folder in settings"));
}

Result<DjvuDocument> DjvuTools::open(const std::filesystem::path& path) const {
    CancelToken never;
    auto file = absolute_text(path);
    const auto unreadable = fmt::format("{} is not a DjVu document that can be read", path.string());
    auto counted = TRY(run_tool(djvused, {file, "-e", "n"}, never, tool_limit, unreadable));
    auto count = TRY(parse_count(counted.out));
    if (count == 0)
        return fail(CoreError::convert(fmt::format("{} has no pages", path.string())));
    // One run describes all pages instead of one run per page. In each group size comes before
    // dump, because parse_dump applies a rotation to the page that follows it.
    std::string script;
    for (std::uint32_t page = 1; page <= count; ++page)
        script += fmt::format("select {}; size; dump; ", page);
    auto dumped = TRY(run_tool(djvused, {file, "-e", script}, never, tool_limit, unreadable));
    auto pages = parse_dump(dumped.out);
    // Pages are addressed by their position in this list, so one missing entry would shift all
    // later ones; a mismatch is refused.
    if (pages.size() != count)
        return fail(CoreError::convert(fmt::format("djvused described {} of {} pages", pages.size(), count)));
    return DjvuDocument{path, std::move(pages)};
}

Result<pdf::RgbaImage> DjvuTools::render(const DjvuDocument& document, std::uint32_t page, float scale) const {
    // Checked before any arithmetic, since saturated_round would turn a NaN or negative size into
    // 1 pixel and hide the bad scale.
    if (!std::isfinite(scale) || scale <= 0)
        return fail(CoreError::convert(fmt::format("invalid render scale {}", scale)));
    TRY(check_page(document, page));
    const auto& info = document.pages[page];
    // ddjvu turns the page as it asks; the size given is the turned one.
    auto width = saturated_round(info.shown_width() * 72.0 / info.dpi * scale);
    // With the 612 point width above, a scale of 2 asks for 1224 pixels. Both sides are rounded
    // separately, so "-aspect=no" below makes ddjvu fill exactly this size instead of fitting the
    // page inside it.
    auto height = saturated_round(info.shown_height() * 72.0 / info.dpi * scale);
    // Bounded as a PDF page's picture is.
    if (!pdf::render_size_allowed(width, height))
        return fail(CoreError::convert(fmt::format("render size {}x{} is too large", width, height)));
    auto folder = TRY(platform::TempDir::create("ravilo-djvu"));
    auto output = folder.path() / "page.tiff";
    const platform::Pending pending(output);
    CancelToken never;
    TRY(run_tool(ddjvu,
                 {"-format=tiff", fmt::format("-page={}", page + 1), fmt::format("-size={}x{}", width, height),
                  "-aspect=no", absolute_text(document.path), output.string()},
                 never, tool_limit,
                 fmt::format("page {} of {} could not be rendered", page + 1, document.path.string())));
    auto image = TRY(pdf::read_image(output));
    return std::move(image.pixels);
}

Result<std::string> DjvuTools::page_text(const DjvuDocument& document, std::uint32_t page) const {
    TRY(check_page(document, page));
    CancelToken never;
    auto file = absolute_text(document.path);
    const auto unread = fmt::format("the text of page {} of {} could not be read", page + 1, document.path.string());
    // djvutxt is preferred when it was found; otherwise djvused, which is required, prints the
    // same page's text.
    if (djvutxt) {
        auto printed = TRY(run_tool(*djvutxt, {fmt::format("--page={}", page + 1), file}, never, tool_limit, unread));
        return printed.out;
    }
    auto printed = TRY(run_tool(djvused, {file, "-e", fmt::format("select {}; print-pure-txt", page + 1)}, never,
                                tool_limit, unread));
    return printed.out;
}

Result<std::filesystem::path> DjvuTools::to_pdf(const std::filesystem::path& input, const std::filesystem::path& output,
                                                const CancelToken& cancel) const {
    // The tool writes in a folder of our own; the result is put in place only
    // when whole, so a failed conversion leaves a file that was there as it was.
    auto work = TRY(platform::TempDir::create("ravilo-djvu"));
    const auto part = work.path() / "out.pdf";
    const platform::Pending pending(part);
    // The only run a caller can cancel; the others pass a token of their own and end by finishing
    // or by the time limit.
    TRY(run_tool(ddjvu, {"-format=pdf", absolute_text(input), absolute_text(part)}, cancel, to_pdf_limit,
                 fmt::format("{} could not be converted to PDF", input.string())));
    std::error_code ec;
    // A successful exit does not prove that a file was written, so this is checked before the
    // output is touched. The error names the output, as the private path would mean nothing to the
    // user.
    if (!std::filesystem::is_regular_file(part, ec))
        return fail(CoreError::convert(fmt::format("ddjvu left no file at {}", output.string())));
    TRY(disk::replace_file_from(output, part));
    return output;
}

} // namespace core::djvu
