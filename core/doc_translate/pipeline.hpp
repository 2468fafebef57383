// Office document translation from bytes to translated texts: the units of a
// package with their places and grouping by section, the units a selection
// picks, and their translation unit by unit with progress and cancellation.
// Writing the translations back is apply.hpp's.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "core/doc_translate/format.hpp"
#include "core/doc_translate/location.hpp"
#include "core/doc_translate/package.hpp"
#include "core/doc_translate/scan.hpp"
#include "core/doc_translate/segment_translator.hpp"

namespace core::doc_translate {

// Numbered from 0 in the order units are found; the same bytes always give
// the same numbers, so an id names the same unit at extraction and at apply.
struct SegmentId {
    std::uint32_t value = 0;
    friend bool operator==(const SegmentId&, const SegmentId&) = default;
    friend auto operator<=>(const SegmentId&, const SegmentId&) = default;
};

} // namespace core::doc_translate

template <>
struct std::hash<core::doc_translate::SegmentId> {
    std::size_t operator()(core::doc_translate::SegmentId id) const noexcept { return std::hash<std::uint32_t>{}(id.value); }
};

namespace core::doc_translate {

struct DocSegment {
    locate::Location location;
    std::string plain;  // shown to the user
    std::string tagged; // sent to translation
    SegmentId id;
};

struct SegmentGroup {
    locate::Section section;
    std::vector<SegmentId> ids; // document order; a sheet's name leads its group
};

struct Analysis;

struct Extraction {
    std::vector<DocSegment> segments; // ascending ids 0..n-1
    std::vector<SegmentGroup> groups; // in order of each section's first unit
    std::uint64_t part_count = 0;     // planned slide or worksheet parts
    bool signed_package = false;
    format::DocFormat format = format::DocFormat::Word;
    std::string digest; // SHA-256 of the bytes, to notice a file changed since
    // The parts as read, so that writing back into the same bytes need not
    // read and scan them again; shared by copies.
    std::shared_ptr<const Analysis> analysis;
};

struct AnalyzedPart {
    using Unit = std::pair<SegmentId, scan::Scanned>;
    std::string name;
    std::string xml;
    std::vector<Unit> units;
    bool preserve_space = false;
};

struct Analysis {
    std::vector<AnalyzedPart> parts; // plan order
    std::vector<std::pair<SegmentId, std::string>> sheet_names; // workbook order
    std::uint64_t part_count = 0;
};

using Selection = std::unordered_set<SegmentId>;
using Translations = std::unordered_map<SegmentId, std::string>;
// Borrows the segments of its `Extraction`.
using Unit = std::vector<const DocSegment*>;

struct Edges {
    std::string_view leading;
    std::string_view core;
    std::string_view trailing;
};

Result<Analysis> analyze(const package::Package& package, format::DocFormat format);

// When `expected_digest` is given and the bytes differ from what it was taken
// of, the extraction fails rather than let an old selection name new units.
Result<Extraction> extract(std::string_view bytes, format::DocFormat format,
                           std::optional<std::string_view> expected_digest = std::nullopt);
// The whole file; Io with the path.
Result<std::string> read_source(const std::filesystem::path& path);
Result<Extraction> extract_file(const std::filesystem::path& path,
                                std::optional<std::string_view> expected_digest = std::nullopt);

// What is selected in each section; a slide's notes join the slide's unit.
std::vector<Unit> selected_units(const Extraction& extraction, const Selection& selection);

// Shares the job's cancel token; step progress of the unit's own work is
// scaled into 1000 steps from `base` of `total`.
JobContext unit_context(const JobContext& job, std::uint64_t base, std::uint64_t total);

// Every argument must outlive the task.
runtime::Task<Result<Translations>> translate_selected(const Extraction& extraction, const Selection& selection,
                                                       const engine::SegmentTranslator& translator,
                                                       const JobContext& ctx);
runtime::Task<Result<std::vector<std::pair<SegmentId, std::string>>>>
translate_unit(const Unit& unit, const engine::SegmentTranslator& translator, const JobContext& ctx);

// White space by the Unicode White_Space property; an all-blank text is all leading.
Edges split_edges(std::string_view text);

} // namespace core::doc_translate
