/*
 * Finds the formats a list of files can share and converts the list to one of them. A new list
 * goes through prepare, which starts common_targets as a job; options then calls settle on each
 * draw to poll that job and fix `chosen`, and start hands the choice to convert_all. `chosen` and
 * the job's result are the shared state: hand_off, recognizes and start read them, so they give no
 * useful answer before settle has seen a finished job.
 */
#include "app/screens/task/convert_flow.hpp"

#include <algorithm>
#include <system_error>

#include <fmt/format.h>
#include <imgui.h>

#include "app/context/app_ctx.hpp"
#include "app/ui/basic_widgets.hpp"
#include "app/ui/job_view.hpp"
#include "app/widgets/file_picker.hpp"
#include "app/widgets/form.hpp"

namespace app::screens::convert {

namespace fs = std::filesystem;

namespace {

// The words stand in the numeric order of Format, which is the index. A format added there needs
// its word at the same place here.
std::string format_key(Format format) {
    static constexpr std::string_view words[] = {"pdf", "txt", "docx", "doc", "odt", "rtf", "png", "jpeg", "tiff"};
    return fmt::format("format.{}", words[static_cast<std::size_t>(format)]);
}

// An intent carries a bare number. One above Tiff becomes empty, which settle treats as no
// request.
std::optional<Format> format_of(std::uint8_t number) {
    if (number > Format::Tiff)
        return std::nullopt;
    return Format(static_cast<Format::Value>(number));
}

} // namespace

bool Targets::needs_ocr(Format format) const {
    return std::find(needing_ocr.begin(), needing_ocr.end(), format) != needing_ocr.end();
}

// Intersects the offers file by file: {Pdf, Docx, Txt} and then {Txt, Pdf} leave {Pdf, Txt}. An
// empty list gives empty targets, and the first file that fails ends the search with its error.
core::Result<Targets> common_targets(const kit::Kit& kit, const Paths& files) {
    Targets out;
    for (std::size_t i = 0; i < files.size(); ++i) {
        auto offered = TRY(kit.targets(files[i]));
        if (i == 0)
            out.formats = offered;
        else
            std::erase_if(out.formats, [&](Format f) { return std::find(offered.begin(), offered.end(), f) == offered.end(); });
    }
    for (Format format : out.formats)
        for (const auto& file : files)
            if (TRY(kit.needs_ocr(file, format))) {
                out.needing_ocr.push_back(format);
                // One file is enough, so a format is listed once even when several files need
                // recognition for it.
                break;
            }
    return out;
}

// The parameters are taken by value because they must live in the coroutine frame across each
// co_await. Files are converted one after another, so the outputs come back in the order of the
// inputs.
core::runtime::Task<core::Result<Paths>> convert_all(kit::Kit kit, Paths files, Format target, fs::path folder,
                                                     kit::OcrChoice choice, core::JobContext job) {
    Paths written;
    auto undo = [&written] {
        std::error_code ignored;
        // Errors are ignored so that the caller gets the failure or the cancel that led here, not
        // one from the clean-up.
        for (const auto& path : written)
            fs::remove_all(path, ignored);
    };
    for (std::size_t i = 0; i < files.size(); ++i) {
        if (job.cancel.is_cancelled()) {
            undo();
            co_return core::fail(core::CoreError::cancelled());
        }
        // Reported before the file is converted, so the number counts finished files: three files
        // give 0, 1 and 2 of 3 here, and 3 of 3 after the loop.
        job.report(i, files.size(), files::file_name(files[i]));
        auto into = folder.empty() ? files::parent_dir(files[i]) : folder;
        // The run counts files; a file's own steps would stand in for that
        // count, so only its model downloads are passed on.
        core::JobContext one([outer = job.reporter](core::Progress progress) {
            if (progress.kind == core::ProgressKind::Download)
                (*outer)(std::move(progress));
        });
        // The new context has to share the run's cancel state; otherwise a cancel would be noticed
        // only between files, not by the conversion in progress.
        one.cancel = job.cancel;
        auto produced = co_await kit.convert(files[i], into, target, choice, std::move(one));
        if (!produced) {
            undo();
            co_return core::fail(std::move(produced).error());
        }
        written.push_back(std::move(*produced));
    }
    // A cancel that comes during the last file is seen only here. Without this check the run would
    // end as a success.
    if (job.cancel.is_cancelled()) {
        undo();
        co_return core::fail(core::CoreError::cancelled());
    }
    job.report(files.size(), files.size(), {});
    co_return written;
}

std::vector<files::FileKind> ConvertFlow::accepts() const {
    using files::FileKind;
    return {FileKind::Pdf, FileKind::Office, FileKind::Text, FileKind::Image};
}

// Forgets the choice made for the old list but keeps `requested`, so a target asked for by an
// intent before the files came still counts. The job gets its own copies of the kit and the list.
void ConvertFlow::prepare(const Paths& files, context::AppCtx& ctx) {
    chosen.reset();
    m_targets.emplace(ctx.jobs.spawn([kit = ctx.kit(), files](core::JobContext&) { return common_targets(kit, files); }));
}

void ConvertFlow::settle() {
    if (!m_targets)
        return;
    m_targets->poll();
    const auto& result = m_targets->result();
    // While the job runs, or after it failed, `chosen` stays as it is.
    if (!result || !result->has_value())
        return;
    const auto& formats = (*result)->formats;
    auto offered = [&](std::optional<Format> f) {
        return f && std::find(formats.begin(), formats.end(), *f) != formats.end();
    };
    // An empty choice also fails this test and falls through. With {Pdf, Txt} offered and Docx
    // chosen, a request for Txt gives Txt, and no request gives Pdf.
    if (offered(chosen))
        return;
    if (offered(requested))
        chosen = requested;
    else if (!formats.empty())
        chosen = formats.front();
    else
        chosen.reset();
}

bool ConvertFlow::options(ui::Ui& ui, context::AppCtx& ctx, const Paths& files) {
    const auto& i18n = ctx.i18n;
    settle();
    if (!m_targets)
        return false;
    const auto& result = m_targets->result();
    if (!result) {
        widgets::job_view::progress(ui, "convert.targets", i18n, *m_targets);
        return false;
    }
    if (!result->has_value()) {
        widgets::form::error_text(ui, "convert.error", ctx.error_text(result->error()));
        return false;
    }
    const Targets& targets = **result;
    if (targets.formats.empty() || !chosen) {
        widgets::hint(ui, "convert.no_targets", i18n.t("convert.no_targets"));
        return false;
    }
    widgets::form::field_label(ui, "convert.target", i18n.t("convert.target"));
    std::vector<std::string> labels;
    std::size_t selected = 0;
    for (std::size_t i = 0; i < targets.formats.size(); ++i) {
        labels.emplace_back(i18n.t(format_key(targets.formats[i])));
        if (targets.formats[i] == *chosen)
            selected = i;
    }
    // The labels were built in the order of the formats, so the clicked index fits both. The new
    // choice already counts for the hints and the language step below.
    if (auto clicked = widgets::form::segmented(ui, "convert.targets", labels, selected))
        chosen = targets.formats[*clicked];
    ImGui::Dummy(ImVec2(0, ui.px(6)));
    if (std::any_of(files.begin(), files.end(),
                    [](const fs::path& f) { return files::kind_of(f) == files::FileKind::Office; }))
        widgets::hint(ui, "convert.office_hint", i18n.t("convert.office_hint"));
    bool ready = true;
    // A hand-off needs no languages here, so `ready` stays true and the start button can open the
    // other route.
    if (hand_off(files)) {
        widgets::hint(ui, "convert.opens_editor", i18n.t("convert.opens_editor"));
    } else if (recognizes(files)) {
        ImGui::Dummy(ImVec2(0, ui.px(6)));
        languages.ui(ui, ctx);
        ready = languages.selection && !languages.selection->languages.empty();
        if (!ready)
            widgets::hint(ui, "convert.pick_languages", i18n.t("ocr.pick_languages"));
    }
    ImGui::Dummy(ImVec2(0, ui.px(12)));
    // The hint is wrapped in a path for display only; `folder` stays empty until a folder is
    // picked, and the dialog then opens beside the first file.
    fs::path shown = folder.empty() ? fs::path(std::string(i18n.t("convert.output_folder_hint"))) : folder;
    fs::path start = folder.empty() && !files.empty() ? files::parent_dir(files.front()) : folder;
    auto& dialogs = ui.platform().dialogs();
    if (auto picked = widgets::file_picker::output_row(ui, "convert.output", i18n, "convert.output_folder", shown, [&] {
            return widgets::file_picker::pick_folder(dialogs, start);
        }))
        folder = *picked;
    return ready;
}

bool ConvertFlow::recognizes(const Paths& files) const {
    if (!chosen || !m_targets || hand_off(files))
        return false;
    const auto& result = m_targets->result();
    return result && result->has_value() && (*result)->needs_ocr(*chosen);
}

std::string_view ConvertFlow::start_label(const Paths& files) const {
    return hand_off(files) ? "convert.open_editor" : "convert.start";
}

// Decided by the count, the target and the file kind, without asking needs_ocr: one PDF to Docx
// goes to the OCR route, while two PDFs to Docx or one PDF to Png are converted here.
std::optional<route::Route> ConvertFlow::hand_off(const Paths& files) const {
    if (files.size() != 1 || !chosen || (*chosen != Format::Txt && *chosen != Format::Docx))
        return std::nullopt;
    auto kind = files::kind_of(files.front());
    if (kind != files::FileKind::Pdf && kind != files::FileKind::Image)
        return std::nullopt;
    return route::Route::Ocr;
}

OutputsJob ConvertFlow::start(context::AppCtx& ctx, const Paths& files) {
    ctx.record_usage(context::UsageKind::Conversion);
    auto choice = ctx.ocr_choice();
    // The languages picked in this flow replace the context's choice only when recognition will
    // run.
    if (recognizes(files) && languages.selection) {
        choice = *languages.selection;
        (void)ctx.confirm_ocr(choice);
    }
    // The lambda is no coroutine itself: it copies its captures into the parameters of
    // convert_all, so the running task does not depend on the lambda. Pdf only fills in for an
    // empty choice, with which options never returns true.
    return ctx.jobs.spawn_async([kit = ctx.kit(), files, target = chosen.value_or(Format::Pdf), folder = folder,
                                 choice = std::move(choice)](core::JobContext job) {
        return convert_all(kit, files, target, folder, choice, std::move(job));
    });
}

void ConvertFlow::apply_intent(const context::Intent& intent) {
    if (const auto* convert = std::get_if<context::Intent::Convert>(&intent.value)) {
        requested = format_of(convert->target);
        // Clearing the choice lets the next settle take the request; otherwise a choice that is
        // still offered would win over it.
        chosen.reset();
    }
}

} // namespace app::screens::convert
