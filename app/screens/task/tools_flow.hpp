// The PDF tools as a task flow: eight modes, the fields each mode needs and
// the tools job over the core page tools.
#pragma once

#include "app/screens/task/task_flow.hpp"
#include "app/screens/task/tools_job.hpp"

namespace app::screens::tools {

using task::OutputsJob;
using task::Paths;

class ToolsFlow final : public task::TaskFlow {
public:
    route::Route route() const override { return route::Route::Tools; }
    // Images in the images mode, PDF in every other.
    std::vector<files::FileKind> accepts() const override;
    // Merge and images take several files.
    bool multiple() const override;
    // "tools.choose", the modes, and the current mode's hint.
    void choose_mode(ui::Ui& ui, context::AppCtx& ctx) override;
    bool options(ui::Ui& ui, context::AppCtx& ctx, const Paths& files) override;
    std::string_view start_label(const Paths&) const override { return "wizard.start"; }
    OutputsJob start(context::AppCtx& ctx, const Paths& files) override;
    // A tools intent with a known mode sets it.
    void apply_intent(const context::Intent& intent) override;

    // Whether the fields let a run start with these files.
    bool ready(const Paths& files) const;

    ToolsOptions settings;
};

} // namespace app::screens::tools
