/*
 * Reads a stylesheet in one pass, gathering number-format codes and the format id of each cell
 * format, and joins the two only after the walk, so their order in the part does not matter.
 * Saving hands back the stored bytes, and fails once anything was added to the loaded styles.
 */
#include "core/workbook/style.hpp"

#include <map>

#include "core/workbook/numfmt.hpp"
#include "core/xlsx/xlsx.hpp"

// The styles part as far as loading and saving by patching need it: the
// number-format code of each cell format, and the part kept as read.
namespace core::workbook::style {

Result<Styles> Styles::parse(std::string bytes, std::vector<Rgb> theme) {
    Styles styles;
    std::map<std::uint32_t, std::string> codes;
    std::vector<std::optional<std::uint32_t>> format_ids;
    std::size_t depth_of_cell_xfs = 0;
    bool in_cell_xfs = false;
    bool root = false;
    TRY(scan::walk(bytes, [&](const scan::Event& e) {
        std::string_view name = e.end ? e.tag : scan::local_name(scan::tag_qname(e.tag));
        if (e.end) {
            if (name == "cellXfs" && e.depth == depth_of_cell_xfs)
                in_cell_xfs = false;
            return;
        }
        if (e.depth == 0) {
            styles.prefix = scan::prefix_of(e.tag);
            root = true;
        } else if (name == "numFmt") {
            auto id = scan::number(scan::attr(e.tag, "numFmtId"));
            auto code = scan::attr(e.tag, "formatCode");
            // With duplicate ids the first code stays.
            if (id && code)
                codes.try_emplace(*id, *code);
        } else if (name == "cellXfs" && !e.empty) {
            in_cell_xfs = true;
            // The depth tells direct children from deeper elements: with cellXfs at depth 1, only
            // an xf at depth 2 counts.
            depth_of_cell_xfs = e.depth;
        } else if (name == "xf" && in_cell_xfs && e.depth == depth_of_cell_xfs + 1) {
            // An xf without a readable id still takes a slot, because a format is found by its
            // position.
            format_ids.push_back(scan::number(scan::attr(e.tag, "numFmtId")));
        }
    }));
    if (!root)
        return std::unexpected(CoreError::convert("styles part is empty"));
    for (const auto& [id, code] : codes)
        styles.numfmts.emplace_back(id, code);
    // A code from the part wins over the built-in one of the same id. A missing id, id 0 and an
    // unknown id all give none.
    auto code_of = [&](std::optional<std::uint32_t> id) -> std::optional<std::string> {
        if (!id || *id == 0)
            return std::nullopt;
        if (auto found = codes.find(*id); found != codes.end())
            return found->second;
        if (auto builtin = numfmt::builtin(*id))
            return std::string(*builtin);
        return std::nullopt;
    };
    for (const auto& id : format_ids) {
        CellFormat format;
        format.number_format = code_of(id);
        styles.formats.push_back(std::move(format));
    }
    styles.theme = std::move(theme);
    // Moved last, since the walk above reads these bytes.
    styles.source = std::move(bytes);
    return styles;
}

bool Styles::is_changed() const {
    if (!added_numfmts.empty())
        return true;
    return std::any_of(collections.begin(), collections.end(), [](const auto& c) { return !c.second.added.empty(); });
}

Result<std::string> Styles::to_bytes() const {
    // An error here keeps added formats from being dropped silently.
    if (is_changed())
        return std::unexpected(CoreError::convert("cell formats added since load cannot be written"));
    return source;
}

} // namespace core::workbook::style
