// Format conversion as a task flow: the targets the chosen files share,
// found by a job of its own, the target choice, and the conversion job
// (recognition first where a file needs it). One scanned PDF or image to
// text or DOCX goes to the OCR screen instead, where the text can be edited.
#pragma once

#include <optional>

#include "app/kit/kit.hpp"
#include "app/ocr_options/ocr_options.hpp"
#include "app/screens/task/task_flow.hpp"

namespace app::screens::convert {

using kit::Format;
using task::OutputsJob;
using task::Paths;

struct Targets {
    std::vector<Format> formats;     // offered for every file, in the first file's order
    std::vector<Format> needing_ocr; // of those, the ones some file can reach only through recognition
    bool needs_ocr(Format format) const;
};

// Fails when a file cannot be read or has no format.
core::Result<Targets> common_targets(const kit::Kit& kit, const Paths& files);

// Every file converted to `target` in `folder` (beside each file when
// empty); a failed or cancelled run removes what it wrote.
core::runtime::Task<core::Result<Paths>> convert_all(kit::Kit kit, Paths files, Format target,
                                                     std::filesystem::path folder, kit::OcrChoice choice,
                                                     core::JobContext job);

class ConvertFlow final : public task::TaskFlow {
public:
    route::Route route() const override { return route::Route::Convert; }
    std::vector<files::FileKind> accepts() const override;
    bool multiple() const override { return true; }
    void prepare(const Paths& files, context::AppCtx& ctx) override;
    bool options(ui::Ui& ui, context::AppCtx& ctx, const Paths& files) override;
    std::string_view start_label(const Paths& files) const override;
    std::optional<route::Route> hand_off(const Paths& files) const override;
    OutputsJob start(context::AppCtx& ctx, const Paths& files) override;
    void apply_intent(const context::Intent& intent) override;

    // Polls the prepare job and settles the choice: kept while offered,
    // else the requested target when offered, else the first.
    void settle();
    // Whether the chosen target runs recognition first, so the language step shows.
    bool recognizes(const Paths& files) const;
    const std::optional<jobs::JobHandle<Targets>>& targets_job() const { return m_targets; }

    std::optional<Format> chosen;
    std::optional<Format> requested;
    std::filesystem::path folder; // empty: beside each file
    widgets::ocr_options::LanguageStep languages;

private:
    std::optional<jobs::JobHandle<Targets>> m_targets;
};

} // namespace app::screens::convert
