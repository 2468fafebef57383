// A scan event as a value the scanner's tests can keep and compare.
#pragma once

#include <cstddef>
#include <string>

#include "core/xlsx/xlsx.hpp"

namespace core::workbook::fixture {

struct Seen {
    bool end;
    bool empty;
    std::size_t start;
    std::size_t after;
    std::size_t depth;
    std::string tag;
    friend bool operator==(const Seen&, const Seen&) = default;
};

inline Seen seen(const scan::Event& e) {
    return {e.end, e.empty, e.start, e.after, e.depth, std::string(e.tag)};
}

} // namespace core::workbook::fixture
