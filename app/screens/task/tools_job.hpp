// The body of the PDF tools job: one page tool over the chosen files, its
// outputs beside the first file under names claimed first, so nothing that
// was there is ever overwritten. A failed or cancelled run removes what it
// wrote.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "core/error/core_error.hpp"
#include "core/job/job_context.hpp"

namespace app::screens::tools {

enum class Mode : std::uint8_t { Merge, Split, Rotate, Delete, Reorder, Watermark, Compress, Images };
inline constexpr std::uint8_t mode_count = 8;

// The catalog word of a mode: "merge", "split", … "images".
std::string_view mode_word(Mode mode);

// What the fields of every mode hold; each mode reads its own.
struct ToolsOptions {
    Mode mode = Mode::Merge;
    bool split_by_ranges = false;
    std::string ranges;    // split: "1-3, 5": one file per comma-separated part
    std::string pages;     // rotate (empty: all pages) and delete
    std::string new_order; // reorder
    int angle = 90;        // rotate: 90, 180 or 270
    std::string watermark_text;
    float font_size = 48;
    float opacity = 0.3f;
};

// The files the run wrote, in order.
core::Result<std::vector<std::filesystem::path>> run_tools(const ToolsOptions& options,
                                                           const std::vector<std::filesystem::path>& files,
                                                           const core::JobContext& context);

} // namespace app::screens::tools
