// An optional index into one of a document's lists in four bytes, read as a
// std::optional<std::size_t> is. A value past 32 bits cannot name an entry of
// a list the readers build, so it is stored as absent.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <stdexcept>

namespace core::document {

class OptionalIndex {
public:
    constexpr OptionalIndex() noexcept = default;
    constexpr OptionalIndex(std::nullopt_t) noexcept {}
    constexpr OptionalIndex(std::size_t index) noexcept : m_value(index < none ? std::uint32_t(index) : none) {}
    constexpr OptionalIndex(const std::optional<std::size_t>& index) noexcept
        : OptionalIndex(index ? OptionalIndex(*index) : OptionalIndex()) {}

    constexpr bool has_value() const noexcept { return m_value != none; }
    constexpr explicit operator bool() const noexcept { return has_value(); }
    constexpr std::size_t operator*() const noexcept { return m_value; }
    std::size_t value() const {
        if (!has_value())
            throw std::bad_optional_access();
        return m_value;
    }
    constexpr std::size_t value_or(std::size_t fallback) const noexcept { return has_value() ? m_value : fallback; }
    constexpr void reset() noexcept { m_value = none; }
    constexpr std::size_t emplace(std::size_t index) noexcept {
        *this = OptionalIndex(index);
        return m_value;
    }
    constexpr operator std::optional<std::size_t>() const noexcept {
        return has_value() ? std::optional<std::size_t>(m_value) : std::nullopt;
    }

    friend constexpr bool operator==(OptionalIndex a, OptionalIndex b) noexcept { return a.m_value == b.m_value; }
    friend constexpr bool operator==(OptionalIndex a, std::nullopt_t) noexcept { return !a.has_value(); }
    friend constexpr bool operator==(OptionalIndex a, std::size_t b) noexcept { return a.has_value() && a.m_value == b; }
    // Without it std::optional's comparison with a plain value would be picked,
    // and would find two absent indices unequal.
    friend constexpr bool operator==(OptionalIndex a, const std::optional<std::size_t>& b) noexcept {
        return a.m_value == OptionalIndex(b).m_value;
    }

private:
    static constexpr std::uint32_t none = UINT32_MAX;
    std::uint32_t m_value = none;
};

} // namespace core::document
