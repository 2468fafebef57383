#include "app/testing/scene_context.hpp"

#include <fmt/format.h>

namespace app::testing {

std::string SceneContext::error_text(const jobs::JobError& error) const {
    using E = jobs::JobError;
    struct Visitor {
        const i18n::I18n& t;
        std::string operator()(const E::Cancelled&) const { return std::string(t.t("job.cancelled")); }
        std::string operator()(const E::Offline&) const { return std::string(t.t("job.offline")); }
        std::string operator()(const E::Failed& e) const { return fmt::format("{} {}", t.t("job.failed"), e.message); }
        std::string operator()(const E::Unavailable&) const { return std::string(t.t("job.unavailable")); }
        std::string operator()(const E::Rejected& e) const { return e.message; }
        std::string operator()(const E::Model&) const { return std::string(t.t("offline_model.missing")); }
        std::string operator()(const E::FairUse& e) const {
            return std::string(t.t(e.limit == core::FairLimit::Day ? "fair.day" : "fair.minute"));
        }
        std::string operator()(const E::NeedsInternet& e) const {
            return t.tf("hybrid.needs_internet", {{"language", e.language}});
        }
        std::string operator()(const E::DiskFull&) const { return std::string(t.t("job.disk_full")); }
        std::string operator()(const E::Integrity&) const { return std::string(t.t("job.integrity")); }
        std::string operator()(const E::ToolMissing& e) const { return t.tf("tool.missing", {{"tool", e.tool}}); }
    };
    return std::visit(Visitor{texts}, error.value);
}

void SceneContext::failed(const std::filesystem::path& path) {
    toasts.push(widgets::toast::ToastKind::Error, fmt::format("{}: {}", texts.t("common.error"), path.string()));
}

void SceneContext::open_path(const std::filesystem::path& path) {
    if (!m_platform.opener().open_path(path)) failed(path);
}

void SceneContext::reveal_path(const std::filesystem::path& path) {
    if (!m_platform.opener().reveal(path)) failed(path);
}

} // namespace app::testing
