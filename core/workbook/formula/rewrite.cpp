#include <algorithm>
#include <charconv>
#include <limits>

#include "core/workbook/formula/formula.hpp"
#include "core/workbook/names.hpp"

namespace core::workbook::formula {
namespace {

using Replacements = std::vector<std::pair<ByteSpan, std::string>>;

void put_column(Address& out, std::uint32_t column, bool absolute) {
    if (absolute)
        out.text[out.size++] = '$';
    char letters[8];
    std::size_t count = 0;
    for (std::uint64_t n = std::uint64_t(column) + 1; n > 0; n /= 26) {
        n -= 1;
        letters[count++] = char('A' + n % 26);
    }
    while (count > 0)
        out.text[out.size++] = letters[--count];
}

void put_row(Address& out, std::uint32_t row, bool absolute) {
    if (absolute)
        out.text[out.size++] = '$';
    char* end = out.text.data() + out.text.size();
    out.size = std::size_t(std::to_chars(out.text.data() + out.size, end, std::uint64_t(row) + 1).ptr - out.text.data());
}

void put_endpoint(Address& out, const std::optional<Span>& columns, const std::optional<Span>& rows, bool end) {
    if (columns)
        put_column(out, end ? columns->end : columns->start, end ? columns->end_absolute : columns->start_absolute);
    if (rows)
        put_row(out, end ? rows->end : rows->start, end ? rows->end_absolute : rows->start_absolute);
}

struct Band {
    std::uint64_t at;
    std::uint64_t count;
    std::uint64_t after; // at + count, capped
    std::uint64_t limit;
    bool remove;
};

// The span's endpoints in ascending order, mapped through the shift; none
// when the reference is deleted.
std::optional<Span> restructured(const Span& span, bool single, const Band& band) {
    Span out = span;
    if (out.start > out.end) {
        std::swap(out.start, out.end);
        std::swap(out.start_absolute, out.end_absolute);
    }
    std::uint64_t lo = out.start;
    std::uint64_t hi = out.end;
    if (band.remove) {
        if (single) {
            if (lo >= band.at && lo < band.after)
                return std::nullopt;
            if (lo >= band.after)
                lo -= band.count;
            hi = lo;
        } else {
            if (band.at <= lo && hi < band.after)
                return std::nullopt;
            lo = lo < band.at ? lo : lo < band.after ? band.at : lo - band.count;
            hi = hi < band.at ? hi : hi < band.after ? band.at - 1 : hi - band.count;
        }
    } else {
        if (lo >= band.at) {
            lo += band.count;
            if (lo >= band.limit)
                return std::nullopt;
        }
        if (single)
            hi = lo;
        else if (hi >= band.at)
            hi = std::min(hi + band.count, band.limit - 1);
    }
    out.start = static_cast<std::uint32_t>(lo);
    out.end = static_cast<std::uint32_t>(hi);
    return out;
}

bool is_prefixed_with(std::string_view written, std::string_view prefix) {
    if (written.size() < prefix.size())
        return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        char c = written[i];
        if (c >= 'A' && c <= 'Z')
            c = char(c + 32);
        if (c != prefix[i])
            return false;
    }
    return true;
}

std::string remove_all(std::string text, std::string_view needle) {
    for (auto at = text.find(needle); at != std::string::npos; at = text.find(needle, at))
        text.erase(at, needle.size());
    return text;
}

} // namespace

std::string apply(std::string_view text, Replacements replacements) {
    std::stable_sort(replacements.begin(), replacements.end(),
                     [](const auto& a, const auto& b) { return a.first.start < b.first.start; });
    std::string out;
    std::size_t cursor = 0;
    for (const auto& [span, replacement] : replacements) {
        if (span.start < cursor)
            continue;
        out.append(text.substr(cursor, span.start - cursor));
        out += replacement;
        cursor = span.end;
    }
    if (cursor < text.size())
        out.append(text.substr(cursor));
    return out;
}

Address render_address(const std::optional<Span>& columns, const std::optional<Span>& rows, bool single) {
    Address out;
    if (!columns && !rows) {
        for (char c : std::string_view("#REF!"))
            out.text[out.size++] = c;
        return out;
    }
    put_endpoint(out, columns, rows, false);
    if (!columns || !rows || !single) {
        out.text[out.size++] = ':';
        put_endpoint(out, columns, rows, true);
    }
    return out;
}

std::string render(const std::optional<Span>& columns, const std::optional<Span>& rows, bool single) {
    return std::string(render_address(columns, rows, single).view());
}

namespace {

// Moves each relative endpoint of a span; false when one leaves the sheet.
bool moved(Span& span, std::int64_t delta, std::int64_t last) {
    const auto move = [&](std::uint32_t& index, bool absolute) {
        if (absolute)
            return true;
        const std::int64_t value = std::int64_t(index) + delta;
        if (value < 0 || value > last)
            return false;
        index = static_cast<std::uint32_t>(value);
        return true;
    };
    return move(span.start, span.start_absolute) && move(span.end, span.end_absolute);
}

} // namespace

bool move(Reference& reference, std::int64_t rows, std::int64_t columns) {
    return (!reference.columns || moved(*reference.columns, columns, last_column)) &&
           (!reference.rows || moved(*reference.rows, rows, last_row));
}

std::optional<std::string> shift(std::string_view text, std::int64_t rows, std::int64_t columns) {
    auto tokens = tokenize(text);
    if (!tokens)
        return std::nullopt;
    Replacements replacements;
    for (const Token& token : *tokens) {
        const auto* ref = token.kind.as<Kind::Reference>();
        if (!ref)
            continue;
        Reference moved_ref = ref->reference;
        if (move(moved_ref, rows, columns))
            replacements.push_back({ref->address, render(moved_ref.columns, moved_ref.rows, moved_ref.single)});
        else
            replacements.push_back({{token.start, token.end}, "#REF!"});
    }
    return apply(text, std::move(replacements));
}

std::optional<std::string> restructure(std::string_view text, bool own, std::string_view sheet,
                                       const structure::Shift& shift) {
    auto tokens = tokenize(text);
    if (!tokens)
        return std::nullopt;
    const std::uint64_t limit = shift.columns ? std::uint64_t(last_column) + 1 : std::uint64_t(last_row) + 1;
    const std::uint64_t after = std::min<std::uint64_t>(std::uint64_t(shift.at) + shift.count,
                                                        std::numeric_limits<std::uint32_t>::max());
    const Band band{shift.at, shift.count, after, limit, shift.remove};
    Replacements replacements;
    for (const Token& token : *tokens) {
        const auto* ref = token.kind.as<Kind::Reference>();
        if (!ref)
            continue;
        const Reference& reference = ref->reference;
        const bool affected = reference.sheet ? names::same_sheet(*reference.sheet, sheet) : own;
        const std::optional<Span>& axis = shift.columns ? reference.columns : reference.rows;
        if (!affected || !axis)
            continue;
        auto span = restructured(*axis, reference.single, band);
        if (!span) {
            replacements.push_back({{token.start, token.end}, "#REF!"});
            continue;
        }
        Reference next = reference;
        (shift.columns ? next.columns : next.rows) = span;
        std::string rendered = render(next.columns, next.rows, next.single);
        if (rendered != text.substr(ref->address.start, ref->address.end - ref->address.start))
            replacements.push_back({ref->address, std::move(rendered)});
    }
    return apply(text, std::move(replacements));
}

std::optional<bool> targets(std::string_view text, bool count_unqualified, std::string_view sheet) {
    auto tokens = tokenize(text);
    if (!tokens)
        return std::nullopt;
    for (const Token& token : *tokens) {
        const auto* ref = token.kind.as<Kind::Reference>();
        if (!ref)
            continue;
        if (ref->reference.sheet ? names::same_sheet(*ref->reference.sheet, sheet) : count_unqualified)
            return true;
    }
    return false;
}

std::string display_text(std::string_view text) {
    // Every prefix starts with an underscore; most formulas have none.
    if (text.find('_') == std::string_view::npos)
        return std::string(text);
    auto tokens = tokenize(text);
    if (!tokens)
        return remove_all(remove_all(std::string(text), "_xlfn."), "_xlws.");
    Replacements replacements;
    for (const Token& token : *tokens) {
        const auto* function = token.kind.as<Kind::Function>();
        if (!function || token.end - token.start == function->name.size())
            continue;
        // Only a prefix storage_text can put back is removed; the others stay
        // visible so that saving keeps the function readable.
        const auto prefix = storage_prefix(function->name);
        if (prefix && is_prefixed_with(text.substr(token.start), *prefix))
            replacements.push_back({{token.start, token.end}, function->name});
    }
    return apply(text, std::move(replacements));
}

std::string storage_text(std::string_view text) {
    auto tokens = tokenize(text);
    if (!tokens)
        return std::string(text);
    Replacements replacements;
    for (const Token& token : *tokens) {
        const auto* function = token.kind.as<Kind::Function>();
        if (!function || token.end - token.start != function->name.size())
            continue;
        if (auto prefix = storage_prefix(function->name))
            replacements.push_back({{token.start, token.end}, std::string(*prefix) + function->name});
    }
    return apply(text, std::move(replacements));
}

} // namespace core::workbook::formula
