// An engine wrapper that installs the language packs a request needs, inside
// the translation job, before the wrapped (offline) engine sees the request.
// Languages the release does not list pass straight through.
#pragma once

#include <memory>
#include <set>
#include <string>

#include "core/job/job_context.hpp"
#include "core/offline/model_store.hpp"
#include "core/runtime/async_mutex.hpp"
#include "core/translate/translation_engine.hpp"

namespace core::offline {

class OnDemandPacks final : public translate::TranslationEngine {
public:
    OnDemandPacks(translate::SharedEngine inner, ModelStore store, JobContext ctx)
        : m_inner(std::move(inner)), m_store(std::move(store)), m_ctx(std::move(ctx)),
          m_ready(std::make_shared<std::set<std::string>>()) {}

    // Makes sure the module for one language (catalog or model code) is on disk.
    runtime::Task<Result<void>> ensure(std::string code) const;

    Result<std::vector<translate::Language>> languages() const override { return m_inner->languages(); }
    Result<void> admit(std::uint64_t chars, std::string_view from, std::string_view to) const override {
        return m_inner->admit(chars, from, to);
    }
    runtime::Task<Result<std::string>> translate_chunk(std::string text, std::string from, std::string to,
                                                       CancelToken abandon) const override;

private:
    translate::SharedEngine m_inner;
    ModelStore m_store;
    JobContext m_ctx;
    runtime::AsyncMutex m_lock;                    // guards m_ready; chunks wait here while a pack downloads
    std::shared_ptr<std::set<std::string>> m_ready; // codes as requests gave them
};

} // namespace core::offline
