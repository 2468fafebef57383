// A translation direction resolved from two language codes, and the run that
// translates a list of texts batch by batch.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "mt.h"
#include "search.hpp"

namespace mt {

struct Direction {
    Route route;
    const Tokenizer* source_tokenizer = nullptr;
    const Tokenizer* target_tokenizer = nullptr;
    std::optional<std::int32_t> source_language;
    SearchConfig search;

    std::vector<std::int32_t> encode(const std::string& text) const;
    std::string decode(const std::vector<std::int32_t>& ids) const;
    std::int64_t target_vocab() const { return route.output->ne[1]; }
};

Direction resolve(const Model& model, const std::string& source, const std::string& target);

// A run stopped by its abort callback; the C border reports it as its own code.
class Aborted : public std::runtime_error {
public:
    Aborted() : std::runtime_error("translation aborted") {}
};

struct Translated {
    std::vector<std::string> texts;
    std::uint64_t source_tokens = 0;
    std::uint64_t target_tokens = 0;
};

// Translates every text (in input order) with the session of the caller's handle.
// The empty text translates to the empty text without a search.
Translated translate(const Model& model, Session& session, const Direction& direction,
                     const std::vector<std::string>& texts, const mt_translate_params& params);

// Output limit of a sentence of `source_ids` ids.
std::int32_t length_limit(const Model& model, std::size_t source_ids, const mt_translate_params& params);

} // namespace mt
