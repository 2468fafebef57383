// The installed font families for the family picker: scanned once per
// process on a background thread into a write-once cell that the UI thread
// reads without a lock, and filtered by the picker's search text.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace app::editor::ribbon {

class FamilyList {
public:
    using Scan = std::function<std::vector<std::string>()>;
    explicit FamilyList(Scan scan);
    // Joins the scan; a scan that ends after this stores nothing.
    ~FamilyList();
    FamilyList(const FamilyList&) = delete;
    FamilyList& operator=(const FamilyList&) = delete;

    // The list once the scan has stored it, else null. The first call starts
    // the scan; a scan that fails or throws stores an empty list.
    const std::vector<std::string>* get();

private:
    Scan m_scan;
    std::once_flag m_started;
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    std::unique_ptr<std::vector<std::string>> m_storage;
    std::atomic<const std::vector<std::string>*> m_list{nullptr};
};

// The process's families from the shared font catalog; null while loading.
const std::vector<std::string>* font_families();

// The families whose lower-case form contains `query` (already lower case), in order; all for "".
std::vector<std::string_view> filter_families(std::string_view query, const std::vector<std::string>& families);

// Lower case for the picker's search (UTF-8, whole code points).
std::string lower(std::string_view text);

} // namespace app::editor::ribbon
