// Until spell checking is built: no dictionary job ever runs.
#include "app/centres/spelling.hpp"

#include <utility>

namespace app::spelling {

DictionaryStore DictionaryStore::for_app(const core::paths::AppPaths& paths) {
    DictionaryStore store;
    store.m_folder = paths.spelling();
        return store;
}

DictionaryStore DictionaryStore::with_downloads(core::downloads::DownloadRegistry registry) && {
    m_registry = std::move(registry);
    return std::move(*this);
}

SpellCenter::SpellCenter(const kit::Kit&, const jobs::JobRunner&) {}

std::vector<SpellEvent> SpellCenter::poll() { return std::exchange(scripted, {}); }

} // namespace app::spelling
