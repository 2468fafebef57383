// The profile screen. Signed in: the account's header (avatar, name, e-mail,
// phone, role), the usage of each document kind, the devices card and the
// buttons that sign out and delete the account; signed out: one card that
// invites to sign in. It never calls the service itself: every choice goes
// through the application context, and it owns the deletion dialog.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "app/i18n/i18n.hpp"
#include "app/jobs/job_error.hpp"
#include "app/platform/texture.hpp"
#include "app/screens/screen.hpp"
#include "app/widgets/account_deletion.hpp"
#include "app/widgets/dates.hpp"
#include "app/widgets/devices.hpp"
#include "core/account/account_client.hpp"
#include "core/account/session.hpp"

namespace app::screens::profile {

using widgets::format_date;
using widgets::account_deletion::AccountDeletion;

enum class ProfileAction : std::uint8_t { SignIn, CancelSignIn, SignOut, Refresh, DeleteAccount };

// What the page reads this frame, borrowed from the account centre.
struct ProfileView {
    const core::account::Session* session = nullptr;
    const core::account::Profile* profile = nullptr;
    const platform::Texture* avatar = nullptr;
    const jobs::JobError* sync_error = nullptr;
    bool syncing = false;
    bool waiting = false;
};

// "{used} of {limit}", or "{used} · unlimited" for a limit below zero.
std::string usage_text(const i18n::I18n& i18n, const core::account::UsageInfo& info);
// "account.usage_" and the kind for the four known kinds; none for others.
std::optional<std::string> usage_key(std::string_view kind);
// The header's name: the user record's name and surname, else the session's display name.
std::string display_name(const core::account::Session& session, const core::account::Profile* profile);

// The page body; `error_text` gives the user text of a sync error's other variants.
std::optional<ProfileAction> profile_view(ui::Ui& ui, const i18n::I18n& i18n, const ProfileView& view,
                                          const std::function<std::string(const jobs::JobError&)>& error_text);

class ProfileScreen : public Screen {
public:
    void show(ui::Ui& ui, context::AppCtx& ctx) override;
    void apply_intent(const context::Intent& intent) override;

    std::optional<AccountDeletion> deletion;
    bool devices_requested = false;

private:
    void show_deletion(ui::Ui& ui, context::AppCtx& ctx);
};

} // namespace app::screens::profile
