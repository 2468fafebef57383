#include "core/updates/updates.hpp"

#include <algorithm>
#include <limits>
#include <utility>

#include <toml++/toml.h>

#include "core/config/settings_file.hpp"
#include "core/config/toml_writer.hpp"

namespace core::updates {
namespace {

using downloads::UpdateStatus;

bool differs(const tessdata::UpdateCheck& check) { return check.status == UpdateStatus::Available; }

CoreError unreadable(std::string_view key) {
    return CoreError::config(std::string("updates.toml: unexpected value for `") + std::string(key) + "`");
}

} // namespace

bool UpdateReport::has_updates() const { return app.has_value() || std::ranges::any_of(models, differs); }

std::vector<tessdata::UpdateCheck> UpdateReport::available() const {
    std::vector<tessdata::UpdateCheck> found;
    std::ranges::copy_if(models, std::back_inserter(found), differs);
    return found;
}

UpdateReport UpdateReport::outstanding() const {
    return UpdateReport{app, available(), min_supported_version, notes, reachable};
}

std::optional<std::string> dismissal_marker(const tessdata::UpdateCheck& check) {
    if (check.remote.sha256)
        return check.remote.sha256;
    return check.remote.etag;
}

Result<UpdateLedger> UpdateLedger::parse(std::string_view text) {
    toml::table table;
    try {
        table = toml::parse(text);
    } catch (const toml::parse_error& error) {
        return fail(CoreError::config(std::string(error.description())));
    }
    UpdateLedger ledger;
    if (const toml::node* node = table.get("last_check")) {
        const std::optional<std::int64_t> last = node->value_exact<std::int64_t>();
        if (!last || *last < 0)
            return fail(unreadable("last_check"));
        ledger.last_check = static_cast<std::uint64_t>(*last);
    }
    if (const toml::node* node = table.get("dismissed_app")) {
        std::optional<std::string> app = node->value_exact<std::string>();
        if (!app)
            return fail(unreadable("dismissed_app"));
        ledger.dismissed_app = std::move(*app);
    }
    if (const toml::node* node = table.get("dismissed_models")) {
        const toml::table* models = node->as_table();
        if (!models)
            return fail(unreadable("dismissed_models"));
        for (const auto& [key, value] : *models) {
            std::optional<std::string> marker = value.value_exact<std::string>();
            if (!marker)
                return fail(unreadable("dismissed_models"));
            ledger.dismissed_models.emplace(std::string(key.str()), std::move(*marker));
        }
    }
    return ledger;
}

UpdateLedger UpdateLedger::load(const std::filesystem::path& file) {
    Result<std::optional<std::string>> text = config::read_settings_file(file);
    if (!text || !*text)
        return {};
    return parse(**text).value_or(UpdateLedger{});
}

std::string UpdateLedger::to_text() const {
    std::string text;
    if (last_check)
        text += "last_check = " + config::toml_integer(*last_check) + "\n";
    if (dismissed_app)
        text += "dismissed_app = " + config::toml_string(*dismissed_app) + "\n";
    if (!dismissed_models.empty()) {
        text += text.empty() ? "[dismissed_models]\n" : "\n[dismissed_models]\n";
        for (const auto& [key, marker] : dismissed_models)
            text += config::toml_string(key) + " = " + config::toml_string(marker) + "\n";
    }
    return text;
}

// The one save routine of the state files; the old content survives any
// interruption, which a write over the file in place would not promise.
Result<void> UpdateLedger::save(const std::filesystem::path& file) const { return config::replace_file(file, to_text()); }

void UpdateLedger::dismiss(const UpdateReport& report) {
    if (report.app)
        dismissed_app = report.app->version;
    for (const tessdata::UpdateCheck& check : report.models)
        if (differs(check))
            if (std::optional<std::string> marker = dismissal_marker(check))
                dismissed_models.insert_or_assign(check.key(), std::move(*marker));
}

UpdateReport UpdateLedger::pending(const UpdateReport& report) const {
    UpdateReport left = report.outstanding();
    if (left.app && dismissed_app == left.app->version)
        left.app.reset();
    std::erase_if(left.models, [&](const tessdata::UpdateCheck& check) {
        const std::optional<std::string> marker = dismissal_marker(check);
        if (!marker)
            return false;
        auto it = dismissed_models.find(check.key());
        return it != dismissed_models.end() && it->second == *marker;
    });
    return left;
}

} // namespace core::updates
