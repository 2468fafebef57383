// The papers route: a signed-in user orders a referat, slide deck, business
// plan or dissertation, follows its generation, fetches the file as DOCX or
// PPTX and as PDF (opened or saved), and fetches again or deletes earlier
// papers. Every service call is the centre's; per frame the screen only polls
// it and compares instants.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "app/papers/papers_center.hpp"
#include "app/screens/screen.hpp"
#include "core/account/account_epoch.hpp"
#include "core/papers/papers.hpp"

namespace app::screens::papers {

using app::papers::PaperFormat;
using app::papers::PaperKind;
using app::papers::Quota;

std::string kind_title_key(PaperKind kind);
std::string kind_description_key(PaperKind kind);
// Minutes and seconds, each at least two digits: 7 s "00:07", 7504 s "125:04".
std::string elapsed_text(std::int64_t seconds);
std::string quota_text(const context::AppCtx& ctx, const std::optional<Quota>& quota);

class PapersScreen final : public Screen {
public:
    void show(ui::Ui& ui, context::AppCtx& ctx) override;

    app::papers::PapersCenter center;
    std::optional<core::papers::PaperRequest> request;
    bool focused = false;
    bool loaded = false;
    // The account the centre's state belongs to; another sign-in starts afresh.
    std::optional<core::account::AccountEpoch::Mark> account;

private:
    void poll(ui::Ui& ui, context::AppCtx& ctx);
    void signed_out(ui::Ui& ui, context::AppCtx& ctx);
    void offline(ui::Ui& ui, context::AppCtx& ctx);
    void kinds(ui::Ui& ui, context::AppCtx& ctx);
    void form(ui::Ui& ui, context::AppCtx& ctx);
    void progress(ui::Ui& ui, context::AppCtx& ctx, const app::papers::Generation& generation);
    void history(ui::Ui& ui, context::AppCtx& ctx);
    void deliver(ui::Ui& ui, context::AppCtx& ctx, const std::string& task_id, std::string_view title,
                 PaperFormat format, bool save);
};

} // namespace app::screens::papers
