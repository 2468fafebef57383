/*
 * Passes open and reveal requests to the platform's opener and pushes an error toast with the path
 * when one reports failure. The text of a job error comes from the context's shared function.
 */
#include "app/testing/scene_context.hpp"

#include <fmt/format.h>

#include "app/context/notices.hpp"

namespace app::testing {

std::string SceneContext::error_text(const jobs::JobError& error) const { return context::error_text(texts, error); }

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
