// One file task as a three-step wizard on one scrolling page: choose files,
// set the options and start, follow the run and take the result. The flow
// says what the task is; the screen owns the files and the running job.
#pragma once

#include <memory>
#include <optional>
#include <string_view>

#include "app/screens/screen.hpp"
#include "app/screens/task/task_flow.hpp"

namespace app::screens::task {

// The numbered accent circle and the strong title of one step.
void step_title(ui::Ui& ui, int number, std::string_view title);

class TaskScreen final : public Screen {
public:
    explicit TaskScreen(std::unique_ptr<TaskFlow> flow) : m_flow(std::move(flow)) {}

    void show(ui::Ui& ui, context::AppCtx& ctx) override;
    // Refused with "job.busy" while a run goes on.
    void open_files(std::vector<std::filesystem::path> paths, context::AppCtx& ctx) override;
    void apply_intent(const context::Intent& intent) override { m_flow->apply_intent(intent); }

    TaskFlow& flow() { return *m_flow; }
    const Paths& files() const { return m_files; }
    const std::optional<OutputsJob>& job() const { return m_job; }

private:
    bool running() const { return m_job && !m_job->finished(); }
    void files_section(ui::Ui& ui, context::AppCtx& ctx);
    void prepare(context::AppCtx& ctx);
    void options_section(ui::Ui& ui, context::AppCtx& ctx);
    void result_section(ui::Ui& ui, context::AppCtx& ctx);
    // The start button's click: the hand-off, else a new run.
    void run(context::AppCtx& ctx);

    std::unique_ptr<TaskFlow> m_flow;
    Paths m_files;
    std::optional<OutputsJob> m_job;
    bool m_prepared = false;
    bool m_follow = false;
};

} // namespace app::screens::task
