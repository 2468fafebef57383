// Test-only: a document's blocks as short lines ("h2:text", "p ul1:a|b",
// "table [a,b] [c]", "break", "rule"), each paragraph through `paragraph`.
#pragma once

#include <functional>
#include <string>

#include "core/document/model.hpp"

namespace core::document::testing_outline {

// "p", "h2", "title", "quote" or "code", then " ul0" / " ol1" for a list item, then ":".
inline std::string role_prefix(const Paragraph& p) {
    std::string out;
    switch (p.format.role.kind) {
    case Role::Kind::Normal: out += "p"; break;
    case Role::Kind::Title: out += "title"; break;
    case Role::Kind::Heading: out += "h" + std::to_string(p.format.role.level); break;
    case Role::Kind::Quote: out += "quote"; break;
    case Role::Kind::Code: out += "code"; break;
    }
    if (p.format.list)
        out += (p.format.list->kind == ListKind::Bullet ? " ul" : " ol") + std::to_string(p.format.list->level);
    return out + ":";
}

inline std::string outline(const Document& d, const std::function<std::string(const Paragraph&)>& paragraph) {
    std::string out;
    for (const Block& block : d.blocks) {
        if (!out.empty())
            out += "\n";
        if (const auto* p = std::get_if<Paragraph>(&block)) {
            out += paragraph(*p);
        } else if (const auto* t = std::get_if<Table>(&block)) {
            out += "table";
            for (const Row& row : t->rows) {
                out += " [";
                for (std::size_t c = 0; c < row.cells.size(); ++c) {
                    out += c ? "," : "";
                    if (row.cells[c].span != 1)
                        out += std::to_string(row.cells[c].span) + "*";
                    for (std::size_t k = 0; k < row.cells[c].paragraphs.size(); ++k)
                        out += (k ? "/" : "") + paragraph(row.cells[c].paragraphs[k]);
                }
                out += "]";
            }
        } else if (std::holds_alternative<PageBreak>(block)) {
            out += "break";
        } else if (std::holds_alternative<Rule>(block)) {
            out += "rule";
        }
    }
    return out;
}

} // namespace core::document::testing_outline
