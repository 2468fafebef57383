// How the document pipeline has the texts of one unit translated: a list in,
// a list of the same length out. A script conversion converts only the text
// between inline tags and writes the tags back untouched.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "core/error/core_error.hpp"
#include "core/job/job_context.hpp"
#include "core/runtime/runtime.hpp"
#include "core/translate/script.hpp"
#include "core/translate/translate_client.hpp"

namespace core::doc_translate::engine {

class SegmentTranslator {
public:
    virtual ~SegmentTranslator() = default;
    // Nothing is sent until the task is awaited; `texts`, `ctx` and the
    // translator must outlive it.
    virtual runtime::Task<Result<std::vector<std::string>>> translate(std::span<const std::string> texts,
                                                                      const JobContext& ctx) const = 0;
};

class ClientTranslator final : public SegmentTranslator {
public:
    // The client is borrowed and must outlive the translator and its tasks.
    static ClientTranslator translation(const translate::TranslateClient& client, std::string source,
                                        std::string target);
    static ClientTranslator transliteration(const translate::TranslateClient& client,
                                            translate::Transliteration transliteration);

    runtime::Task<Result<std::vector<std::string>>> translate(std::span<const std::string> texts,
                                                              const JobContext& ctx) const override;
    // Converts the text between tags only; tags come back in their written form.
    runtime::Task<Result<std::vector<std::string>>> convert_outside_tags(std::span<const std::string> texts,
                                                                         const JobContext& ctx) const;

    const std::string& source() const { return m_source; }
    const std::string& target() const { return m_target; }

private:
    ClientTranslator(const translate::TranslateClient& client, std::string source, std::string target);

    const translate::TranslateClient* m_client;
    std::string m_source;
    std::string m_target;
};

} // namespace core::doc_translate::engine
