// The stored crash report (JSON) and the recovery manifest (TOML): what reads
// is written back to the same value, and scrubbing and cutting hold their
// limits on anything. The first byte picks the reader.
#include "app/recovery/recovery.hpp"
#include "core/config/settings.hpp"
#include "core/crash/crash_report.hpp"
#include "core/text/utf8.hpp"
#include "fuzz/fuzz_input.hpp"

namespace {

void crash_report(std::string_view text) {
    auto report = core::crash::CrashReport::from_json(text);
    if (!report)
        return;
    auto again = core::crash::CrashReport::from_json(report->to_json());
    fuzz::require(again.has_value(), "written report read again:", fuzz::error_text(again));
    fuzz::require(*again == *report, "written report reads back equal");
    core::config::CrashSettings settings = core::config::Settings::defaults().crash;
    settings.message_limit = 64;
    const auto clean = report->sanitized(settings, std::filesystem::path("/home/u"));
    fuzz::require(core::text::utf8::length(clean.message) <= 64, "message within its limit");
    fuzz::require(core::text::utf8::is_valid(clean.backtrace), "scrubbed text stays UTF-8");
}

void manifest(std::string_view text) {
    auto read = app::recovery::Manifest::from_toml(text);
    if (!read)
        return;
    auto again = app::recovery::Manifest::from_toml(read->to_toml());
    fuzz::require(again.has_value(), "written manifest read again");
    fuzz::require(*again == *read, "written manifest reads back equal");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    const std::string_view text = fuzz::text(data + 1, size - 1);
    if (data[0] % 2 == 0)
        crash_report(text);
    else
        manifest(text);
    return 0;
}
