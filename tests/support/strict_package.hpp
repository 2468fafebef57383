// Test-only: an office package rewritten from Transitional's vocabulary into
// Strict's, namespaces and relationship types alike, as a Strict producer
// would have written it; the parts are otherwise as they were.
#pragma once

#include <string>
#include <string_view>

namespace test_support {

// The names of `text` in Strict's terms.
std::string strict_names(std::string_view text);
// Every XML and relationships part of the zip so rewritten; empty when
// libzip cannot read or write it.
std::string strict_package(std::string_view zip_bytes);

} // namespace test_support
