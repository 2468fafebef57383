// Owner of an expat parser handle.
#pragma once

#include <expat.h>

#include <memory>

namespace core::document::xml {

struct FreeExpatParser {
    void operator()(XML_Parser parser) const noexcept { XML_ParserFree(parser); }
};
using ExpatParser = std::unique_ptr<XML_ParserStruct, FreeExpatParser>;

} // namespace core::document::xml
