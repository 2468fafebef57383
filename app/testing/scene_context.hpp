// A stand-in for the application context in test scenes and the gallery:
// interface texts, the context's own text of a job failure, opening files
// through the platform, and toasts. The real context replaces it once it exists.
#pragma once

#include <filesystem>
#include <string>

#include "app/i18n/i18n.hpp"
#include "app/platform/platform.hpp"
#include "app/ui/job_view.hpp"
#include "app/ui/toast.hpp"

namespace app::testing {

class SceneContext final : public widgets::job_view::ViewContext {
public:
    SceneContext(std::string_view locale_code, platform::Platform& platform, const ui::Clock& clock)
        : texts(locale_code), toasts(clock), m_platform(platform) {}

    const i18n::I18n& i18n() const override { return texts; }
    std::string error_text(const jobs::JobError& error) const override;
    void open_path(const std::filesystem::path& path) override;
    void reveal_path(const std::filesystem::path& path) override;

    i18n::I18n texts;
    widgets::toast::Toasts toasts;

private:
    void failed(const std::filesystem::path& path);

    platform::Platform& m_platform;
};

} // namespace app::testing
