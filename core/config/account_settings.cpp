/*
 * Binds each key of the [account] section to its AccountSettings member, in one table that the
 * record code walks.
 */
#include "core/config/account_settings.hpp"

namespace core::config {

std::span<const Field<AccountSettings>> RecordInfo<AccountSettings>::fields() {
    // Static, so the returned span stays valid after the call. Both timeouts are declared with
    // positive_field, while code_resend_secs uses plain field. The page addresses are bound as
    // plain text, with "{locale}" still in them.
    static const Field<AccountSettings> table[] = {
        field<&AccountSettings::api_base_url>("api_base_url"),
        field<&AccountSettings::login_page>("login_page"),
        field<&AccountSettings::manage_page>("manage_page"),
        field<&AccountSettings::contact_page>("contact_page"),
        field<&AccountSettings::deletion_page>("deletion_page"),
        field<&AccountSettings::api_page>("api_page"),
        field<&AccountSettings::password_help_page>("password_help_page"),
        field<&AccountSettings::code_resend_secs>("code_resend_secs"),
        positive_field<&AccountSettings::login_timeout_secs>("login_timeout_secs"),
        positive_field<&AccountSettings::timeout_secs>("timeout_secs"),
    };
    return table;
}

} // namespace core::config
