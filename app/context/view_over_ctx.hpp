// The job views' context over the application context: its texts, its words
// for a failure, and opening or revealing a file. A host interface that is
// itself a view context (a screen's host) takes it as its base; any other
// user makes a `CtxViewContext`. Each borrows the context for one frame.
#pragma once

#include <concepts>
#include <cstdint>
#include <filesystem>
#include <string>

#include "app/context/app_ctx.hpp"
#include "app/ui/job_view.hpp"

namespace app::context {

// What opening a written file does: hand it to the system, or route it to
// the screen for its kind (a translated copy opens in the application).
enum class OpenAction : std::uint8_t { System, Document };

template <std::derived_from<widgets::job_view::ViewContext> Base = widgets::job_view::ViewContext>
class ViewOverCtx : public Base {
public:
    explicit ViewOverCtx(AppCtx& ctx, OpenAction open = OpenAction::System) : m_ctx(ctx), m_open(open) {}

    const i18n::I18n& i18n() const override { return m_ctx.i18n; }
    std::string error_text(const jobs::JobError& error) const override { return m_ctx.error_text(error); }
    void open_path(const std::filesystem::path& path) override {
        if (m_open == OpenAction::Document)
            m_ctx.open_document(path);
        else
            m_ctx.open_path(path);
    }
    void reveal_path(const std::filesystem::path& path) override { m_ctx.reveal_path(path); }

protected:
    AppCtx& m_ctx;

private:
    OpenAction m_open;
};

using CtxViewContext = ViewOverCtx<>;

} // namespace app::context
