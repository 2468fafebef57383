// Greedy and beam search over a session: one id list per source sentence,
// each sentence stopping at its own length limit.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "session.hpp"

namespace mt {

struct SearchConfig {
    std::int32_t beam_size = 1; // below 2: greedy
    float length_penalty = 1.0f;
    std::int32_t decoder_start = 0;
    std::optional<std::int32_t> forced_token;
    std::int32_t eos_id = 0;
    std::int32_t pad_id = 0;
};

std::vector<std::vector<std::int32_t>> search(Session& session, const Route& route,
                                              const std::vector<std::vector<std::int32_t>>& sources,
                                              const std::vector<std::int32_t>& limits, const SearchConfig& settings);

} // namespace mt
