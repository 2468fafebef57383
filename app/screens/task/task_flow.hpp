// What a file task gives the three-step task wizard: which files it takes,
// its own options and the job it runs. The convert and tools routes each
// have one; all calls come on the UI thread.
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

#include "app/files/files.hpp"
#include "app/jobs/job_handle.hpp"
#include "app/route/route.hpp"

namespace app::ui {
class Ui;
}
namespace app::context {
class AppCtx;
struct Intent;
} // namespace app::context

namespace app::screens::task {

using Paths = std::vector<std::filesystem::path>;
using OutputsJob = jobs::JobHandle<Paths>;

class TaskFlow {
public:
    virtual ~TaskFlow() = default;

    virtual route::Route route() const = 0;
    virtual std::vector<files::FileKind> accepts() const = 0;
    // Whether more than one file may be chosen.
    virtual bool multiple() const = 0;
    // Above step 1.
    virtual void choose_mode(ui::Ui& ui, context::AppCtx& ctx) {
        (void)ui;
        (void)ctx;
    }
    // Once for each new file list.
    virtual void prepare(const Paths& files, context::AppCtx& ctx) {
        (void)files;
        (void)ctx;
    }
    // Draws the options; true when a run may start.
    virtual bool options(ui::Ui& ui, context::AppCtx& ctx, const Paths& files) = 0;
    // The catalog key of the start button.
    virtual std::string_view start_label(const Paths& files) const = 0;
    // A route to go to with the files instead of running.
    virtual std::optional<route::Route> hand_off(const Paths& files) const {
        (void)files;
        return std::nullopt;
    }
    virtual OutputsJob start(context::AppCtx& ctx, const Paths& files) = 0;
    // Intents of another flow's kind are dropped.
    virtual void apply_intent(const context::Intent& intent) = 0;
};

} // namespace app::screens::task
