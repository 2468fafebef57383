#include "core/workbook/formula/formula.hpp"

namespace core::workbook::formula {
namespace {

// Enough for the shapes of a large sheet; past either bound, texts are parsed
// as they come. The text bound keeps the cached trees small beside the
// graph's own.
constexpr std::size_t max_entries = 4096;
constexpr std::size_t max_cached_text = 256 * 1024;

void cut_digits(std::string_view text, std::string& key) {
    key.clear();
    bool digits = false;
    for (char c : text) {
        const bool digit = c >= '0' && c <= '9';
        if (!digit)
            key += c;
        else if (!digits)
            key += '\x01';
        digits = digit;
    }
}

void move_references(Expr& expr, std::int64_t rows, std::int64_t columns) {
    walk(expr, [&](Expr& node) {
        if (node.type == Expr::Type::Reference)
            move(node.reference, rows, columns);
    });
}

} // namespace

std::optional<Expr> ParseCache::moved(const Entry& entry, std::string_view text, CellRef at) const {
    const std::int64_t rows = std::int64_t(at.row) - entry.at.row;
    const std::int64_t columns = std::int64_t(at.column) - entry.at.column;
    // The text must be the cached one with each address rendered moved:
    // everything between the addresses alike, byte for byte.
    std::string_view rest = text;
    std::size_t cursor = 0;
    const auto take = [&](std::string_view piece) {
        if (!rest.starts_with(piece))
            return false;
        rest.remove_prefix(piece.size());
        return true;
    };
    for (const auto& [address, reference] : entry.references) {
        Reference next = reference;
        if (!take(std::string_view(entry.text).substr(cursor, address.start - cursor)) || !move(next, rows, columns) ||
            !take(render_address(next.columns, next.rows, next.single).view()))
            return std::nullopt;
        cursor = address.end;
    }
    if (rest != std::string_view(entry.text).substr(cursor))
        return std::nullopt;
    Expr expr = entry.expr;
    move_references(expr, rows, columns);
    return expr;
}

std::optional<Expr> ParseCache::parse(std::string_view text, CellRef at) {
    if (text.size() > max_formula_length)
        return formula::parse(text);
    // A formula mostly has the shape of the one before it, as down a column.
    if (m_last)
        if (auto expr = moved(*m_last, text, at)) {
            ++m_hits;
            return expr;
        }
    cut_digits(text, m_key);
    const auto found = m_entries.find(m_key);
    if (found != m_entries.end() && &found->second != m_last)
        if (auto expr = moved(found->second, text, at)) {
            ++m_hits;
            m_last = &found->second;
            return expr;
        }
    auto tokens = tokenize(text);
    if (!tokens)
        return std::nullopt;
    std::vector<std::pair<ByteSpan, Reference>> references;
    for (const Token& token : *tokens)
        if (const auto* ref = token.kind.as<Kind::Reference>())
            references.emplace_back(ref->address, ref->reference);
    auto expr = parse_tokens(std::move(*tokens));
    if (!expr)
        return std::nullopt;
    if (found != m_entries.end()) {
        if (m_last == &found->second)
            m_last = nullptr;
        m_text_size -= found->second.text.size();
        m_entries.erase(found);
    }
    if (m_entries.size() < max_entries && m_text_size + text.size() <= max_cached_text) {
        m_text_size += text.size();
        m_last = &m_entries.emplace(m_key, Entry{std::string(text), at, std::move(references), *expr}).first->second;
    }
    return expr;
}

} // namespace core::workbook::formula
