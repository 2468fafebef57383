/*
 * Binds the [crash] keys to CrashSettings members, choosing the field helper by the member's type.
 */
#include "core/config/crash_settings.hpp"

namespace core::config {

std::span<const Field<CrashSettings>> RecordInfo<CrashSettings>::fields() {
    // std::size_t members go through the usize helpers and std::uint64_t ones through field or
    // positive_field, so changing a member's type in the header means revisiting its helper here.
    static const Field<CrashSettings> table[] = {
        field<&CrashSettings::report>("report"),
        positive_usize_field<&CrashSettings::log_lines>("log_lines"),
        field<&CrashSettings::log_max_bytes>("log_max_bytes"),
        field<&CrashSettings::log_file_max_bytes>("log_file_max_bytes"),
        usize_field<&CrashSettings::max_pending>("max_pending"),
        usize_field<&CrashSettings::message_limit>("message_limit"),
        usize_field<&CrashSettings::backtrace_limit>("backtrace_limit"),
        usize_field<&CrashSettings::log_limit>("log_limit"),
        positive_field<&CrashSettings::retry_secs>("retry_secs"),
    };
    return table;
}

} // namespace core::config
