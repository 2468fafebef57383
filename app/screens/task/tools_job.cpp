/*
 * Runs one page tool over the chosen files and returns the paths it wrote. The run claims an
 * output name beside the first file, then hands that path to the split step or to the
 * single-output step. Those turn the option text into page lists checked against the page count
 * and call the core PDF functions. Errors from either step end in one result, which decides
 * whether the claimed path stays or is removed.
 */
#include "app/screens/task/tools_job.hpp"

#include <array>
#include <system_error>

#include "app/files/files.hpp"
#include "core/pdf/pdf_tools.hpp"

namespace app::screens::tools {

namespace fs = std::filesystem;

// The words stand in the order of the Mode enumerators, since the value is the index: Rotate is 2
// and gives "rotate". A new mode needs its word at the same position and a larger mode_count.
std::string_view mode_word(Mode mode) {
    static constexpr std::array<std::string_view, mode_count> words{"merge",   "split",     "rotate",   "delete",
                                                                    "reorder", "watermark", "compress", "images"};
    return words[static_cast<std::size_t>(mode)];
}

namespace {

// The suffix of the one output file of each mode but split.
std::string_view suffix_of(Mode mode) {
    switch (mode) {
    case Mode::Merge: return "-merged";
    case Mode::Rotate: return "-rotated";
    case Mode::Delete: return "-pages-deleted";
    case Mode::Reorder: return "-reordered";
    case Mode::Watermark: return "-watermarked";
    case Mode::Compress: return "-compressed";
    // Images adds no suffix, and run_tools names a folder for Split without asking here.
    case Mode::Images:
    case Mode::Split: return "";
    }
    return "";
}

// The error_code overload reports failures without throwing, so a failed removal cannot replace
// the error the run already has.
void remove_quietly(const fs::path& path) {
    std::error_code ignored;
    fs::remove_all(path, ignored);
}

// One group per comma-separated part, so "1-3, 5" makes two files.
core::Result<std::vector<core::pdf::PageList>> range_groups(std::string_view text, std::uint32_t page_count) {
    std::vector<core::pdf::PageList> groups;
    while (!text.empty()) {
        auto comma = text.find(',');
        // Without a comma the position is npos and substr takes the whole rest. "1-3, 5" gives
        // "1-3", then " 5", then text is empty and the loop ends.
        auto part = text.substr(0, comma);
        text = comma == std::string_view::npos ? std::string_view() : text.substr(comma + 1);
        auto pages = TRY(core::pdf::parse_page_ranges(part, page_count));
        // A part that yields no pages makes no group. Only when no part yields any does the call
        // fail.
        if (!pages.empty())
            groups.push_back(std::move(pages));
    }
    if (groups.empty())
        return core::fail(core::CoreError::pdf("no page ranges given"));
    return groups;
}

core::Result<core::pdf::PageList> pages_of(const fs::path& input, std::string_view text, bool required) {
    auto count = TRY(core::pdf::pdf_page_count(input));
    auto pages = TRY(core::pdf::parse_page_ranges(text, count));
    if (required && pages.empty())
        return core::fail(core::CoreError::pdf("no pages given"));
    return pages;
}

core::Result<void> write_one(const ToolsOptions& options, const std::vector<fs::path>& files, const fs::path& output,
                             const core::JobContext& context) {
    const fs::path& input = files.front();
    switch (options.mode) {
    case Mode::Merge: return core::pdf::merge_pdfs(files, output, context);
    case Mode::Images: return core::pdf::images_to_pdf(files, output, context);
    case Mode::Rotate:
        // Rotate accepts an empty list, while delete and reorder pass true and fail on one.
        return core::pdf::rotate_pages(input, TRY(pages_of(input, options.pages, false)), options.angle, output);
    case Mode::Delete: return core::pdf::delete_pages(input, TRY(pages_of(input, options.pages, true)), output);
    case Mode::Reorder:
        return core::pdf::reorder_pages(input, TRY(pages_of(input, options.new_order, true)), output);
    case Mode::Watermark: {
        core::pdf::Watermark mark;
        mark.text = options.watermark_text;
        mark.font_size = options.font_size;
        mark.opacity = options.opacity;
        return core::pdf::watermark_pdf(input, mark, output, context);
    }
    case Mode::Compress: return core::pdf::compress_pdf(input, output);
    case Mode::Split: break;
    }
    return core::fail(core::CoreError::pdf("not a single-file tool"));
}

core::Result<std::vector<fs::path>> split(const ToolsOptions& options, const fs::path& input, const fs::path& folder,
                                          const core::JobContext& context) {
    std::vector<core::pdf::PageList> groups;
    // Without ranges the page count is not read and split_pdf gets an empty group list.
    if (options.split_by_ranges)
        groups = TRY(range_groups(options.ranges, TRY(core::pdf::pdf_page_count(input))));
    return core::pdf::split_pdf(input, groups, folder, context);
}

} // namespace

core::Result<std::vector<fs::path>> run_tools(const ToolsOptions& options, const std::vector<fs::path>& files,
                                              const core::JobContext& context) {
    if (files.empty())
        return core::fail(core::CoreError::pdf("no files chosen"));
    const fs::path& first = files.front();
    // The name is taken before any work, so a second run or another program
    // never shares it; the claim goes again when the run does not finish.
    fs::path claimed = options.mode == Mode::Split
                           ? files::claim_path(files::parent_dir(first) / (files::stem(first) + "-split"),
                                               files::Claim::Folder)
                           : files::sibling_output(first, suffix_of(options.mode), "pdf");
    // TRY returns from the function around it. Inside the lambda it only ends the lambda, so the
    // removal below still runs after an error.
    core::Result<std::vector<fs::path>> written = [&]() -> core::Result<std::vector<fs::path>> {
        if (options.mode == Mode::Split)
            return split(options, first, claimed, context);
        TRY(write_one(options, files, claimed, context));
        return std::vector<fs::path>{claimed};
    }();
    // Some tools take no job context and cannot notice a cancel, so a finished run is checked once
    // more and its output dropped.
    if (written && context.cancel.is_cancelled())
        written = core::fail(core::CoreError::cancelled());
    if (!written)
        remove_quietly(claimed);
    return written;
}

} // namespace app::screens::tools
