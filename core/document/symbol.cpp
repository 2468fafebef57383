/*
 * Turns a text into a number and back through one table that all threads share. Making a Symbol
 * looks its text up and adds it if it is new; the number is the text's place in the list, which
 * name() reads back. Equal texts get the same number, so symbols compare without reading any text.
 */
#include "core/document/symbol.hpp"

#include <limits>
#include <mutex>
#include <shared_mutex>
#include <unordered_map>
#include <vector>

#include "core/error/core_error.hpp"

namespace core::document {
namespace {

// Keys view the stored strings, so the map and the list share one copy.
class Interner {
public:
    std::uint32_t intern(std::string_view text) {
        {
            std::shared_lock lock(m_lock);
            if (auto it = m_index.find(text); it != m_index.end())
                return it->second;
        }
        std::unique_lock lock(m_lock);
        // The shared lock cannot be upgraded, so it was released first. Another thread may have
        // added the text in between, and without this second look it would get two numbers.
        if (auto it = m_index.find(text); it != m_index.end())
            return it->second;
        auto stored = std::make_shared<const std::string>(text);
        auto index = static_cast<std::uint32_t>(
            std::min<std::size_t>(m_texts.size(), std::numeric_limits<std::uint32_t>::max()));
        m_texts.push_back(stored);
        // The key views the string on the heap, which stays put when the list reallocates.
        m_index.emplace(std::string_view(*stored), index);
        return index;
    }

    std::shared_ptr<const std::string> name(std::uint32_t index) const {
        {
            std::shared_lock lock(m_lock);
            if (index < m_texts.size())
                return m_texts[index];
        }
        return std::make_shared<const std::string>();
    }

private:
    mutable std::shared_mutex m_lock;
    std::vector<std::shared_ptr<const std::string>> m_texts;
    std::unordered_map<std::string_view, std::uint32_t> m_index;
};

// Created on first use and never destroyed, so handles outlive static teardown.
Interner& interner() {
    static Interner* instance = new Interner;
    return *instance;
}

} // namespace

Symbol::Symbol(std::string_view text) : m_index(interner().intern(text)) {}

std::shared_ptr<const std::string> Symbol::name() const { return interner().name(m_index); }

std::string Symbol::debug() const { return core::debug_quote(*name()); }

} // namespace core::document
