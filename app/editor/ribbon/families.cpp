/*
 * Starts the font scan on the first get(), publishes its result through an atomic pointer and
 * matches names against search text. The worker fills m_storage before the release store to
 * m_list, so a reader that acquires the pointer sees the complete vector. The vector is not
 * replaced afterwards, so pointers and views into it last as long as the list.
 */
#include "app/editor/ribbon/families.hpp"

#include <unicode/locid.h>
#include <unicode/unistr.h>

#include "core/fonts/font_catalog.hpp"

namespace app::editor::ribbon {

FamilyList::FamilyList(Scan scan) : m_scan(std::move(scan)) {}

FamilyList::~FamilyList() {
    // The flag does not interrupt m_scan, so the join waits for a running scan. Without a call to
    // get() there is no thread to join.
    m_stop = true;
    if (m_thread.joinable())
        m_thread.join();
}

const std::vector<std::string>* FamilyList::get() {
    std::call_once(m_started, [this] {
        m_thread = std::thread([this] {
            std::vector<std::string> found;
            try {
                found = m_scan();
            } catch (...) {
                // A failed scan lists nothing, so the picker stops waiting for it.
                found.clear();
            }
            if (m_stop)
                return;
            m_storage = std::make_unique<std::vector<std::string>>(std::move(found));
            m_list.store(m_storage.get(), std::memory_order_release);
        });
    });
    return m_list.load(std::memory_order_acquire);
}

const std::vector<std::string>* font_families() {
    static FamilyList list([] { return core::fonts::FontCatalog::shared().families(); });
    return list.get();
}

std::string lower(std::string_view text) {
    std::string out;
    // The root locale keeps matching independent of the user's language; Turkish rules, for
    // example, would lower "I" to a dotless i.
    icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<std::int32_t>(text.size())))
        .toLower(icu::Locale::getRoot())
        .toUTF8String(out);
    return out;
}

// The views point into families, which must outlive the result.
std::vector<std::string_view> filter_families(std::string_view query, const std::vector<std::string>& families) {
    std::vector<std::string_view> out;
    for (const auto& family : families)
        if (query.empty() || lower(family).find(query) != std::string::npos)
            out.push_back(family);
    return out;
}

} // namespace app::editor::ribbon
