// Questions about one document: its text is extracted once in a job (with
// conversion and recognition where the kit decides), then every question is
// answered by the configured AI provider from that text alone. The
// conversation on the page is only a display: no question carries another.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/jobs/job_handle.hpp"
#include "app/screens/screen.hpp"

namespace app::screens::ask {

// One immutable text, shared by the screen and every question job of a load.
using SharedText = std::shared_ptr<const std::string>;

struct Exchange {
    jobs::JobHandle<std::string> answer;
    std::string question;
};

class AskScreen : public Screen {
public:
    void show(ui::Ui& ui, context::AppCtx& ctx) override;
    // The first accepted path replaces the file and is read at once.
    void open_files(std::vector<std::filesystem::path> paths, context::AppCtx& ctx) override;

    const std::vector<std::filesystem::path>& files() const { return m_files; }
    const std::vector<Exchange>& exchanges() const { return m_exchanges; }

private:
    void files_step(ui::Ui& ui, context::AppCtx& ctx);
    void load(context::AppCtx& ctx);
    void chat_step(ui::Ui& ui, context::AppCtx& ctx);
    void ask(context::AppCtx& ctx, const SharedText& document);
    bool answer_pending() const;

    std::optional<jobs::JobHandle<SharedText>> m_document;
    std::vector<std::filesystem::path> m_files;
    std::vector<Exchange> m_exchanges;
    std::string m_input;
};

// The answer of one exchange in its frame: thinking, the text with Copy, or the error.
void bubble(ui::Ui& ui, context::AppCtx& ctx, std::size_t index, const Exchange& exchange);

} // namespace app::screens::ask
