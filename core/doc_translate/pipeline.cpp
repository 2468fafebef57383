#include "core/doc_translate/pipeline.hpp"

#include <cerrno>
#include <iterator>
#include <new>
#include <algorithm>
#include <set>
#include <thread>

#include <fmt/format.h>

#include "core/disk/files.hpp"
#include "core/doc_translate/import.hpp"
#include "core/doc_translate/plan.hpp"
#include "core/downloads/sha256.hpp"
#include "core/runtime/spread.hpp"
#include "core/text/utf8.hpp"

namespace core::doc_translate {
namespace {

using locate::Section;

// Slides and worksheets are what the panel counts; an absent planned part counts too.
bool counts_as_part(const format::LocatorSpec& spec) {
    if (std::holds_alternative<format::LocatorSpec::Worksheet>(spec.kind))
        return true;
    const auto* fixed = std::get_if<format::LocatorSpec::Fixed>(&spec.kind);
    return fixed && std::holds_alternative<Section::Slide>(fixed->section.value);
}

class Numbering {
public:
    SegmentId next() { return SegmentId{m_next++}; }

private:
    std::uint32_t m_next = 0;
};

// A workbook with a VBA project keeps its sheet names: macros refer to them by text.
Result<std::vector<std::string>> translatable_sheet_names(const package::Package& package) {
    if (package.contains("xl/vbaProject.bin"))
        return std::vector<std::string>{};
    const auto main = TRY(format::main_part(package));
    const auto bytes = TRY(package.read(main));
    if (!bytes)
        return std::vector<std::string>{};
    const auto rows = TRY(xml::attribute_rows(*bytes, {xml::Ns::Sheet, "sheet"}, {{xml::Ns::None, "name"}}));
    return format::sheet_names(rows);
}

std::string digest_of(std::string_view bytes) {
    downloads::Sha256 sha;
    sha.update(std::as_bytes(std::span(bytes.data(), bytes.size())));
    return sha.hex_digest();
}

// Groups keyed by section in order of first occurrence. Most units land in
// the group of the unit before, so that one is tried first.
class Grouper {
public:
    explicit Grouper(std::vector<SegmentGroup>& groups) : m_groups(groups) {}

    SegmentGroup& of(const Section& section) {
        if (m_last < m_groups.size() && m_groups[m_last].section == section)
            return m_groups[m_last];
        for (m_last = 0; m_last < m_groups.size(); ++m_last)
            if (m_groups[m_last].section == section)
                return m_groups[m_last];
        m_groups.push_back({section, {}});
        return m_groups.back();
    }

private:
    std::vector<SegmentGroup>& m_groups;
    std::size_t m_last = 0;
};

// Large parts placed by a fixed locator are scanned in pieces on the pool,
// about four to a core, none smaller than this.
constexpr std::size_t smallest_piece = std::size_t{64} << 10;

Result<std::vector<scan::Scanned>> scan_part(std::string_view xml, const format::PartPlan& plan) {
    const auto* fixed = std::get_if<format::LocatorSpec::Fixed>(&plan.locator.kind);
    if (!fixed || xml.size() < 2 * smallest_piece) {
        const auto locator = plan.locator.build();
        return scan::scan(xml, *plan.vocabulary, *locator);
    }
    const auto cores = std::max(1u, std::thread::hardware_concurrency());
    const auto piece = std::max(smallest_piece, xml.size() / (4 * std::size_t{cores}));
    const auto& tables = fixed->drawing ? locate::drawing_tables() : locate::word_tables();
    return scan::scan_in_pieces(xml, *plan.vocabulary, [&] { return plan.locator.build(); }, tables, piece);
}

Result<Analysis> analyze_parts(const package::Package& package, format::DocFormat format) {
    Analysis analysis;
    Numbering numbering;
    std::set<std::string, std::less<>> walked;
    for (const auto& plan : TRY(format::plans_for(package, format))) {
        if (!walked.insert(plan.part).second)
            continue;
        auto xml = TRY(package.read(plan.part));
        if (counts_as_part(plan.locator))
            ++analysis.part_count;
        if (!xml)
            continue;
        auto scanned = TRY(scan_part(*xml, plan));
        AnalyzedPart part{plan.part, std::move(*xml), {}, plan.vocabulary->preserve_space};
        part.units.reserve(scanned.size());
        for (auto& unit : scanned)
            part.units.emplace_back(numbering.next(), std::move(unit));
        analysis.parts.push_back(std::move(part));
    }
    if (format == format::DocFormat::Spreadsheet)
        for (auto& name : TRY(translatable_sheet_names(package)))
            analysis.sheet_names.emplace_back(numbering.next(), std::move(name));
    return analysis;
}

// A segment's texts are made a block of units at a time on the blocking pool.
constexpr std::size_t segments_per_block = 64;

} // namespace

// Parts are bounded by the package's caps, but their events and pieces can
// still outgrow the memory there is: that fails the document, not the program.
Result<Analysis> analyze(const package::Package& package, format::DocFormat format) {
    try {
        return analyze_parts(package, format);
    } catch (const std::bad_alloc&) {
        return fail(CoreError::convert("document xml: part too large for the memory available"));
    }
}

Result<Extraction> extract(std::string_view bytes, format::DocFormat format,
                           std::optional<std::string_view> expected_digest) {
    Extraction extraction;
    // The digest is taken on the pool while this thread reads the parts; a
    // changed file still fails before anything read from it is used.
    std::optional<Result<package::Package>> opened;
    std::optional<Result<Analysis>> analyzed;
    runtime::spread(2, [&](std::size_t task) {
        if (task == 1) {
            extraction.digest = digest_of(bytes);
            return;
        }
        opened.emplace(package::Package::open(bytes));
        if (*opened)
            analyzed.emplace(analyze(**opened, format));
    });
    if (expected_digest && *expected_digest != extraction.digest)
        return fail(CoreError::convert("the document changed since it was opened for translation; open it again"));
    const auto& package = TRY(*opened);
    auto kept = std::make_shared<const Analysis>(TRY(std::move(*analyzed)));
    const Analysis& analysis = *kept;
    std::vector<const AnalyzedPart::Unit*> units;
    for (const auto& part : analysis.parts)
        for (const auto& unit : part.units)
            units.push_back(&unit);
    extraction.segments.resize(units.size());
    runtime::spread((units.size() + segments_per_block - 1) / segments_per_block, [&](std::size_t block) {
        const auto end = std::min(units.size(), (block + 1) * segments_per_block);
        for (std::size_t i = block * segments_per_block; i < end; ++i) {
            const auto& [id, unit] = *units[i];
            const auto& paragraph = unit.paragraph;
            extraction.segments[i] = {paragraph.location(), paragraph.plain(), paragraph.tagged(), id};
        }
    });
    Grouper groups(extraction.groups);
    for (const auto& segment : extraction.segments)
        groups.of(segment.location.section).ids.push_back(segment.id);
    for (const auto& [id, name] : analysis.sheet_names) {
        const Section section{Section::Sheet{name}};
        extraction.segments.push_back({{{locate::Place::SheetName{}}, section}, name, name, id});
        auto& ids = groups.of(section).ids;
        ids.insert(ids.begin(), id);
    }
    extraction.part_count = analysis.part_count;
    extraction.signed_package = package.signed_package();
    extraction.format = format;
    extraction.analysis = std::move(kept);
    return extraction;
}

Result<std::string> read_source(const std::filesystem::path& path) {
    auto bytes = TRY(disk::read_input_file(path));
    return std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

Result<Extraction> extract_file(const std::filesystem::path& path, std::optional<std::string_view> expected_digest) {
    const auto format = TRY(detect_format(path));
    const auto bytes = TRY(read_source(path));
    return extract(bytes, format, expected_digest);
}

Edges split_edges(std::string_view text) {
    const auto core = text::utf8::trim_white_space(text);
    if (core.empty())
        return {text, {}, {}};
    const auto begin = static_cast<std::size_t>(core.data() - text.data());
    return {text.substr(0, begin), core, text.substr(begin + core.size())};
}

} // namespace core::doc_translate
