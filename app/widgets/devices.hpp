// The account's computers as the profile's devices card lists them: the
// usage line, one row per device (name, system and last use; "This
// computer" or a Remove button), a spinner while the first list loads, or
// the button that fetches it.
#pragma once

#include <optional>
#include <string>
#include <variant>

#include "app/i18n/i18n.hpp"
#include "app/ui/ui.hpp"
#include "core/account/replies.hpp"

namespace app::widgets::devices {

using core::account::Device;
using core::account::DeviceList;

struct DeviceAction {
    struct Load {};
    struct Remove {
        std::string device_id;
    };
    std::variant<Load, Remove> value;
};

// "{used} of {limit} devices in use", or the unlimited text for a limit below 1.
std::string usage_line(const i18n::I18n& i18n, const DeviceList& list);

// One row; sets `remove` when its Remove button was clicked. `index` keeps the ids apart.
void device_row(ui::Ui& ui, const i18n::I18n& i18n, const Device& device, std::size_t index, bool busy, bool& remove);

// At most one action per frame; every Remove is disabled while `busy`.
std::optional<DeviceAction> device_list(ui::Ui& ui, const i18n::I18n& i18n, const std::optional<DeviceList>& list,
                                        bool busy);

} // namespace app::widgets::devices
