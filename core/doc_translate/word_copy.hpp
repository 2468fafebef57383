// A translated copy of a word-processing package: every paragraph of the
// planned parts goes through the translator as tagged text and comes back as
// byte edits; every other entry is copied raw.
#pragma once

#include <string>
#include <string_view>

#include "core/doc_translate/segment_translator.hpp"

namespace core::doc_translate {

// `bytes`, `translator` and `ctx` must outlive the task.
runtime::Task<Result<std::string>> translate_word_package(std::string_view bytes,
                                                          const engine::SegmentTranslator& translator,
                                                          const JobContext& ctx);

} // namespace core::doc_translate
