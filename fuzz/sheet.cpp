// A worksheet part: read in pieces it gives the rows and records of the part
// read whole, whatever the number of pieces, or is left to the whole read.
#include <string>

#include "core/xlsx/xlsx.hpp"
#include "fuzz/fuzz_input.hpp"

namespace {

namespace scan = core::workbook::scan;

// The sign keeps a missing value apart from an empty one: no value gives "-", an empty string
// gives "+".
std::string optional_text(const std::optional<std::string>& text) { return text ? "+" + *text : "-"; }

// The scan's records, for comparing two scans.
std::string records(const scan::SheetXml& xml) {
    // Merges and columns enter the comparison by count alone, so a difference inside one of them
    // does not show here.
    std::string out = xml.prefix + (xml.beyond_edge ? " edge" : "") + " " + std::to_string(xml.merges.size()) + " " +
                      std::to_string(xml.columns.size());
    if (xml.sheet_data)
        out += " data " + std::to_string(xml.sheet_data->start) + "/" + std::to_string(xml.sheet_data->open_end) + "/" +
               std::to_string(xml.sheet_data->end);
    for (const auto& row : xml.rows) {
        // A row height counts only as present or absent; its value is not compared.
        out += "\nrow " + std::to_string(row.index) + " " + std::to_string(row.start) + " " + std::to_string(row.open_end) +
               " " + std::to_string(row.end) + (row.empty ? " empty" : "") + (row.height ? " h" : "");
        for (const auto& c : row.cells) {
            // A cell A1 of type "s" with value "0", no inline text, no style and span 10 to 40
            // becomes "A1+s+0-- 10-40". Offsets are part of the record, so a piece must report
            // them relative to the whole part, not to its own start.
            out += "\n " + c.at.a1() + optional_text(c.cell_type) + optional_text(c.value) + optional_text(c.inline_text) +
                   (c.style ? std::to_string(*c.style) : "-") + " " + std::to_string(c.span.start) + "-" +
                   std::to_string(c.span.end);
            if (c.formula)
                out += " f" + c.formula->text + optional_text(c.formula->formula_type) + optional_text(c.formula->ref_range) +
                       (c.formula->shared_index ? std::to_string(*c.formula->shared_index) : "-") + " " +
                       std::to_string(c.formula->span.start) + "-" + std::to_string(c.formula->span.end);
        }
    }
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view xml = fuzz::text(data, size);
    auto whole = scan::sheet(xml);
    for (std::size_t pieces : {2, 5}) {
        // One list per piece, so rows can be joined in part order whichever piece delivers first;
        // within a piece they must arrive in order.
        std::vector<std::vector<scan::ScannedRow>> rows(pieces);
        auto read = scan::sheet_in_pieces(xml, pieces, [&](std::size_t i, scan::ScannedRow& row) {
            // Checked before the index is used, since a larger number would write past the lists.
            fuzz::require(i < pieces, "rows come from the pieces asked for");
            rows[i].push_back(std::move(row));
        });
        // Declining to read in pieces is allowed even when the whole read succeeds. The reverse,
        // pieces reading where the whole fails, is a finding.
        if (!read)
            continue;
        fuzz::require(whole.has_value(), "a part read in pieces reads whole", fuzz::error_text(whole));
        // The callback took the rows out of the scan, so they go back in piece by piece before
        // records() can compare both results.
        for (auto& piece : rows)
            for (auto& row : piece)
                read->rows.push_back(std::move(row));
        fuzz::require(records(*read) == records(*whole), "pieces give the records of the whole part");
    }
    return 0;
}
