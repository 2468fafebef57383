// The editor's start page: new documents from built-in templates, the
// open-file button and the recently opened office files. It only draws and
// reports what was clicked; the editor screen carries the action out.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "app/i18n/i18n.hpp"
#include "core/document/model.hpp"

namespace app::ui {
class Ui;
}

namespace app::editor::start {

namespace fs = std::filesystem;

enum class Family : std::uint8_t { Word = 0, Sheet = 1, Slides = 2 };
// Shared by every family; a family offers only some of them.
enum class Template : std::uint8_t { Blank = 0, Letter = 1, Report = 2, Budget = 3, Contacts = 4 };

struct NewDocument {
    Family family = Family::Word;
    Template kind = Template::Blank;
    friend bool operator==(const NewDocument&, const NewDocument&) = default;
};
struct OpenRecent {
    fs::path path;
    friend bool operator==(const OpenRecent&, const OpenRecent&) = default;
};
struct PickFile {
    friend bool operator==(const PickFile&, const PickFile&) = default;
};
using StartAction = std::variant<NewDocument, OpenRecent, PickFile>;

// One line of a word-processor template.
enum class Line : std::uint8_t { Title = 0, Heading = 1, Body = 2, Right = 3, Bullet = 4, Blank = 5 };

// The template's lines in the catalog's language; always one paragraph at least.
core::document::Document word_document(const i18n::I18n& i18n, Template kind);

// A package format by extension (current or legacy), else a word-processor
// or text file by its first bytes.
bool is_office_file(const fs::path& path);

// The recent office files, at most eight, looked up again only when the
// list changes or after two seconds: the page draws every frame, and a
// metadata lookup and a sniff per entry per frame is disk work for nothing.
class RecentOffice {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr std::size_t shown = 8;
    static constexpr Clock::duration keep = std::chrono::seconds(2);

    const std::vector<fs::path>& entries(const std::vector<fs::path>& recent, Clock::time_point now);

private:
    std::optional<Clock::time_point> m_checked;
    std::vector<fs::path> m_recent;
    std::vector<fs::path> m_entries;
};

std::optional<StartAction> start_page(ui::Ui& ui, const i18n::I18n& i18n, const std::vector<fs::path>& recent);
std::optional<StartAction> family_row(ui::Ui& ui, const i18n::I18n& i18n, Family family,
                                      std::span<const Template> templates);
// Draws nothing when `entries` is empty.
std::optional<StartAction> recent_rows(ui::Ui& ui, const i18n::I18n& i18n, const std::vector<fs::path>& entries);

} // namespace app::editor::start
