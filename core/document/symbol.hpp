// Interned text for strings that many runs share (font families, link targets,
// revision authors). A Symbol is a 32-bit handle into one process-wide table
// that only grows, so a handle stays valid for the life of the process.
#pragma once

#include <compare>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace core::document {

class Symbol {
public:
    // Interns the text (any thread). Implicit on purpose: a text is its symbol.
    Symbol(std::string_view text);
    Symbol(const std::string& text) : Symbol(std::string_view(text)) {}
    Symbol(const char* text) : Symbol(std::string_view(text)) {}

    // A handle for a raw index; name() of an index never handed out is "".
    static Symbol from_index(std::uint32_t index) { return Symbol(index, Raw{}); }

    std::uint32_t index() const { return m_index; }
    // Shares the stored text; no characters are copied.
    std::shared_ptr<const std::string> name() const;
    // The text quoted and escaped, as a string literal is shown.
    std::string debug() const;

    friend bool operator==(Symbol a, Symbol b) { return a.m_index == b.m_index; }
    friend auto operator<=>(Symbol a, Symbol b) { return a.m_index <=> b.m_index; }

private:
    struct Raw {};
    Symbol(std::uint32_t index, Raw) : m_index(index) {}
    std::uint32_t m_index;
};

} // namespace core::document

template <>
struct std::hash<core::document::Symbol> {
    std::size_t operator()(core::document::Symbol s) const noexcept { return s.index(); }
};
