/*
 * Has the client translate a list of texts, whole or, when transliterate::steps accepts the
 * language pair, only the stretches between inline tags. For the latter, convert_outside_tags
 * gathers the stretches of all texts into one flat list, and rebuild tokenizes the same texts
 * again to put the results back. Position in that list is the only link between a stretch and its
 * place, so both passes must see the same texts.
 */
#include "core/doc_translate/segment_translator.hpp"

#include "core/doc_translate/tags.hpp"
#include "core/transliterate/transliterate.hpp"

namespace core::doc_translate::engine {
namespace {

using runtime::Task;

// `next` runs on across texts: "a<1>b</1>" and "c" send a, b, c, and the answers A, B, C give
// "A<1>B</1>" and "C". If `converted` runs out, the stretches left over add nothing.
std::vector<std::string> rebuild(std::span<const std::string> texts, const std::vector<std::string>& converted) {
    std::vector<std::string> rebuilt;
    rebuilt.reserve(texts.size());
    std::size_t next = 0;
    for (const auto& text : texts) {
        std::string out;
        for (const auto& token : tags::tokenize(text)) {
            if (const auto* tag = std::get_if<tags::Tag>(&token))
                out += tag->text();
            else if (next < converted.size())
                out += converted[next++];
        }
        rebuilt.push_back(std::move(out));
    }
    return rebuilt;
}

} // namespace

ClientTranslator::ClientTranslator(const translate::TranslateClient& client, std::string source, std::string target)
    : m_client(&client), m_source(std::move(source)), m_target(std::move(target)) {}

ClientTranslator ClientTranslator::translation(const translate::TranslateClient& client, std::string source,
                                               std::string target) {
    return ClientTranslator(client, std::move(source), std::move(target));
}

// The result differs from a translation only in its codes; translate picks the path from those,
// not from the factory used.
ClientTranslator ClientTranslator::transliteration(const translate::TranslateClient& client,
                                                   translate::Transliteration transliteration) {
    auto [source, target] = transliteration.codes();
    return ClientTranslator(client, std::move(source), std::move(target));
}

Task<Result<std::vector<std::string>>> ClientTranslator::translate(std::span<const std::string> texts,
                                                                   const JobContext& ctx) const {
    if (transliterate::steps(m_source, m_target)) {
        auto converted = co_await convert_outside_tags(texts, ctx);
        co_return converted;
    }
    auto translated = co_await m_client->translate_many(texts, m_source, m_target, ctx);
    co_return translated;
}

Task<Result<std::vector<std::string>>> ClientTranslator::convert_outside_tags(std::span<const std::string> texts,
                                                                              const JobContext& ctx) const {
    std::vector<std::string> pieces;
    for (const auto& text : texts)
        for (const auto& token : tags::tokenize(text))
            if (const auto* slice = std::get_if<std::string_view>(&token))
                pieces.emplace_back(*slice);
    // One call covers the stretches of all texts.
    auto converted = co_await m_client->translate_many(pieces, m_source, m_target, ctx);
    if (!converted)
        co_return fail(std::move(converted).error());
    co_return rebuild(texts, *converted);
}

} // namespace core::doc_translate::engine
