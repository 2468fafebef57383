/*
 * Builds the translated package in memory, collecting new part contents in one map from part name
 * to bytes that package.rewrite receives at the end. Paragraph texts are restored first. Accepted
 * sheet renames are then applied on top of that map, so a part touched by both steps keeps both
 * changes. The two public overloads differ only in whether the analysis is computed again or taken
 * from the extraction, and they meet in apply_with, which also derives the report from the counts
 * of both steps.
 */
#include "core/doc_translate/apply.hpp"

#include <algorithm>
#include <map>
#include <optional>

#include "core/doc_translate/markup.hpp"
#include "core/doc_translate/sheet_names.hpp"
#include "core/doc_translate/sheets.hpp"
#include "core/runtime/spread.hpp"

namespace core::doc_translate {
namespace {

using Replacements = std::map<std::string, std::string, std::less<>>;
using sheets::Renames;

// `simplified` is a subset of `restored`, so the two are not to be added together.
struct Restoration {
    std::uint64_t restored = 0;
    std::uint64_t simplified = 0;
};

// Units are restored a block at a time on the blocking pool; their edits are
// spliced in unit order, so the part comes out as one pass would make it.
constexpr std::size_t units_per_block = 64;

// A part enters `replaced` only when at least one of its units produced an edit. Units whose
// restore yields no edits are still counted as restored.
Restoration restore_paragraphs(const Analysis& analysis, const Translations& translations,
                               Replacements& replaced) {
    Restoration counts;
    if (translations.empty())
        return counts;
    struct Block {
        std::vector<markup::Edit> edits;
        Restoration counts;
    };
    for (const auto& part : analysis.parts) {
        // Rounds up: 130 units give (130 + 63) / 64 = 3 blocks of 64, 64 and 2 units, and a part
        // without units gives none.
        std::vector<Block> blocks((part.units.size() + units_per_block - 1) / units_per_block);
        // Each call writes only to its own element of `blocks`, whose size is fixed beforehand,
        // and otherwise just reads shared data, so no lock is needed. The merge below relies on
        // every block being finished when spread returns.
        runtime::spread(blocks.size(), [&](std::size_t b) {
            auto& block = blocks[b];
            const auto end = std::min(part.units.size(), (b + 1) * units_per_block);
            for (std::size_t u = b * units_per_block; u < end; ++u) {
                const auto& [id, unit] = part.units[u];
                const auto found = translations.find(id);
                if (found == translations.end())
                    continue;
                auto restored = unit.paragraph.restore(part.xml, found->second, part.preserve_space);
                block.edits.insert(block.edits.end(), std::make_move_iterator(restored.edits.begin()),
                                   std::make_move_iterator(restored.edits.end()));
                ++block.counts.restored;
                block.counts.simplified += restored.simplified ? 1 : 0;
            }
        });
        std::vector<std::vector<markup::Edit>> edits;
        edits.reserve(blocks.size());
        bool changed = false;
        for (auto& block : blocks) {
            // Must run before the move on the next line, which takes the block's edits away.
            changed = changed || !block.edits.empty();
            edits.push_back(std::move(block.edits));
            counts.restored += block.counts.restored;
            counts.simplified += block.counts.simplified;
        }
        if (changed)
            replaced.insert_or_assign(part.name, markup::splice_blocks(part.xml, std::move(edits)));
    }
    return counts;
}

// `renames` maps the lower-cased old name to the cleaned new name. `translated` can exceed its
// size, since refused names count too.
struct SheetRenames {
    Renames renames;
    std::uint64_t translated = 0;
};

// A name that is empty, unchanged or taken by another sheet (in any letter
// case) is refused; that sheet keeps its name and still counts as translated.
SheetRenames rename_sheets(const Analysis& analysis, const Translations& translations) {
    SheetRenames result;
    // Lower-cased names the sheets hold at this moment, index for index with analysis.sheet_names;
    // an accepted rename updates its entry.
    std::vector<std::string> current;
    current.reserve(analysis.sheet_names.size());
    for (const auto& sheet : analysis.sheet_names)
        current.push_back(names::lower(sheet.second));
    for (std::size_t i = 0; i < analysis.sheet_names.size(); ++i) {
        const auto& [id, old_name] = analysis.sheet_names[i];
        const auto found = translations.find(id);
        if (found == translations.end())
            continue;
        ++result.translated;
        auto candidate = names::clean(found->second);
        // The comparison is exact, so a change of letter case alone, such as Data to DATA, goes on
        // to the check below.
        if (candidate.empty() || candidate == old_name)
            continue;
        const auto folded = names::lower(candidate);
        bool taken = false;
        // Skipping j == i keeps a sheet from colliding with its own name. The result depends on
        // sheet order: with sheets A and B, translating A to B is refused while B still holds that
        // name, even if B is renamed to C next.
        for (std::size_t j = 0; j < current.size() && !taken; ++j)
            taken = j != i && current[j] == folded;
        if (taken)
            continue;
        // Later sheets are checked against the new name, and the old one becomes free for them.
        current[i] = folded;
        result.renames.insert_or_assign(names::lower(old_name), std::move(candidate));
    }
    return result;
}

// A part already changed for its paragraphs is changed again on top of that.
Result<void> rewrite_references(const package::Package& package, const Renames& renames, Replacements& replaced) {
    for (const auto& name : sheets::affected_parts(package.names())) {
        // Declared outside the branch because `current` may view this string until the rewrite is
        // done. It stays empty when the part is already in `replaced`.
        std::optional<std::string> read;
        const auto changed = replaced.find(name);
        if (changed == replaced.end()) {
            read = TRY(package.read(name));
            if (!read)
                continue;
        }
        const std::string_view current = read ? std::string_view(*read) : std::string_view(changed->second);
        // An empty result leaves the part as it stands. `current` may view the map entry that is
        // overwritten here, so it must not be used after the assignment.
        if (auto rewritten = TRY(sheets::rewrite(name, current, renames)))
            replaced.insert_or_assign(name, std::move(*rewritten));
    }
    return {};
}

Result<Applied> apply_with(const package::Package& package, const Analysis& analysis, const Translations& translations) {
    Replacements replaced;
    // Has to come before rewrite_references, which looks in `replaced` for parts that already
    // changed and reads the others from the package.
    const auto paragraphs = restore_paragraphs(analysis, translations, replaced);
    const auto renamed = rename_sheets(analysis, translations);
    if (!renamed.renames.empty())
        TRY(rewrite_references(package, renamed.renames, replaced));
    Applied applied;
    applied.bytes = TRY(package.rewrite(replaced));
    auto& report = applied.report;
    report.translated = paragraphs.restored + renamed.translated;
    report.simplified = paragraphs.simplified;
    // Relies on each id belonging to one unit or sheet, so that the subtraction cannot go below
    // zero. With 10 translations, 7 restored paragraphs and 1 sheet name, 2 are skipped; a refused
    // sheet name is not among them.
    report.skipped = translations.size() - report.translated;
    // A signed package in which no part was replaced does not raise the flag.
    report.signature_invalidated = package.signed_package() && !replaced.empty();
    return applied;
}

} // namespace

Result<Applied> apply(std::string_view bytes, format::DocFormat format, const Translations& translations) {
    const auto package = TRY(package::Package::open(bytes));
    const auto analysis = TRY(analyze(package, format));
    return apply_with(package, analysis, translations);
}

Result<Applied> apply(std::string_view bytes, const Extraction& extraction, const Translations& translations) {
    // Without a kept analysis, the other overload opens and analyses the bytes using the format
    // stored in the extraction.
    if (!extraction.analysis)
        return apply(bytes, extraction.format, translations);
    const auto package = TRY(package::Package::open(bytes));
    return apply_with(package, *extraction.analysis, translations);
}

} // namespace core::doc_translate
