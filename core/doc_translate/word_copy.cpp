/*
 * Translates a word-processing package in three passes: scan the planned parts into paragraphs,
 * send all their tagged texts to the translator in one call, then turn the answers into edits and
 * rewrite the package. The passes are tied together by order alone, since the texts form one flat
 * list across parts. An error at any step ends the task without a result.
 */
#include "core/doc_translate/word_copy.hpp"

#include <map>

#include "core/doc_translate/plan.hpp"

namespace core::doc_translate {
namespace {

// Keeps the XML beside its paragraphs because both restoring a paragraph and splicing the edits
// work against this text.
struct ScannedPart {
    std::string name;
    std::string xml;
    std::vector<scan::Scanned> paragraphs;
    bool preserve_space = false;
};

Result<std::vector<ScannedPart>> scan_parts(const package::Package& package) {
    std::vector<ScannedPart> parts;
    for (const auto& plan : TRY(format::word_plan(package))) {
        auto xml = TRY(package.read(plan.part));
        // A planned part without content in the package is passed over, not reported as an error.
        if (!xml)
            continue;
        const auto locator = plan.locator.build();
        auto paragraphs = TRY(scan::scan(*xml, *plan.vocabulary, *locator));
        parts.push_back({plan.part, std::move(*xml), std::move(paragraphs), plan.vocabulary->preserve_space});
    }
    return parts;
}

} // namespace

runtime::Task<Result<std::string>> translate_word_package(std::string_view bytes,
                                                          const engine::SegmentTranslator& translator,
                                                          const JobContext& ctx) {
    auto package = package::Package::open(bytes);
    if (!package)
        co_return fail(std::move(package).error());
    auto parts = scan_parts(*package);
    if (!parts)
        co_return fail(std::move(parts).error());
    // Flat across parts: with two paragraphs in the first part and three in the second, the second
    // part's texts are 2 to 4.
    std::vector<std::string> texts;
    for (const auto& part : *parts)
        for (const auto& found : part.paragraphs)
            texts.push_back(found.paragraph.tagged());
    auto translated = co_await translator.translate(texts, ctx);
    if (!translated)
        co_return fail(std::move(translated).error());
    // Checked before `next` indexes the answers below.
    if (translated->size() != texts.size())
        co_return fail(CoreError::convert("document translation: the translator lost texts"));
    std::map<std::string, std::string, std::less<>> replacements;
    // Runs on across parts and must advance once per paragraph, in the same nested order that
    // filled `texts`.
    std::size_t next = 0;
    for (const auto& part : *parts) {
        std::vector<markup::Edit> edits;
        for (const auto& found : part.paragraphs) {
            auto restored = found.paragraph.restore(part.xml, (*translated)[next++], part.preserve_space);
            edits.insert(edits.end(), restored.edits.begin(), restored.edits.end());
        }
        // A part without edits stays out of the replacements.
        if (!edits.empty())
            replacements.emplace(part.name, markup::splice(part.xml, std::move(edits)));
    }
    auto rewritten = package->rewrite(replacements);
    co_return rewritten;
}

} // namespace core::doc_translate
