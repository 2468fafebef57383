// The frame of a wizard: the row of numbered step markers at its top and
// the footer with Back and the primary button at its bottom. The owning
// screen keeps the step number; these only draw and report clicks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "app/ui/ui.hpp"

namespace app::i18n {
struct I18n;
}

namespace app::widgets::stepper {

using ui::Ui;

enum class FooterAction : std::uint8_t { None, Back, Primary };

// Steps up to `current` are reached: filled markers, accent connectors; the
// current step's title is strong. Probes "stepper.N" (selected = reached)
// and "stepper.N.title" (selected = current).
void stepper(Ui& ui, const i18n::I18n& catalog, std::span<const std::string_view> title_keys, std::size_t current);

// Probes "wizard.back" and "wizard.primary". A disabled primary never
// yields Primary.
FooterAction footer(Ui& ui, const i18n::I18n& catalog, bool show_back, std::string_view primary_key,
                    bool primary_enabled);

} // namespace app::widgets::stepper
