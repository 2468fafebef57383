/*
 * Binds the [ocr] and [models] keys to their records. ModelSource has a table of its own because
 * ModelSettings holds a list of them, one for each [[models.sources]] entry.
 */
#include "core/config/ocr_settings.hpp"

#include <array>
#include <string_view>

namespace core::config {
namespace {

// The trained-data variants the screens offer and the sources serve.
struct OcrVariants {
    static constexpr std::array<std::string_view, 2> values{"best", "fast"};
    // The spelling must match exactly, so "Best" is not a variant.
    static constexpr bool folded = false;
};

} // namespace

std::span<const Field<OcrSettings>> RecordInfo<OcrSettings>::fields() {
    static const Field<OcrSettings> table[] = {
        field<&OcrSettings::languages>("languages"),
        choice_field<&OcrSettings::variant, OcrVariants>("variant"),
        positive_field<&OcrSettings::dpi>("dpi"),
    };
    return table;
}

std::span<const Field<ModelSource>> RecordInfo<ModelSource>::fields() {
    // The variant is plain text here, not a choice as in [ocr], so OcrVariants does not limit what
    // a source may name.
    static const Field<ModelSource> table[] = {
        field<&ModelSource::name>("name"),
        field<&ModelSource::variant>("variant"),
        field<&ModelSource::url_template>("url_template"),
    };
    return table;
}

std::span<const Field<ModelSettings>> RecordInfo<ModelSettings>::fields() {
    // catalog_url is optional and absent from the built-in defaults.
    static const Field<ModelSettings> table[] = {
        field<&ModelSettings::catalog_url>("catalog_url"),
        field<&ModelSettings::sources>("sources"),
        field<&ModelSettings::pdfium_release_url>("pdfium_release_url"),
    };
    return table;
}

} // namespace core::config
