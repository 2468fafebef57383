#include "core/xlsx/xlsx.hpp"

#include <algorithm>
#include <thread>

#include <fmt/format.h>

#include "core/runtime/spread.hpp"
#include "core/xlsx/sheet_reader.hpp"

namespace core::workbook::scan {

namespace {

// Below this much of a part per piece, a thread's start costs more than its share saves.
constexpr std::size_t piece_bytes = std::size_t{256} << 10;
constexpr std::size_t most_pieces = 8;

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// The first row start tag at or after `from` and before `to`, as bytes show it.
std::size_t row_tag_at(std::string_view xml, std::string_view opener, std::size_t from, std::size_t to) {
    for (std::size_t at = xml.find(opener, from); at != std::string_view::npos && at < to; at = xml.find(opener, at + 1)) {
        const std::size_t next = at + opener.size();
        if (next < to && (is_space(xml[next]) || xml[next] == '>' || xml[next] == '/'))
            return at;
    }
    return std::string_view::npos;
}

// Where the pieces of sheetData's content [begin, end) start, each at a row
// start tag but the first, and `end` last.
std::vector<std::size_t> cuts(std::string_view xml, std::string_view opener, std::size_t begin, std::size_t end,
                              std::size_t pieces) {
    std::vector<std::size_t> at{begin};
    for (std::size_t i = 1; i < pieces; ++i) {
        const std::size_t aim = std::max(begin + (end - begin) / pieces * i, at.back() + 1);
        const std::size_t row = row_tag_at(xml, opener, aim, end);
        if (row == std::string_view::npos)
            break;
        at.push_back(row);
    }
    at.push_back(end);
    return at;
}

// A piece's records hold nothing but its rows: all else belongs to the part.
bool only_rows(const SheetXml& xml) {
    return !xml.dimension && xml.prefix.empty() && xml.rows.empty() && xml.columns.empty() && !xml.cols &&
           !xml.default_col_width && !xml.base_col_width && !xml.default_row_height && !xml.sheet_data &&
           xml.merges.empty() && !xml.sheet_view;
}

struct PieceRead {
    bool plain = false;
    bool beyond_edge = false;
    bool alone = false;
};

} // namespace

std::size_t piece_count(std::uint64_t part_size) {
    const std::size_t cores = std::max(1u, std::thread::hardware_concurrency());
    return std::size_t(std::clamp<std::uint64_t>(part_size / piece_bytes, 1, std::min(cores, most_pieces)));
}

std::optional<SheetXml> sheet_in_pieces(std::string_view xml, std::size_t pieces,
                                        const std::function<void(std::size_t, ScannedRow&)>& on_row) {
    if (pieces < 2)
        return std::nullopt;
    // The part around sheetData's content, read here; rows in it mean the
    // part is not read in pieces.
    const std::function<void(ScannedRow&)> around = [](ScannedRow&) {};
    SheetHandler part(xml, around);
    plain::PlainXml reader(xml);
    bool data_open = false;
    std::string_view data_name;
    const auto head = [&](const ScanEvent& e) {
        part(e);
        data_open = !e.end && !e.empty && e.depth == 1 && e.local == "sheetData";
        if (data_open)
            data_name = tag_qname(e.tag);
    };
    if (!reader.read_until(head, [&] { return data_open; }) || !part.out.sheet_data)
        return std::nullopt;
    const std::size_t begin = part.out.sheet_data->open_end;
    const std::size_t end = xml.rfind(fmt::format("</{}", data_name));
    if (end == std::string_view::npos || end < begin)
        return std::nullopt;
    const std::string opener = fmt::format("<{}row", data_name.substr(0, data_name.size() - local_name(data_name).size()));
    const std::vector<std::size_t> at = cuts(xml, opener, begin, end, pieces);

    const std::size_t count = at.size() - 1;
    std::vector<std::function<void(ScannedRow&)>> sinks;
    sinks.reserve(count);
    for (std::size_t i = 0; i < count; ++i)
        sinks.emplace_back([&on_row, i](ScannedRow& row) { on_row(i, row); });
    std::vector<PieceRead> reads(count);
    runtime::spread(count, [&](std::size_t i) {
        try {
            // Each piece's reader and handler on its own thread's stack: side by
            // side in one array, their writes would contend for cache lines.
            plain::PlainXml piece = reader;
            SheetHandler handler(xml, sinks[i]);
            reads[i].plain = piece.read_inside(at[i], at[i + 1], handler);
            reads[i].beyond_edge = handler.out.beyond_edge;
            // A row without its own number takes it from the row before.
            reads[i].alone = only_rows(handler.out) && (i == 0 || handler.first_row_numbered() != false);
        } catch (...) {
            reads[i].plain = false;
        }
    });
    if (!reader.read_from(end, part) || part.rows_given() != 0)
        return std::nullopt;
    for (const PieceRead& read : reads) {
        if (!read.plain || !read.alone)
            return std::nullopt;
        part.out.beyond_edge = part.out.beyond_edge || read.beyond_edge;
    }
    return std::move(part.out);
}

} // namespace core::workbook::scan
