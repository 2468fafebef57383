// The OCR language pickers that several screens embed: the picker of the
// settings and conversion cards (chosen languages, the preferred ones, the
// rest by search), the variant and resolution row, and the language step of
// the OCR screen and the viewer's page panel, whose action needs at least
// one chosen language. Lists are built by jobs; drawing happens on the UI thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/jobs/job_handle.hpp"
#include "app/kit/kit.hpp"
#include "app/ocr_options/language_options.hpp"
#include "app/ui/ui.hpp"

namespace app::context {
class AppCtx;
}

namespace app::widgets::ocr_options {

using Options = std::vector<LanguageOption>;

class LanguagePicker {
public:
    // Lists the options for the recommended and configured codes and the
    // configured variant; a list job still running is replaced.
    void load(context::AppCtx& ctx);
    // The chosen codes stay in the order they were added.
    void ui(ui::Ui& ui, context::AppCtx& ctx, std::vector<std::string>& selected, std::string_view variant);

    const Options& options() const { return m_options; }
    bool loading() const { return m_job.has_value(); }

private:
    void poll(context::AppCtx& ctx);

    std::optional<jobs::JobHandle<Options>> m_job;
    Options m_options;
    std::string m_variant; // the one the options' installed flags are for
    std::string m_query;
    bool m_more_open = false;
};

// The variant radio buttons, the resolution combo ("ocr-dpi") and its hint.
void quality(ui::Ui& ui, context::AppCtx& ctx, std::string& variant, std::uint32_t& dpi);

class LanguageStep {
public:
    // Draws the step, starting its catalog job once and taking the context's
    // OCR choice when it has no selection. With an action text the action is
    // drawn below; true in the frame it fires (its button, or Enter while no
    // text field has the keyboard) with at least one language chosen.
    bool ui(ui::Ui& ui, context::AppCtx& ctx, std::optional<std::string_view> action = std::nullopt);
    void load_catalog(context::AppCtx& ctx);

    const Options& options() const { return m_options; }
    // The chosen codes whose data would be downloaded first.
    std::vector<std::string> missing_data() const;

    std::optional<kit::OcrChoice> selection;
    bool chooser_open = false;
    std::string search;

private:
    std::optional<jobs::JobHandle<Options>> m_job;
    Options m_options;
    bool m_extras_open = false;
};

} // namespace app::widgets::ocr_options
