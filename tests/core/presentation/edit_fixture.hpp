// Test-only: the presentations the edit tests start from and the reload that
// proves an edit survives the verified save.
#pragma once

#include <gtest/gtest.h>

#include "core/presentation/presentation.hpp"
#include "tests/core/presentation/deck_fixture.hpp"

namespace deck {

// One slide holding `shapes`; without a slide size when `sized` is false.
inline core::document::presentation::Presentation with_shapes(const std::string& shapes, bool sized = true) {
    Deck d;
    if (!sized) d.presentation_extra.clear();
    d.add_slide(1, shapes);
    auto p = core::document::presentation::Presentation::from_bytes(d.zip());
    EXPECT_TRUE(p) << (p ? "" : p.error().text());
    return p ? std::move(*p) : core::document::presentation::Presentation{};
}

// The presentation saved to bytes and loaded again.
inline core::document::presentation::Presentation reload(const core::document::presentation::Presentation& p) {
    auto bytes = p.to_bytes();
    EXPECT_TRUE(bytes) << (bytes ? "" : bytes.error().text());
    if (!bytes) return {};
    auto again = core::document::presentation::Presentation::from_bytes(*bytes);
    EXPECT_TRUE(again) << (again ? "" : again.error().text());
    return again ? std::move(*again) : core::document::presentation::Presentation{};
}

} // namespace deck
