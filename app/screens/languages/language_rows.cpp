/*
 * Builds the rows of the languages list from the state of the offline models, without drawing
 * anything. `pack_entries` collects the packs, `RowRules::row` combines each with the running
 * download, and `rows` sorts the outcome. `search` and `installed_size` then work on finished
 * rows. The functions keep no state between calls, so the rows can be rebuilt each frame.
 */
#include "app/screens/languages/language_rows.hpp"

#include <algorithm>
#include <tuple>

#include "app/offline_models/labels.hpp"
#include "app/widgets/language_combo.hpp"
#include "core/text/ascii.hpp"
#include "core/translate/language_catalog.hpp"

namespace app::language_rows {

namespace {

std::string lower_base(std::string_view code) { return core::text::ascii_lower(core::translate::base_language(code)); }

} // namespace

// A running download outranks the installed flag, so an installed pack that is being fetched again
// shows as installing.
LanguageRow RowRules::row(const PackEntry& entry) const {
    LanguageRow row{entry.code, entry.label, entry.size, RowState::Available, std::nullopt};
    if (download && download->code == entry.code) {
        row.state = RowState::Installing;
        row.fraction = download->fraction;
    } else if (entry.installed) {
        row.state = RowState::Installed;
    }
    return row;
}

std::vector<PackEntry> pack_entries(const offline_models::OfflineModels& models, const i18n::I18n& i18n) {
    std::vector<PackEntry> entries;
    const auto add = [&](const std::string& code, std::uint64_t size, bool installed) {
        entries.push_back({code, offline_models::language_label(i18n, code), size, installed});
    };
    if (models.status) {
        for (const auto& pack : models.status->installed)
            add(pack.code, pack.size, true);
        for (const auto& pack : models.status->missing)
            add(pack.code, pack.size, false);
    } else if (models.remote) {
        // The manifest also lists the core file, which is no language and has a row of its own on
        // the screen. Files without a code are skipped too.
        for (const auto& file : models.remote->manifest.files)
            if (const auto code = file.code(); code && !file.is_core())
                add(*code, file.size, false);
    }
    return entries;
}

std::optional<Download> download_in_progress(const offline_models::OfflineModels& models) {
    const std::string* code = models.installing_language();
    if (!code)
        return std::nullopt;
    Download download{*code, std::nullopt};
    // A total of 0 would divide by zero. The fraction then stays empty, meaning that the progress
    // is not known.
    if (const auto& progress = models.install_job->handle.progress(); progress && progress->total != 0)
        download.fraction = static_cast<float>(progress->done) / static_cast<float>(progress->total);
    return download;
}

std::optional<std::size_t> usage_rank(const std::vector<std::string>& recent, std::string_view code) {
    const std::string base = lower_base(code);
    for (std::size_t i = 0; i < recent.size(); ++i)
        if (lower_base(recent[i]) == base)
            return i;
    return std::nullopt;
}

std::vector<LanguageRow> rows(const std::vector<PackEntry>& entries, const RowRules& rules) {
    struct Keyed {
        std::tuple<bool, std::size_t, std::string> key;
        LanguageRow row;
    };
    std::vector<Keyed> keyed;
    for (const PackEntry& entry : entries) {
        LanguageRow row = rules.row(entry);
        // No rank sorts after every rank.
        const std::size_t rank = usage_rank(rules.recent, row.code).value_or(SIZE_MAX);
        std::string lowered = widgets::language_combo::lower(row.label);
        // False sorts before true, so installed packs lead, and a pack being installed is ranked
        // among the available ones.
        keyed.push_back({{row.state != RowState::Installed, rank, std::move(lowered)}, std::move(row)});
    }
    // Being stable, the sort leaves rows with equal keys in the order of the entries.
    std::ranges::stable_sort(keyed, {}, &Keyed::key);
    std::vector<LanguageRow> out;
    for (Keyed& k : keyed)
        out.push_back(std::move(k.row));
    return out;
}

// A pack still being installed is not counted.
std::uint64_t installed_size(const std::vector<LanguageRow>& rows) {
    std::uint64_t total = 0;
    for (const LanguageRow& row : rows)
        if (row.state == RowState::Installed)
            total += row.size;
    return total;
}

std::vector<LanguageRow> search(const std::vector<LanguageRow>& rows, std::string_view text) {
    std::vector<LanguageRow> shown;
    for (const LanguageRow& row : rows)
        if (widgets::language_combo::matches({row.code, row.label}, text))
            shown.push_back(row);
    return shown;
}

} // namespace app::language_rows
