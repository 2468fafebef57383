// A path made viewable, on the open job's thread: a PDF opened directly, a
// workbook or presentation converted once by LibreOffice into the preview
// cache, a DjVu file read through the DjVuLibre programs (with its companion
// PDF made by a second job), an image shown as one page.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/screens/viewer/layout.hpp"
#include "app/screens/viewer/page_source.hpp"
#include "core/config/tool_settings.hpp"
#include "core/document/kind.hpp"
#include "core/error/core_error.hpp"
#include "core/job/job_context.hpp"

namespace app::viewer {

enum class MissingTool : std::uint8_t { LibreOffice, DjVuLibre };

// What opening reads of the service kit.
struct OpenServices {
    std::filesystem::path cache_dir;
    core::config::ToolSettings tools;
    PdfAccess pdf;
};

struct Prepared {
    PageSource source;
    std::vector<Size> page_sizes; // points, unrotated
    std::optional<std::filesystem::path> action_path; // none for DjVu: the companion job brings it
    bool view_only = false;
};

core::Result<Prepared> prepare(const OpenServices& services, const std::filesystem::path& path,
                               core::document::DocumentKind kind, const core::CancelToken& cancel);
core::Result<Prepared> open_pdf(const OpenServices& services, const std::filesystem::path& path,
                                const core::CancelToken& cancel);
// The DjVu file's PDF in the preview cache, converted when it is not there yet.
core::Result<std::filesystem::path> companion_pdf(const OpenServices& services, const std::filesystem::path& path,
                                                  const core::CancelToken& cancel);
// The program `kind` needs that cannot be found; runs on the UI thread before any job.
std::optional<MissingTool> missing_tool(core::document::DocumentKind kind, const core::config::ToolSettings& tools);

} // namespace app::viewer
