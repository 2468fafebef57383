// The translation pipeline on an office package of the format FUZZ_FORMAT
// names: extract the units, give each a script conversion of its tagged text
// as its translation (what the script engine does), write them back, and
// extract the result again.
#include <cstddef>
#include <cstdint>

#include "core/doc_translate/apply.hpp"
#include "core/doc_translate/pipeline.hpp"
#include "core/transliterate/transliterate.hpp"
#include "fuzz/fuzz_input.hpp"
#include "fuzz/zip_mutator.hpp"

extern "C" std::size_t LLVMFuzzerCustomMutator(std::uint8_t* data, std::size_t size, std::size_t max_size, unsigned seed) {
    return fuzz::mutate_zip(data, size, max_size, seed);
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    namespace dt = core::doc_translate;
    using fuzz::require, fuzz::error_text;
    constexpr auto format = dt::format::DocFormat::FUZZ_FORMAT;
    const auto input = fuzz::text(data, size);
    auto extraction = dt::extract(input, format);
    if (!extraction)
        return 0;
    dt::Translations translations;
    for (const auto& segment : extraction->segments)
        translations[segment.id] =
            core::transliterate::transliterate(segment.tagged, "uz_latin", "uz_cyrillic").value_or(segment.tagged);
    auto applied = dt::apply(input, format, translations);
    if (!applied)
        return 0;
    auto again = dt::extract(applied->bytes, format);
    require(again.has_value(), "a translated copy extracts again:", error_text(again));
    return 0;
}
