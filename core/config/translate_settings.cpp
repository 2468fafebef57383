/*
 * Ties the keys of the translation settings to the members of TranslateSettings, so that generic
 * record code can work from one table. Counts and the time-out use the positive variants, and the
 * result script is tied to a fixed list of choices.
 */
#include "core/config/translate_settings.hpp"

#include <array>
#include <string_view>

namespace core::config {
namespace {

// The scripts the service and the screens understand.
struct ResultScripts {
    static constexpr std::array<std::string_view, 2> values{"latin", "cyrill"};
    static constexpr bool folded = false;
};

} // namespace

std::span<const Field<TranslateSettings>> RecordInfo<TranslateSettings>::fields() {
    // Built once and kept for the life of the program, as the returned span does not own the
    // entries.
    static const Field<TranslateSettings> table[] = {
        field<&TranslateSettings::base_url>("base_url"),
        field<&TranslateSettings::translate_path>("translate_path"),
        field<&TranslateSettings::default_source>("default_source"),
        field<&TranslateSettings::default_target>("default_target"),
        choice_field<&TranslateSettings::result_case, ResultScripts>("result_case"),
        positive_usize_field<&TranslateSettings::chunk_chars>("chunk_chars"),
        positive_usize_field<&TranslateSettings::parallel_requests>("parallel_requests"),
        positive_field<&TranslateSettings::timeout_secs>("timeout_secs"),
    };
    return table;
}

} // namespace core::config
