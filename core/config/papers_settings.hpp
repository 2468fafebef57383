// [papers] and its four page ranges: polling, form limits, languages and the
// allowed page (or slide) counts of each kind of paper.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/config/record.hpp"

namespace core::config {

struct PageRange {
    std::uint32_t min = 0;
    std::uint32_t max = 0;
    std::uint32_t default_count = 0; // the key "default"

    // Both ends inclusive; a range whose min exceeds its max contains nothing.
    bool contains(std::uint32_t count) const { return count >= min && count <= max; }
    friend bool operator==(const PageRange&, const PageRange&) = default;
};

struct PapersSettings {
    std::uint64_t poll_ms = 0;
    std::uint64_t retry_poll_ms = 0;
    std::size_t topic_max_chars = 0;
    std::size_t instructions_max_chars = 0;
    std::size_t title_page_max_chars = 0;
    std::uint32_t history_per_page = 0;
    std::vector<std::string> languages;
    PageRange referat;
    PageRange slides;
    PageRange business_plan;
    PageRange dissertation;
    friend bool operator==(const PapersSettings&, const PapersSettings&) = default;
};

} // namespace core::config

CONFIG_RECORD(PageRange);
CONFIG_RECORD(PapersSettings);
