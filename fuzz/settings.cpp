// settings.toml merged over the defaults: what reads is written, and the
// written text reads back to the same record.
#include "core/config/settings.hpp"
#include "fuzz/fuzz_input.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto settings = core::config::Settings::from_toml(fuzz::text(data, size));
    if (!settings)
        return 0;
    auto again = core::config::Settings::from_toml(settings->to_toml());
    fuzz::require(again.has_value(), "written settings read again:", fuzz::error_text(again));
    fuzz::require(*again == *settings, "written settings read back equal");
    return 0;
}
