// Owners of PCRE2 handles for the search code, and one compile step with the
// limits every search uses. Internal to the module.
#pragma once

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <memory>

#include "core/document/call_free.hpp"
#include <string_view>

namespace core::document::edit::pcre {

using Code = std::unique_ptr<pcre2_code, CallFree<pcre2_code_free>>;
using MatchData = std::unique_ptr<pcre2_match_data, CallFree<pcre2_match_data_free>>;
using MatchContext = std::unique_ptr<pcre2_match_context, CallFree<pcre2_match_context_free>>;

// Compiled patterns larger than this are refused, like a pattern that does not compile.
inline constexpr std::size_t size_limit = 1u << 20;
// Backtracking steps and depth one search may take before it gives up.
inline constexpr std::uint32_t match_limit = 10'000'000;
inline constexpr std::uint32_t depth_limit = 10'000;

enum class Lines { Single, Multi };

// Unicode-aware (UTF + UCP), caseless unless match_case; null when it does not compile.
Code compile(std::string_view pattern, bool match_case, Lines lines);
MatchContext limited_context();

} // namespace core::document::edit::pcre
