// The account deletion dialog: what the service deletes and keeps, the
// confirmation, the password, the outcome in words and the buttons. Its
// state lives while the dialog is open; reopening starts fresh. An expired
// sign-in is never taken for a deletion: the dialog asks to sign in again
// and nothing is wiped.
#pragma once

#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

#include "app/account/account_center.hpp"
#include "app/account/account_task.hpp"
#include "app/i18n/i18n.hpp"
#include "app/jobs/job_error.hpp"
#include "app/ui/ui.hpp"
#include "core/account/replies.hpp"

namespace app::widgets::account_deletion {

using core::account::DeletionOutcome;

enum class DeletionDialogResult : std::uint8_t { Close, SignInAgain, Deleted };

// A button of the dialog pressed in this frame.
enum class DeletionPress : std::uint8_t { Delete, OpenPage, SignInAgain, Cancel };

// The outcome's line under the form; none for Deleted.
std::optional<std::string_view> outcome_key(DeletionOutcome outcome);

class AccountDeletion {
public:
    // Clears the last outcome and error; starts nothing while signed out or
    // while a deletion runs.
    void start(const account::AccountCenter& centre, const jobs::JobRunner& runner,
               const core::config::AccountSettings& account);
    // A finished job: Deleted when the service deleted the account, else the
    // outcome or the error (through `error_text`) stays for the form.
    std::optional<DeletionDialogResult> poll(account::AccountCenter& centre,
                                             const std::function<std::string(const jobs::JobError&)>& error_text);
    // The dialog's content; `page` is the address of the web page on deletion.
    std::optional<DeletionPress> draw(ui::Ui& ui, const i18n::I18n& i18n, std::string_view page);
    // The modal around draw(); a close request counts only while nothing runs.
    std::optional<DeletionPress> window(ui::Ui& ui, const i18n::I18n& i18n, std::string_view page, bool& close);

    bool busy() const { return task.running(); }

    account::AccountTask<DeletionOutcome> task;
    std::string password;
    std::optional<std::string> error;
    bool confirm = false;
    bool show_password = false;
    std::optional<DeletionOutcome> outcome;
};

// A titled list of the dialog: the title in strong text, then "• item" rows.
void list(ui::Ui& ui, const i18n::I18n& i18n, std::string_view title_key, std::initializer_list<std::string_view> keys);

} // namespace app::widgets::account_deletion
