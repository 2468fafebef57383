/*
 * Answers which recognition models are installed, which catalogue entries fit a search text, and
 * which downloads a batch should queue. plan_batch() combines the other two checks with the state
 * of the download queue.
 */
#include "app/model_state/model_state.hpp"

#include "core/text/ascii.hpp"
#include "core/text/utf8.hpp"

namespace app::model_state {

std::optional<core::tessdata::InstalledModel> model_status(std::span<const core::tessdata::InstalledModel> installed,
                                                           std::string_view code, std::string_view variant) {
    // The variant loop is the outer one, so preference beats list order: asked for "fast", an
    // installed "fast" wins over a "pack" listed before it. A "pack" or "custom" model stands in
    // when the wanted variant is absent.
    for (std::string_view wanted : {variant, std::string_view("pack"), std::string_view("custom")})
        for (const auto& model : installed)
            if (model.code == code && model.variant == wanted)
                return model;
    return std::nullopt;
}

bool catalog_matches(const core::tessdata::CatalogEntry& entry, std::string_view text) {
    const auto needle = core::text::ascii_lower(core::text::utf8::trim_white_space(text));
    if (needle.empty())
        return true;
    for (const auto* field : {&entry.name, &entry.code, &entry.script})
        if (core::text::ascii_lower(*field).contains(needle))
            return true;
    return false;
}

std::vector<downloads::ModelRequest> plan_batch(std::span<const core::tessdata::CatalogEntry> catalog,
                                                std::span<const core::tessdata::InstalledModel> installed,
                                                std::string_view text, std::string_view variant,
                                                const downloads::ModelDownloads& queue) {
    std::vector<downloads::ModelRequest> plan;
    // An entry is planned only if it matches the text, has a URL for this variant and has no
    // usable model, where a "pack" or "custom" one counts too.
    for (const auto& entry : catalog) {
        if (!catalog_matches(entry, text) || !core::tessdata::variant_url(entry, variant) ||
            model_status(installed, entry.code, variant))
            continue;
        auto request = downloads::ModelRequest::create(entry, variant, false);
        // Requests already pending are left out, so repeating a batch does not plan them again.
        if (!queue.is_pending(request.key()))
            plan.push_back(std::move(request));
    }
    return plan;
}

} // namespace app::model_state
