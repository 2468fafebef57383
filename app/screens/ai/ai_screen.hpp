// The document generator: pick a prompt template, fill in its form, and have
// the configured AI provider write the document, which can be edited, copied,
// saved as text or Markdown, or written again after changing the details.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "app/jobs/job_handle.hpp"
#include "app/screens/screen.hpp"
#include "core/ai/templates.hpp"

namespace app::screens::ai {

// For each field in order: its default, else its first option, else "".
core::ai::Values initial_values(const std::vector<core::ai::TemplateField>& fields);

class AiScreen : public Screen {
public:
    void show(ui::Ui& ui, context::AppCtx& ctx) override;
    // The generator takes no input documents, and no intent.
    void open_files(std::vector<std::filesystem::path> paths, context::AppCtx& ctx) override {
        (void)paths;
        (void)ctx;
    }

    std::size_t step() const { return m_step; }

private:
    void choose_step(ui::Ui& ui, context::AppCtx& ctx);
    void details_step(ui::Ui& ui, context::AppCtx& ctx);
    void result_step(ui::Ui& ui, context::AppCtx& ctx);
    void save_as(ui::Ui& ui, context::AppCtx& ctx);
    const std::vector<core::ai::PromptTemplate>* listed() const;

    std::optional<std::size_t> m_selected;
    std::optional<jobs::JobHandle<core::ai::Listing>> m_templates;
    std::optional<jobs::JobHandle<std::string>> m_generation;
    core::ai::Values m_values;
    std::string m_result;
    std::size_t m_step = 0;
    bool m_skipped_told = false;
};

} // namespace app::screens::ai
