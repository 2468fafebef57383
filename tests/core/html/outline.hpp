// Test-only: a document's blocks as short lines ("h2:text", "p ul1:a|b",
// "table [a,b] [c]", "break", "rule"), each paragraph through `paragraph`.
#pragma once

#include <functional>
#include <string>

#include "core/document/edit.hpp"
#include "core/document/metrics.hpp"
#include "core/document/model.hpp"

namespace core::document::testing_outline {

// Each body paragraph's list marker as the model shows it ("-" outside lists), joined by " ".
inline std::string markers(const Document& d) {
    std::vector<Paragraph> paragraphs;
    for (const auto& block : d.blocks) {
        if (const auto* p = std::get_if<Paragraph>(&block))
            paragraphs.push_back(*p);
    }
    auto numbers = edit::list_numbers(paragraphs);
    std::string out;
    for (std::size_t i = 0; i < paragraphs.size(); ++i) {
        const auto& list = paragraphs[i].format.list;
        out += (i ? " " : "") + (list ? list_marker(*list, numbers[i]) : std::string("-"));
    }
    return out;
}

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

// The role prefix, then the runs split by "|", each marked with its style:
// B, I (BB, II inside their own kind), S, U, ^, _, @target, #note, img0, native(markup,text), e.g. "p:a|B{b}".
inline std::string describe(const Paragraph& p) {
    std::string out = role_prefix(p);
    for (std::size_t i = 0; i < p.runs.size(); ++i) {
        const auto& r = p.runs[i];
        out += i ? "|" : "";
        std::string marks;
        // Emphasis inside its own kind once more for each level.
        if (r.style.bold)
            marks += std::string(1u + r.style.nested_bold, 'B');
        if (r.style.italic)
            marks += std::string(1u + r.style.nested_italic, 'I');
        if (r.style.strike)
            marks += "S";
        if (r.style.underline)
            marks += "U";
        if (r.style.vertical == superscript)
            marks += "^";
        if (r.style.vertical == subscript)
            marks += "_";
        if (r.style.link)
            marks += "@" + *r.style.link->name();
        if (r.note)
            marks += "#" + std::to_string(*r.note);
        if (r.image)
            marks += "img" + std::to_string(*r.image);
        if (r.native)
            marks += "native(" + r.native->xml + "," + r.native->text + ")";
        out += marks.empty() ? r.text : marks + "{" + (r.text == atom_text ? "" : r.text) + "}";
    }
    return out;
}

// "table [a,b] [c]"; a table inside a cell stands there as "(table [...])".
inline std::string table_outline(const Table& t, const std::function<std::string(const Paragraph&)>& paragraph) {
    std::string out = "table";
    for (const Row& row : t.rows) {
        out += " [";
        for (std::size_t c = 0; c < row.cells.size(); ++c) {
            out += c ? "," : "";
            if (row.cells[c].span != 1)
                out += std::to_string(row.cells[c].span) + "*";
            for (std::size_t k = 0; k < row.cells[c].paragraphs.size(); ++k) {
                const Table* inner = nested_table(row.cells[c].paragraphs[k]);
                out += (k ? "/" : "") + (inner ? "(" + table_outline(*inner, paragraph) + ")" : paragraph(row.cells[c].paragraphs[k]));
            }
        }
        out += "]";
    }
    return out;
}

inline std::string outline(const Document& d, const std::function<std::string(const Paragraph&)>& paragraph = describe) {
    std::string out;
    for (const Block& block : d.blocks) {
        if (!out.empty())
            out += "\n";
        if (const auto* p = std::get_if<Paragraph>(&block)) {
            out += paragraph(*p);
        } else if (const auto* t = std::get_if<Table>(&block)) {
            out += table_outline(*t, paragraph);
        } else if (std::holds_alternative<PageBreak>(block)) {
            out += "break";
        } else if (std::holds_alternative<Rule>(block)) {
            out += "rule";
        }
    }
    return out;
}

// The outline, then each note's paragraphs.
inline std::string outline_with_notes(const Document& d) {
    std::string out = outline(d);
    for (std::size_t n = 0; n < d.notes.size(); ++n) {
        out += "\nnote" + std::to_string(n) + ":";
        for (const Paragraph& p : d.notes[n].paragraphs)
            out += " [" + describe(p) + "]";
    }
    return out;
}

} // namespace core::document::testing_outline
