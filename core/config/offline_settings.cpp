/*
 * Binds the [offline] keys to OfflineSettings and works out the folder of the model store from
 * them. The two parts meet in model_dir: reading turns a blank text into none, and
 * model_store_folder takes none as the default folder.
 */
#include "core/config/offline_settings.hpp"

#include "core/config/tool_settings.hpp"

namespace core::config {
namespace {

// Replaces only the reading of the optional text codec; whatever else the base offers is
// inherited.
struct BlankIsNone : Codec<std::optional<std::string>> {
    static ReadResult read(const Value& value, std::optional<std::string>& out) {
        std::optional<std::string> text;
        // Read into a local first, so that a failed read leaves `out` as it was.
        if (auto error = Codec<std::optional<std::string>>::read(value, text))
            return error;
        out = non_blank(text) ? std::move(text) : std::nullopt;
        return {};
    }
};

} // namespace

std::span<const Field<OfflineSettings>> RecordInfo<OfflineSettings>::fields() {
    static const Field<OfflineSettings> table[] = {
        field<&OfflineSettings::enabled>("enabled"),
        field<&OfflineSettings::model_dir, BlankIsNone>("model_dir"),
        field<&OfflineSettings::models_url>("models_url"),
        field<&OfflineSettings::default_languages>("default_languages"),
        field<&OfflineSettings::backend>("backend"),
        positive_field<&OfflineSettings::beam>("beam"),
        positive_field<&OfflineSettings::batch>("batch"),
        field<&OfflineSettings::model_recheck_secs>("model_recheck_secs"),
        field<&OfflineSettings::fair_chars_per_minute>("fair_chars_per_minute"),
        field<&OfflineSettings::fair_chars_per_day>("fair_chars_per_day"),
        field<&OfflineSettings::automation_divisor>("automation_divisor"),
        field<&OfflineSettings::automation_idle_secs>("automation_idle_secs"),
        field<&OfflineSettings::force>("force"),
        field<&OfflineSettings::hybrid_recheck_secs>("hybrid_recheck_secs"),
        field<&OfflineSettings::selected_languages>("selected_languages"),
        field<&OfflineSettings::download_retries>("download_retries"),
        field<&OfflineSettings::download_backoff_ms>("download_backoff_ms"),
    };
    return table;
}

std::filesystem::path model_store_folder(const OfflineSettings& settings, const std::filesystem::path& data_dir) {
    if (!settings.model_dir)
        return data_dir / "offline";
    // With data_dir "/data", "packs" gives "/data/packs" and "/srv/packs" stays as it is. Only the
    // path is computed: nothing is created or looked up on disk.
    const std::filesystem::path folder = *settings.model_dir;
    return folder.is_absolute() ? folder : data_dir / folder;
}

} // namespace core::config
