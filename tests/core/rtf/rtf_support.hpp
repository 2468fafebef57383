// Test-only: reading RTF written inline and looking at what came out.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "core/rtf/rtf.hpp"

namespace core::document::rtf::testing_support {

// The span refers to the caller's characters without copying them, so they must outlive its use.
// The length comes from the view, so NUL bytes are kept.
inline std::span<const std::byte> bytes_of(std::string_view text) {
    return {reinterpret_cast<const std::byte*>(text.data()), text.size()};
}

// The document of "{\rtf1 " + body + "}".
inline Document read_body(std::string_view body) {
    // EXPECT is used because ASSERT cannot appear in a function that returns a value.
    auto document = read(bytes_of("{\\rtf1 " + std::string(body) + "}"));
    EXPECT_TRUE(document);
    return document ? std::move(*document) : Document{};
}

// The result points into document, or to the static empty paragraph after a recorded failure, so
// the reference stays valid on both paths.
inline const Paragraph& paragraph_at(const Document& document, std::size_t i) {
    static const Paragraph none;
    if (i >= document.blocks.size() || !std::holds_alternative<Paragraph>(document.blocks[i])) {
        ADD_FAILURE() << "no paragraph at " << i;
        return none;
    }
    return std::get<Paragraph>(document.blocks[i]);
}

inline std::string text_of(const Document& document) { return document.plain_text(); }

} // namespace core::document::rtf::testing_support
