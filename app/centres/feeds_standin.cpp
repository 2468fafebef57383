// Until the feeds are built: nothing is fetched or checked. The update ledger
// is read and written for real.
#include "app/centres/feeds.hpp"

#include <algorithm>
#include <utility>

#include <toml++/toml.h>

#include "core/config/settings_file.hpp"
#include "core/config/toml_writer.hpp"
#include "core/downloads/model_files.hpp"
#include "core/http/url.hpp"
#include "core/text/ascii.hpp"

namespace app::notifications {

// Only moves the schedule forward: no job is started, and the account and request go unused.
void NotificationCenter::fetch(const jobs::JobRunner&, const core::config::AccountSettings&,
                               const core::config::NotificationSettings& settings, FetchRequest) {
    next_fetch = std::chrono::steady_clock::now() + std::chrono::seconds(settings.poll_secs);
}

std::vector<core::notifications::RovidizNotification> NotificationCenter::poll(core::notifications::NotificationLedger& record) {
    // The exchange leaves scripted empty, so a batch is merged by one poll and not again by the
    // next.
    std::vector<core::notifications::RovidizNotification> fresh =
        core::notifications::merge(record, list, std::exchange(scripted, {}));
    for (const auto& notification : fresh)
        if (notification.critical())
            critical.push_back(notification);
    return fresh;
}

} // namespace app::notifications

namespace core::updates {

Result<UpdateLedger> UpdateLedger::parse(std::string_view text) {
    toml::table table;
    try {
        // The parser reports bad syntax by throwing; the handler turns that into a config error so
        // callers deal with a Result only.
        table = toml::parse(text);
    } catch (const toml::parse_error& error) {
        return fail(CoreError::config(std::string(error.description())));
    }
    UpdateLedger ledger;
    // value_exact does no conversion, so a missing key or another type, such as last_check = "5",
    // leaves the field unset without failing the parse.
    if (auto last = table["last_check"].value_exact<std::int64_t>())
        ledger.last_check = *last;
    if (auto app = table["dismissed_app"].value_exact<std::string>())
        ledger.dismissed_app = std::move(*app);
    // A missing key or a value that is no array gives null and leaves the list empty; elements
    // that are not strings are skipped one by one.
    if (const toml::array* models = table["dismissed_models"].as_array())
        for (const toml::node& model : *models)
            if (auto key = model.value_exact<std::string>())
                ledger.dismissed_models.push_back(std::move(*key));
    return ledger;
}

UpdateLedger UpdateLedger::load(const std::filesystem::path& file) {
    Result<std::optional<std::string>> text = config::read_settings_file(file);
    // Both a read error and an absent text give an empty ledger, as does malformed TOML below, so
    // loading has no failure for the caller to handle.
    if (!text || !*text)
        return {};
    return parse(**text).value_or(UpdateLedger{});
}

std::string UpdateLedger::to_text() const {
    std::string text;
    // Unset values are left out entirely, because parse() reads an absent key as unset. The model
    // list is written even when empty.
    if (last_check)
        text += "last_check = " + config::toml_integer(*last_check) + "\n";
    if (dismissed_app)
        text += "dismissed_app = " + config::toml_string(*dismissed_app) + "\n";
    std::vector<std::string> keys;
    for (const std::string& key : dismissed_models)
        keys.push_back(config::toml_string(key));
    return text + "dismissed_models = " + config::toml_array(keys) + "\n";
}

Result<void> UpdateLedger::save(const std::filesystem::path& file) const { return config::replace_file(file, to_text()); }

void UpdateLedger::dismiss(const UpdateReport& report) {
    // The program keeps just the last dismissed version, while model keys accumulate. A report
    // without a program leaves the earlier dismissal in place.
    if (report.program)
        dismissed_app = report.program->version;
    for (const tessdata::UpdateCheck& check : report.models)
        if (std::ranges::find(dismissed_models, check.key()) == dismissed_models.end())
            dismissed_models.push_back(check.key());
}

} // namespace core::updates

namespace app::updates {

// Records the check as started, so a second one waits for scripted results.
void UpdateCenter::start_check(const kit::Kit&, const jobs::JobRunner&, bool explicit_check, std::int64_t now) {
    // A call during a running check changes nothing, so the first check's time and explicit flag
    // stand.
    if (m_checking)
        return;
    ledger.last_check = now;
    last_check = now;
    m_checking = true;
    m_explicit = explicit_check;
}

std::optional<UpdateEvent> UpdateCenter::poll() {
    // The check counts as running until a result is there; the exchange below then hands it out
    // once.
    if (!scripted)
        return std::nullopt;
    m_checking = false;
    return std::exchange(scripted, std::nullopt);
}

void UpdateCenter::mark_current(std::string_view) {}

} // namespace app::updates
