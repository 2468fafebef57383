// The OCR language choices the pickers offer: the catalog's Tesseract
// languages with whether their data is on disk, the codes to show first,
// the six quick picks of the language step and the search over the rest.
// Nothing here draws; the list is built on a job thread.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/error/core_error.hpp"
#include "core/tessdata/model_manager.hpp"

namespace app::widgets::ocr_options {

struct LanguageOption {
    std::string code;   // Tesseract code, e.g. "uzb_cyrl"
    std::string name;   // the catalog's English name; the code when it has none
    std::string script; // the writing system it is grouped under
    bool installed = false; // some copy of its data is on disk
    bool preferred = false; // among the codes asked to come first
    friend bool operator==(const LanguageOption&, const LanguageOption&) = default;
};

// The language step's quick picks, in the order they are shown.
inline constexpr std::array<std::string_view, 6> quick_picks{"kaa_Latn", "kaa_cyrl", "uzb", "uzb_cyrl", "rus", "eng"};
// The resolutions the quality row offers, in dpi.
inline constexpr std::array<std::uint32_t, 4> resolutions{200, 300, 400, 600};

// "ocr_start." and the code lower-cased: the quick pick's label key.
std::string quick_pick_key(std::string_view code);

// Every catalog language, the `first` codes (each once, in their order) ahead
// of the rest in catalog order; a first code the catalog lacks is listed
// under its own name when its data is installed, else left out.
core::Result<std::vector<LanguageOption>> list_options(const core::tessdata::ModelManager& manager,
                                                       std::string_view variant,
                                                       std::span<const std::string> first);

// The codes of `a` then those of `b` not yet seen.
std::vector<std::string> merged_codes(std::span<const std::string> a, std::span<const std::string> b);

// Whether the option's code or name holds the query, ASCII case ignored;
// blank queries match everything.
bool matches(const LanguageOption& option, std::string_view query);

// Adds the code at the end, or removes it when present.
void toggle(std::vector<std::string>& selected, std::string_view code);
bool contains(std::span<const std::string> selected, std::string_view code);

// The chosen codes whose data is not on disk yet, as far as the options know.
std::vector<std::string> to_download(std::span<const LanguageOption> options, std::span<const std::string> selected);

} // namespace app::widgets::ocr_options
