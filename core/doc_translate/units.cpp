// Selection, progress and translation of the units of one run.
#include "core/doc_translate/pipeline.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "core/text/utf8.hpp"

namespace core::doc_translate {
namespace {

using locate::Section;

// Gives every unit the same share of the progress scale, whatever its size: three units make a
// total of 3000.
constexpr std::uint64_t steps_per_unit = 1000;

// A slide's notes are translated with the slide, so both share its key.
Section unit_key(const Section& section) {
    // Notes are turned into their slide's section; other sections are their own key.
    if (const auto* notes = std::get_if<Section::Notes>(&section.value))
        return Section{Section::Slide{notes->slide}};
    return section;
}

} // namespace

// Builds one unit per key, in the order the keys first appear. Units hold pointers into
// `extraction.segments`, so the extraction must outlive them and keep that vector unchanged.
std::vector<Unit> selected_units(const Extraction& extraction, const Selection& selection) {
    std::unordered_map<SegmentId, const DocSegment*> by_id;
    by_id.reserve(extraction.segments.size());
    // With a repeated id, emplace keeps the first segment.
    for (const auto& segment : extraction.segments)
        by_id.emplace(segment.id, &segment);
    std::vector<Section> keys;
    std::vector<Unit> units;
    for (const auto& group : extraction.groups) {
        Unit kept;
        for (const auto id : group.ids) {
            const auto found = by_id.find(id);
            if (selection.contains(id) && found != by_id.end())
                kept.push_back(found->second);
        }
        // Skipped before the key is recorded, so that `keys` and `units` grow together and share
        // their indexes.
        if (kept.empty())
            continue;
        const auto key = unit_key(group.section);
        // Groups of one key need not be adjacent: slide 2, slide 3, notes of slide 2 give two
        // units, the first holding slide 2's segments followed by its notes.
        const auto at = std::find(keys.begin(), keys.end(), key);
        if (at == keys.end()) {
            keys.push_back(key);
            units.push_back(std::move(kept));
        } else {
            auto& unit = units[static_cast<std::size_t>(at - keys.begin())];
            unit.insert(unit.end(), kept.begin(), kept.end());
        }
    }
    return units;
}

// Maps a unit's own progress onto the whole run's scale. With base 2000, a step of 3 out of 4 is
// reported as 2750 of `total`; progress of another kind passes through unchanged.
JobContext unit_context(const JobContext& job, std::uint64_t base, std::uint64_t total) {
    JobContext unit([reporter = job.reporter, base, total](Progress progress) {
        if (progress.kind == ProgressKind::Step) {
            // A total of zero counts as nothing done, which avoids dividing by zero. The cap keeps
            // a step beyond its own total from running into the next unit's share.
            const auto inner = progress.total == 0
                                   ? 0
                                   : std::min(progress.done, progress.total) * steps_per_unit / progress.total;
            progress.done = base + inner;
            progress.total = total;
        }
        (*reporter)(std::move(progress));
    });
    unit.cancel = job.cancel;
    return unit;
}

// Translates the units one after another and gathers their texts by segment id. The first error or
// a cancellation ends the run, and the texts gathered so far are dropped.
runtime::Task<Result<Translations>> translate_selected(const Extraction& extraction, const Selection& selection,
                                                       const engine::SegmentTranslator& translator,
                                                       const JobContext& ctx) {
    const auto units = selected_units(extraction, selection);
    const std::uint64_t total = units.size() * steps_per_unit;
    Translations translations;
    for (std::size_t i = 0; i < units.size(); ++i) {
        if (auto cancelled = ctx.cancel.check(); !cancelled)
            co_return fail(std::move(cancelled).error());
        const std::uint64_t base = i * steps_per_unit;
        ctx.report(base, total, "");
        const auto unit_ctx = unit_context(ctx, base, total);
        auto pairs = co_await translate_unit(units[i], translator, unit_ctx);
        if (!pairs)
            co_return fail(std::move(pairs).error());
        // If two units hold the same id, the later text replaces the earlier one.
        for (auto& [id, text] : *pairs)
            translations.insert_or_assign(id, std::move(text));
    }
    // With no units selected this reports 0 of 0, and the result is an empty set of translations.
    ctx.report(total, total, "");
    // Catches a cancellation that came during the last unit, which the check at the top of the
    // loop no longer sees.
    if (auto cancelled = ctx.cancel.check(); !cancelled)
        co_return fail(std::move(cancelled).error());
    co_return translations;
}

runtime::Task<Result<std::vector<std::pair<SegmentId, std::string>>>>
translate_unit(const Unit& unit, const engine::SegmentTranslator& translator, const JobContext& ctx) {
    std::vector<Edges> edges;
    std::vector<std::string> cores;
    edges.reserve(unit.size());
    cores.reserve(unit.size());
    for (const auto* segment : unit) {
        // Only the core goes to the translator; the edges stay here under the same index and are
        // put back around the result.
        edges.push_back(split_edges(segment->tagged));
        cores.emplace_back(edges.back().core);
    }
    auto returned = co_await translator.translate(cores, ctx);
    if (!returned)
        co_return fail(std::move(returned).error());
    // Results are matched to segments by position, so another count would pair texts with the
    // wrong ids or read past the end.
    if (returned->size() != cores.size())
        co_return fail(CoreError::service(
            fmt::format("translator returned {} results for {} segments", returned->size(), cores.size())));
    std::vector<std::pair<SegmentId, std::string>> pairs;
    pairs.reserve(unit.size());
    for (std::size_t k = 0; k < unit.size(); ++k) {
        std::string text(edges[k].leading);
        // Trimmed so that the white space around the text comes from the segment's own edges, not
        // from the translator.
        text += text::utf8::trim_white_space((*returned)[k]);
        text += edges[k].trailing;
        pairs.emplace_back(unit[k]->id, std::move(text));
    }
    co_return pairs;
}

} // namespace core::doc_translate
