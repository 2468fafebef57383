// [ocr], [models] and each [[models.sources]] entry: recognition choices and
// where trained data and the PDF library are downloaded from.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/config/record.hpp"

namespace core::config {

struct OcrSettings {
    std::vector<std::string> languages; // empty: those recommended for the interface language
    std::string variant;
    std::uint32_t dpi = 0;
    friend bool operator==(const OcrSettings&, const OcrSettings&) = default;
};

struct ModelSource {
    std::string name;
    std::string variant;
    std::string url_template; // "{code}" stands for the language code
    friend bool operator==(const ModelSource&, const ModelSource&) = default;
};

struct ModelSettings {
    std::optional<std::string> catalog_url; // only its presence counts
    std::vector<ModelSource> sources;       // earlier sources win for one variant
    std::string pdfium_release_url;
    friend bool operator==(const ModelSettings&, const ModelSettings&) = default;
};

} // namespace core::config

CONFIG_RECORD(OcrSettings);
CONFIG_RECORD(ModelSource);
CONFIG_RECORD(ModelSettings);
