// Writes the translations of a run into a copy of the package: each text goes
// back into its paragraph with the paragraph's inline formatting, translated
// sheet names are given to their sheets with every reference to them
// rewritten, and every other byte of the package stays as it was.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/doc_translate/pipeline.hpp"

namespace core::doc_translate {

struct TranslationReport {
    std::uint64_t translated = 0; // paragraphs put back, plus sheet names that had a translation
    std::uint64_t simplified = 0; // of those paragraphs, put back without their inline formatting
    std::uint64_t skipped = 0;    // translations that matched no unit
    bool signature_invalidated = false;
    friend bool operator==(const TranslationReport&, const TranslationReport&) = default;
};

struct Applied {
    std::string bytes;
    TranslationReport report;
};

// `bytes` must be the bytes the translations' ids were extracted from.
// Nothing is written to disk.
Result<Applied> apply(std::string_view bytes, format::DocFormat format, const Translations& translations);
// The same with the parts `extraction` read from `bytes`, which must be the
// bytes it was made from; it reads and scans them only when it kept none.
Result<Applied> apply(std::string_view bytes, const Extraction& extraction, const Translations& translations);

} // namespace core::doc_translate
