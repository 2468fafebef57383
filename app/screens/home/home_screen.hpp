// The start page: a drop zone that also opens the file dialog, the card
// that leads to text translation, eight quick actions and the recent files
// with their actions. It keeps nothing of its own but the recent files'
// metadata, read in a job and cached so that no frame touches the disk.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/files/files.hpp"
#include "app/i18n/i18n.hpp"
#include "app/jobs/job_handle.hpp"
#include "app/jobs/job_runner.hpp"
#include "app/screens/screen.hpp"

namespace app::screens::home {

enum class QuickAction : std::uint8_t { TextTranslate, Viewer, Translate, Ocr, Convert, Merge, Compress, Ask, Write };
enum class RecentAction : std::uint8_t { Open, Translate, ShowInFolder, Forget };

bool enabled(RecentAction action, bool exists, std::optional<files::FileKind> kind);

struct FileMeta {
    std::uint64_t size = 0;
    std::int64_t modified = 0; // Unix seconds
};
// "1.5 KB · 3 min ago"; the size alone for a modification in the future.
std::string file_meta(const i18n::I18n& i18n, const FileMeta& meta, std::int64_t now);

// Metadata of the recent files, read off the UI thread. A missing or
// unreadable file has no entry once its read is done.
class RecentMeta {
public:
    // Starts a read when the list changed or the last read is `max_age` old.
    void refresh(const jobs::JobRunner& runner, const std::vector<std::filesystem::path>& paths,
                 std::chrono::steady_clock::time_point now,
                 std::chrono::steady_clock::duration max_age = std::chrono::seconds(5));
    // Read: the file's metadata or none for a missing one; not read yet: nothing known.
    struct Known {
        bool read = false;
        std::optional<FileMeta> meta;
    };
    Known of(const std::filesystem::path& path) const;
    bool reading() const { return m_job.has_value(); }

private:
    using Table = std::map<std::filesystem::path, std::optional<FileMeta>>;
    std::optional<jobs::JobHandle<Table>> m_job;
    Table m_table;
    std::vector<std::filesystem::path> m_asked;
    std::optional<std::chrono::steady_clock::time_point> m_read_at;
};

class HomeScreen final : public Screen {
public:
    void show(ui::Ui& ui, context::AppCtx& ctx) override;

private:
    void hero(ui::Ui& ui, context::AppCtx& ctx);
    void drop_zone(ui::Ui& ui, context::AppCtx& ctx);
    void text_translate(ui::Ui& ui, context::AppCtx& ctx, float min_height);
    void quick_actions(ui::Ui& ui, context::AppCtx& ctx);
    void recent(ui::Ui& ui, context::AppCtx& ctx);

    RecentMeta m_meta;
};

} // namespace app::screens::home
