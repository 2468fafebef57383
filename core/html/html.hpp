// HTML documents: html::read never fails (malformed markup is absorbed),
// html::write gives one page declaring UTF-8, which it always is saved as.
#pragma once

#include <string>
#include <string_view>

#include "core/document/io.hpp"
#include "core/document/model.hpp"

namespace core::document::html {

Document read(std::string_view text);
std::string write(const Document& document);

// Puts the Html reader and writer into the registry.
void install(FormatRegistry& registry);

} // namespace core::document::html
