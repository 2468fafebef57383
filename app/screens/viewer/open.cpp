/*
 * Turns a path and its document kind into a Prepared: a page source, page sizes in points, the
 * file later actions work on and a view-only mark. prepare picks the opener by kind. Workbooks and
 * presentations go through the preview cache and then join the plain PDF route, while DjVu files
 * and images build their own sources. companion_pdf uses the same cache for a DjVu file, and
 * missing_tool can tell beforehand which outside program is lacking. Failures travel back as
 * core::Result errors.
 */
#include "app/screens/viewer/open.hpp"

#include <fmt/format.h>

#include "app/screens/viewer/image_page.hpp"
#include "app/screens/viewer/preview_cache.hpp"
#include "core/convert/soffice.hpp"
#include "core/djvu/djvu_tools.hpp"

namespace app::viewer {
namespace {

using Kind = core::document::DocumentKind::Kind;

// Drops the written path and keeps success or the error, because a PdfConversion returns no value.
core::Result<void> done(core::Result<std::filesystem::path> written) {
    if (!written)
        return core::fail(std::move(written).error());
    return {};
}

std::optional<std::filesystem::path> djvu_folder(const core::config::ToolSettings& tools) {
    auto folder = core::config::non_blank(tools.djvu_dir);
    // A blank setting counts as no folder, so locate receives nullopt rather than an empty path.
    if (!folder)
        return std::nullopt;
    return std::filesystem::path(std::string(*folder));
}

std::vector<Size> sizes_of(const std::vector<core::pdf::PageSize>& sizes) {
    std::vector<Size> out;
    out.reserve(sizes.size());
    for (const auto& size : sizes)
        out.push_back({size.width, size.height});
    return out;
}

core::Result<Prepared> open_office(const OpenServices& services, const std::filesystem::path& path,
                                   const core::CancelToken& cancel) {
    // The program is looked up before the cache, so a missing LibreOffice is an error even when a
    // converted PDF already exists.
    auto program = core::convert::find_soffice(services.tools.soffice_path);
    if (!program)
        return core::fail(core::CoreError::tool_missing("LibreOffice", ""));
    auto cached = TRY(cached_pdf(services.cache_dir, path));
    auto made = TRY(ensure_cached_pdf(cached, services.pdf, cancel, [&](const std::filesystem::path& output) {
        // Converts into the output path handed in, not into cached, so that ensure_cached_pdf
        // decides when the result gets its final name.
        return done(core::convert::soffice_convert(*program, path, core::convert::Format::Pdf, output, cancel));
    }));
    // From here the converted PDF stands in for the source: open_pdf sets action_path to the
    // cached file, not to the workbook or presentation.
    auto prepared = TRY(open_pdf(services, made, cancel));
    prepared.view_only = true;
    return prepared;
}

core::Result<Prepared> open_djvu(const OpenServices& services, const std::filesystem::path& path) {
    auto tools = core::djvu::DjvuTools::locate(djvu_folder(services.tools));
    if (!tools)
        return core::fail(core::CoreError::tool_missing("DjVuLibre", ""));
    auto document = TRY(tools->open(path));
    // The sizes are taken while document is still intact; the return below moves it into the
    // source.
    auto sizes = sizes_of(document.page_sizes());
    return Prepared{PageSource{DjvuSource{std::move(*tools), std::move(document)}}, std::move(sizes), std::nullopt,
                    true};
}

core::Result<Prepared> open_image(const std::filesystem::path& path) {
    auto size = TRY(read_image_size(path));
    // Pixel dimensions become points here, so that layout and zoom treat an image like any other
    // page.
    Size page{static_cast<float>(size.width) * points_per_image_pixel,
              static_cast<float>(size.height) * points_per_image_pixel};
    return Prepared{PageSource{ImageSource{path}}, {page}, path, false};
}

} // namespace

core::Result<Prepared> open_pdf(const OpenServices& services, const std::filesystem::path& path,
                                const core::CancelToken& cancel) {
    // Calling an empty std::function would throw, so an absent engine accessor becomes an ordinary
    // error first.
    if (!services.pdf)
        return core::fail(core::CoreError::pdf("pdfium is not initialised"));
    auto* engine = TRY(services.pdf());
    auto document = TRY(engine->open(path));
    // A cancel that arrived while the file was opening stops the job before the page sizes are
    // read.
    TRY(cancel.check());
    auto sizes = TRY(engine->page_sizes(document));
    return Prepared{PageSource{PdfSource{std::move(document)}}, sizes_of(sizes), path, false};
}

core::Result<Prepared> prepare(const OpenServices& services, const std::filesystem::path& path,
                               core::document::DocumentKind kind, const core::CancelToken& cancel) {
    switch (kind.kind()) {
    case Kind::Workbook:
    case Kind::Presentation:
        return open_office(services, path, cancel);
    case Kind::Djvu:
        return open_djvu(services, path);
    case Kind::Image:
        return open_image(path);
    // Kinds without a case above are handed to the PDF engine as they are.
    default:
        return open_pdf(services, path, cancel);
    }
}

core::Result<std::filesystem::path> companion_pdf(const OpenServices& services, const std::filesystem::path& path,
                                                  const core::CancelToken& cancel) {
    auto tools = core::djvu::DjvuTools::locate(djvu_folder(services.tools));
    if (!tools)
        return core::fail(core::CoreError::tool_missing("DjVuLibre", ""));
    auto cached = TRY(cached_pdf(services.cache_dir, path));
    // The source path goes straight to the DjVu tools, so this job does not depend on the document
    // that open_djvu opened.
    return ensure_cached_pdf(cached, services.pdf, cancel, [&](const std::filesystem::path& output) {
        return done(tools->to_pdf(path, output, cancel));
    });
}

std::optional<MissingTool> missing_tool(core::document::DocumentKind kind, const core::config::ToolSettings& tools) {
    // Uses the same lookups as the openers, so both judge a program's presence by the same
    // settings.
    switch (kind.kind()) {
    case Kind::LegacyWord:
    case Kind::Workbook:
    case Kind::Presentation:
        if (!core::convert::find_soffice(tools.soffice_path))
            return MissingTool::LibreOffice;
        return std::nullopt;
    case Kind::Djvu:
        if (!core::djvu::DjvuTools::locate(djvu_folder(tools)))
            return MissingTool::DjVuLibre;
        return std::nullopt;
    default:
        return std::nullopt;
    }
}

} // namespace app::viewer
