// Test-only: the English catalog and job views whose failure text names the error.
#pragma once

#include <filesystem>
#include <string>

#include "app/i18n/i18n.hpp"
#include "app/ui/job_view.hpp"

namespace app::testing {

inline const i18n::I18n& english() {
    static const i18n::I18n en("en");
    return en;
}

class FakeViews final : public widgets::job_view::ViewContext {
public:
    const i18n::I18n& i18n() const override { return english(); }
    std::string error_text(const jobs::JobError& error) const override { return "failed: " + error.debug(); }
    void open_path(const std::filesystem::path&) override {}
    void reveal_path(const std::filesystem::path&) override {}
};

} // namespace app::testing
