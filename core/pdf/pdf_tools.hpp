// The page tools of the tools flow: merge, split, rotate, delete, reorder,
// watermark, compress and images to PDF. Outputs are written by
// core::disk::OutputFile, so a failed run leaves no half-written PDF behind.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/error/core_error.hpp"
#include "core/job/job_context.hpp"

namespace core::pdf {

// Zero-based page indices, in the order given.
using PageList = std::vector<std::uint32_t>;

// "1-3,5,8-" style ranges (1-based, "-" alone or a trailing end meaning the last page) into
// zero-based indices, in the order written; fails with a Pdf error naming the bad part.
Result<PageList> parse_page_ranges(std::string_view text, std::uint32_t page_count);
Result<std::uint32_t> pdf_page_count(const std::filesystem::path& input);

// All pages of the inputs, in order, into one file.
Result<void> merge_pdfs(std::span<const std::filesystem::path> inputs, const std::filesystem::path& output,
                        const JobContext& context);
// One file per group of pages, named "<stem>-<n>.pdf" in `folder`; no groups: one file per page.
Result<std::vector<std::filesystem::path>> split_pdf(const std::filesystem::path& input,
                                                     const std::vector<PageList>& groups,
                                                     const std::filesystem::path& folder, const JobContext& context);
// Turns the listed pages (all when empty) clockwise by a multiple of 90 degrees.
Result<void> rotate_pages(const std::filesystem::path& input, const PageList& pages, int degrees,
                          const std::filesystem::path& output);
Result<void> delete_pages(const std::filesystem::path& input, const PageList& pages,
                          const std::filesystem::path& output);
// `order` names every page of the new file by its old index; pages may repeat or be left out.
Result<void> reorder_pages(const std::filesystem::path& input, const PageList& order,
                           const std::filesystem::path& output);

struct Watermark {
    std::string text;
    float font_size = 48;
    float opacity = 0.3f;  // 0..1
    float angle = 45;      // degrees, counter-clockwise
    std::filesystem::path font_file; // empty: the system's sans-serif face
};
Result<void> watermark_pdf(const std::filesystem::path& input, const Watermark& watermark,
                           const std::filesystem::path& output, const JobContext& context);
// Rewrites with object streams and recompressed streams.
Result<void> compress_pdf(const std::filesystem::path& input, const std::filesystem::path& output);
// One page per image, sized from the image's resolution (96 dpi when it has none).
Result<void> images_to_pdf(std::span<const std::filesystem::path> images, const std::filesystem::path& output,
                           const JobContext& context);

} // namespace core::pdf
