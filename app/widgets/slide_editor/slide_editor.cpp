/*
 * Holds the life of one open presentation: opening it, saving and exporting it in the background,
 * and working out which text a formatting command is about. Save and export jobs each work on a
 * copy of the model, so editing can go on meanwhile, and poll() must be called regularly to
 * collect their results. Revision numbers decide whether the saved copy may replace the live
 * model. Text and notes held back during a save are written once it ends, whether it succeeded or
 * not.
 */
#include "app/widgets/slide_editor/slide_editor.hpp"

#include <algorithm>
#include <chrono>

#include <fmt/format.h>

#include "app/context/app_ctx.hpp"
#include "app/files/files.hpp"
#include "app/system/print.hpp"
#include "app/widgets/file_picker.hpp"
#include "core/convert/soffice.hpp"
#include "core/text/utf8.hpp"

namespace app::widgets::slide_editor {
namespace {

// Shared by all editors of the process, so no two of them get the same id.
std::atomic<std::uint64_t> next_editor{0};

std::string lower_extension(const fs::path& path) {
    std::string extension = path.extension().string();
    if (!extension.empty())
        extension.erase(0, 1);
    // The cast to unsigned char matters: tolower is undefined for the negative values a plain char
    // can hold.
    std::ranges::transform(extension, extension.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return extension;
}

std::string stem_or(const std::optional<fs::path>& path, std::string fallback) {
    if (path) {
        std::string stem = files::stem(*path);
        if (!stem.empty())
            return stem;
    }
    return fallback;
}

// A folder nobody else uses: two exports of equal names never meet.
core::Result<fs::path> job_folder(const fs::path& parent) {
    static std::atomic<std::uint64_t> counter{0};
    const auto now = std::chrono::steady_clock::now().time_since_epoch().count();
    for (int attempt = 0; attempt < 100; ++attempt) {
        // The clock value separates this run from folders left by others, and the counter
        // separates exports that read the same tick.
        const fs::path folder = parent / fmt::format("export-{:x}-{}", std::uint64_t(now), counter.fetch_add(1));
        std::error_code error;
        if (fs::create_directory(folder, error))
            return folder;
        // create_directory returns false without an error when the folder already exists; only
        // that case goes on to another name.
        if (error)
            return core::fail(core::CoreError::io(folder, error));
    }
    return core::fail(core::CoreError::io(parent, std::make_error_code(std::errc::file_exists)));
}

// PDFs printed before: the print program has long read them.
void sweep_printed(const fs::path& folder) {
    std::error_code error;
    const auto old = fs::file_time_type::clock::now() - std::chrono::hours(1);
    // An error on one file is overwritten by increment, so only a failed directory listing ends
    // the sweep. Subfolders are left alone.
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
        if (it->is_regular_file(error) && it->path().extension() == ".pdf" && it->last_write_time(error) < old)
            fs::remove(it->path(), error);
}

// Removes the folder on each way out of the scope, early error returns included. A copy of this
// object would delete the folder as soon as the first of the two goes away.
struct RemoveFolder {
    fs::path folder;
    ~RemoveFolder() {
        std::error_code error;
        fs::remove_all(folder, error);
    }
};

} // namespace

std::uint64_t next_editor_id() { return next_editor.fetch_add(1); }

core::Result<fs::path> render_pdf(const Presentation& presentation, const PdfRequest& request,
                                  const core::CancelToken& cancel) {
    std::error_code error;
    fs::create_directories(request.work_dir, error);
    if (error)
        return core::fail(core::CoreError::io(request.work_dir, error));
    sweep_printed(request.work_dir);
    const fs::path folder = TRY(job_folder(request.work_dir));
    // The copy is the user's document: it goes with the folder, whatever happens.
    RemoveFolder remove{folder};
    const fs::path input = folder / (request.stem + "." + request.extension);
    // Exports the model as it stands in memory, unsaved edits included, and not the file on disk.
    const std::string bytes = TRY(presentation.to_bytes());
    {
        std::FILE* file = std::fopen(input.c_str(), "wb");
        if (!file)
            return core::fail(core::CoreError::io_errno(input));
        const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
        // fclose comes first in the test so that the file is closed after a short write as well.
        // Its own failure counts, because buffered bytes may only reach the disk at that point.
        if (std::fclose(file) != 0 || !written)
            return core::fail(core::CoreError::io_errno(input));
    }
    // The default output lies beside the job folder and not in it, or it would be deleted with the
    // copy. Folder "export-1f-0" and stem "talk" give "export-1f-0-talk.pdf".
    fs::path output = request.output ? *request.output
                                     : fs::path(folder.string() + "-" + request.stem + ".pdf");
    return core::convert::soffice_convert(request.soffice, input, core::convert::Format::Pdf, output, cancel);
}

// A failed load still yields an editor, with an error text and no presentation, which is why the
// other methods test for the presentation first.
SlideEditor SlideEditor::with(core::Result<Presentation> loaded, const AppCtx& ctx) {
    SlideEditor editor;
    editor.id = next_editor_id();
    if (loaded) {
        // Has to be read before the next line moves the presentation out.
        editor.unsupported = loaded->unsupported();
        editor.presentation = std::move(*loaded);
    } else {
        editor.open_error = ctx.t("slides_editor.open_failed") + ": " + loaded.error().text();
    }
    return editor;
}

SlideEditor SlideEditor::open(fs::path path, const AppCtx& ctx) {
    std::string extension = lower_extension(path);
    // The path is used for the extension and the load before it is moved into the editor. It is
    // kept even when the load fails.
    SlideEditor editor = with(Presentation::open(path), ctx);
    editor.path = std::move(path);
    editor.format = extension.empty() ? std::string("pptx") : std::move(extension);
    return editor;
}

SlideEditor SlideEditor::blank(const AppCtx& ctx) { return with(Presentation::blank(), ctx); }

SlideEditor SlideEditor::imported(const fs::path& converted, const AppCtx& ctx) {
    SlideEditor editor = with(Presentation::open(converted), ctx);
    // One past the saved revision marks the import as unsaved. No path is set either, so the first
    // save asks for a name.
    editor.revision = editor.saved_revision + 1;
    return editor;
}

core::Result<std::string> SlideEditor::recovery_bytes() const {
    if (!presentation)
        return core::fail(core::CoreError::convert("no presentation"));
    return presentation->to_bytes();
}

void SlideEditor::save(AppCtx& ctx, platform::FileDialogs& dialogs) {
    if (path)
        save_to(*path, ctx);
    else
        save_as(ctx, dialogs);
}

void SlideEditor::save_as(AppCtx& ctx, platform::FileDialogs& dialogs) {
    const std::string name = stem_or(path, ctx.t("slides_editor.untitled"));
    platform::DialogSpec spec;
    spec.filters = {{ctx.t("slides_editor.format_presentation"), {format}}};
    if (path)
        spec.start_folder = files::parent_dir(*path);
    spec.proposed_name = name + "." + format;
    auto chosen = dialogs.save_file(spec);
    if (!chosen)
        return;
    // The format stays that of the editor whatever was typed: "talk.odp" becomes "talk.pptx" when
    // the format is pptx.
    chosen->replace_extension(format);
    save_to(std::move(*chosen), ctx);
}

void SlideEditor::save_to(fs::path target, AppCtx& ctx) {
    // A save requested while another is running is dropped, not queued.
    if (!presentation || save_job)
        return;
    // A drag held across Ctrl+S would go on changing the model the save copied;
    // the text being edited stays open and keeps what is typed until the save ends.
    drag.reset();
    // The job hands its copy back along with the path, so that poll_save can adopt it. The
    // revision noted here is the one the copy was made from.
    save_job = Saving{ctx.jobs.spawn([copy = *presentation, target = std::move(target)](
                                         core::JobContext&) mutable -> core::Result<std::pair<fs::path, Presentation>> {
                          TRY(copy.save(target));
                          return std::pair{std::move(target), std::move(copy)};
                      }),
                      revision};
}

void SlideEditor::poll_save(AppCtx& ctx) {
    if (!save_job)
        return;
    save_job->job.poll();
    auto result = save_job->job.take_result();
    if (!result)
        return;
    // Read before the reset, which destroys the record that holds it.
    const std::uint64_t started = save_job->revision;
    save_job.reset();
    if (!*result) {
        ctx.report(result->error());
        put_held();
        return;
    }
    auto& [saved, copy] = **result;
    // Edits made while the job ran are not in the file: they stay, unsaved.
    if (revision == started) {
        presentation = std::move(copy);
        pictures->bump();
    }
    saved_revision = started;
    // Comes after the swap, since text written earlier would go into the model being replaced.
    put_held();
    ctx.remember(saved);
    ctx.persist_ui();
    ctx.toasts.push(context::ToastKind::Success, ctx.i18n.tf("slides_editor.saved", {{"name", files::file_name(saved)}}));
    path = std::move(saved);
}

void SlideEditor::put_held() {
    if (m_field && m_field->held) {
        // The exchange empties the slot before the text is applied, so it is written once. The
        // text is what the field contains now, not what it contained when it was held.
        const Held held = *std::exchange(m_field->held, std::nullopt);
        if (presentation && presentation->set_text(held.slide, held.target, m_field->text.text()))
            changed();
    }
    // Held notes carry their own slide, so they reach the right one even if another slide is
    // current by now.
    if (auto notes = std::exchange(m_held_notes, std::nullopt))
        if (presentation && presentation->set_notes(notes->first, notes->second))
            changed();
}

void SlideEditor::export_pdf(std::optional<fs::path> output, bool print, AppCtx& ctx) {
    if (export_job || !presentation)
        return;
    auto soffice = ctx.kit().soffice();
    if (!soffice) {
        ctx.tool_dialog = context::ToolDialog::LibreOffice;
        return;
    }
    PdfRequest request{*soffice, ctx.paths.cache / "print", stem_or(path, "presentation"), format, std::move(output)};
    export_job = ctx.jobs.spawn([copy = *presentation, request = std::move(request)](core::JobContext& job) {
        return render_pdf(copy, request, job.cancel);
    });
    // Set only once a job has started; it tells poll_export what to do with that job's result.
    // Only one export runs at a time, so one flag is enough.
    printing = print;
}

void SlideEditor::poll_export(AppCtx& ctx) {
    if (!export_job)
        return;
    export_job->poll();
    auto result = export_job->take_result();
    if (!result)
        return;
    export_job.reset();
    if (!*result) {
        ctx.report(result->error());
        return;
    }
    // A printed PDF is an intermediate file, so success shows no toast.
    if (printing) {
        if (auto printed = print::print_pdf(**result); !printed)
            ctx.fail(printed.error().text());
        return;
    }
    ctx.toasts.push(context::ToastKind::Success,
                    ctx.i18n.tf("slides_editor.exported", {{"name", files::file_name(**result)}}));
}

void SlideEditor::poll(AppCtx& ctx) {
    poll_save(ctx);
    poll_export(ctx);
}

std::string SlideEditor::notice(const AppCtx& ctx) const {
    std::vector<std::string> kinds;
    if (unsupported.charts)
        kinds.push_back(ctx.t("slides_editor.kind_charts"));
    if (unsupported.diagrams)
        kinds.push_back(ctx.t("slides_editor.kind_diagrams"));
    if (unsupported.embedded)
        kinds.push_back(ctx.t("slides_editor.kind_embedded"));
    if (unsupported.media)
        kinds.push_back(ctx.t("slides_editor.kind_media"));
    if (unsupported.macros)
        kinds.push_back(ctx.t("slides_editor.kind_macros"));
    // An empty string means there is nothing to warn about.
    if (kinds.empty())
        return {};
    return ctx.i18n.tf("slides_editor.unsupported", {{"items", fmt::format("{}", fmt::join(kinds, ", "))}});
}

// The pointer leads into the presentation's own views, so it must not be kept across poll_save,
// which may replace the model.
const pres::Slide* SlideEditor::current() const {
    if (!presentation || slide >= presentation->views.size())
        return nullptr;
    return &presentation->views[slide];
}

std::optional<ResolvedTarget> SlideEditor::resolved() const {
    // Text open for editing wins over the selected item. A selected shape resolves without a
    // range, meaning all its text, and by its index among the shapes, which is separate from its
    // position among the items.
    if (target)
        return ResolvedTarget{*target, text_range};
    const pres::Slide* view = current();
    if (!view || !selected || *selected >= view->items.size())
        return std::nullopt;
    if (const auto* shape = std::get_if<pres::edit::ShapeItem>(&view->items[*selected].kind))
        return ResolvedTarget{TextTarget{TextTarget::Shape{shape->index}}, std::nullopt};
    return std::nullopt;
}

std::optional<CaretFormat> SlideEditor::caret_format() const {
    const auto found = resolved();
    const pres::Slide* view = current();
    if (!found || !view)
        return std::nullopt;
    const std::vector<pres::TextParagraph>* paragraphs = nullptr;
    CaretFormat out;
    if (const auto* shape = std::get_if<TextTarget::Shape>(&found->target.value)) {
        // A target can outlive the shape or cell it names, so each index is checked before use and
        // a stale one gives no format.
        if (shape->index >= view->shapes.size())
            return std::nullopt;
        paragraphs = &view->shapes[shape->index].paragraphs;
        out.default_size = art::default_size(view->shapes[shape->index]);
    } else {
        const auto& cell = std::get<TextTarget::Cell>(found->target.value);
        if (cell.table >= view->tables.size() || cell.row >= view->tables[cell.table].rows.size() ||
            cell.column >= view->tables[cell.table].rows[cell.row].cells.size())
            return std::nullopt;
        paragraphs = &view->tables[cell.table].rows[cell.row].cells[cell.column].paragraphs;
        out.default_size = 18;
    }
    auto take = [&](const pres::runs::CharStyle& style) {
        out.size = style.size;
        out.color = style.color;
        out.bold = style.bold;
        out.italic = style.italic;
        out.underline = style.underline;
    };
    // With no paragraphs there is no style to read, and only the default size is passed on.
    if (paragraphs->empty())
        return out;
    const std::size_t q = found->range ? found->range->first : 0;
    std::size_t at = 0;
    for (const auto& paragraph : *paragraphs) {
        for (const auto& run : paragraph.runs) {
            const std::size_t end = at + core::text::utf8::length(run.text);
            // A run owns the positions from its start up to, but not including, its end. With runs
            // "ab" and "cd", position 2 takes the style of "cd", and position 4 falls through to
            // the paragraph's end style. The break counts as one position, so the next paragraph
            // starts at 5.
            if (end > q) {
                take(run.style);
                return out;
            }
            at = end;
        }
        if (at == q) {
            take(paragraph.end);
            return out;
        }
        ++at; // the paragraph break
    }
    // Reached when the position lies past the end of the text: the last run's style is used, or
    // the paragraph's end style if it has no runs.
    const auto& last = paragraphs->back();
    take(last.runs.empty() ? last.end : last.runs.back().style);
    return out;
}

// These go together: resolved() prefers the target, so clearing only the selected item would leave
// the old text open to formatting.
void SlideEditor::clear_selection() {
    selected.reset();
    target.reset();
    text_range.reset();
    drag.reset();
}

} // namespace app::widgets::slide_editor
