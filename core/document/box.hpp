// Values kept on the heap: the model's records hold one pointer for a member
// that most of them lack or leave as it starts, instead of its whole size.
// Copies are deep and equality compares the values.
#pragma once

#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

namespace core::document {

template <class T>
class Box {
    // What Box takes as std::optional<T> does: anything else a T is made from.
    template <class U>
    static constexpr bool made_from =
        std::is_constructible_v<T, U> && !std::is_same_v<std::remove_cvref_t<U>, T> && !std::is_same_v<std::remove_cvref_t<U>, Box>
        && !std::is_same_v<std::remove_cvref_t<U>, std::optional<T>> && !std::is_same_v<std::remove_cvref_t<U>, std::nullopt_t>;

public:
    using value_type = T;

    Box() noexcept = default;
    Box(std::nullopt_t) noexcept {}
    Box(const T& value) : m_value(std::make_unique<T>(value)) {}
    Box(T&& value) : m_value(std::make_unique<T>(std::move(value))) {}
    Box(const std::optional<T>& value) {
        if (value)
            emplace(*value);
    }
    Box(std::optional<T>&& value) {
        if (value)
            emplace(std::move(*value));
    }
    template <class U>
        requires made_from<U>
    explicit(!std::is_convertible_v<U, T>) Box(U&& value) : m_value(std::make_unique<T>(std::forward<U>(value))) {}
    Box(const Box& other) : m_value(other.m_value ? std::make_unique<T>(*other.m_value) : nullptr) {}
    Box(Box&&) noexcept = default;
    ~Box() = default;

    Box& operator=(const Box& other) {
        if (this != &other)
            assign(other.m_value.get());
        return *this;
    }
    Box& operator=(Box&&) noexcept = default;
    Box& operator=(std::nullopt_t) noexcept {
        reset();
        return *this;
    }
    Box& operator=(const T& value) {
        assign(&value);
        return *this;
    }
    Box& operator=(T&& value) {
        if (m_value)
            *m_value = std::move(value);
        else
            m_value = std::make_unique<T>(std::move(value));
        return *this;
    }
    template <class U>
        requires made_from<U>
    Box& operator=(U&& value) {
        return *this = T(std::forward<U>(value));
    }
    Box& operator=(const std::optional<T>& value) {
        assign(value ? &*value : nullptr);
        return *this;
    }
    Box& operator=(std::optional<T>&& value) {
        if (value)
            *this = std::move(*value);
        else
            reset();
        return *this;
    }

    template <class... Args>
    T& emplace(Args&&... args) {
        m_value = std::make_unique<T>(std::forward<Args>(args)...);
        return *m_value;
    }
    void reset() noexcept { m_value.reset(); }

    bool has_value() const noexcept { return m_value != nullptr; }
    explicit operator bool() const noexcept { return has_value(); }

    T& operator*() & { return *m_value; }
    const T& operator*() const& { return *m_value; }
    T* operator->() { return m_value.get(); }
    const T* operator->() const { return m_value.get(); }
    T& value() & { return checked(); }
    const T& value() const& { return checked(); }
    template <class U>
    T value_or(U&& fallback) const {
        return m_value ? *m_value : static_cast<T>(std::forward<U>(fallback));
    }
    // The value as a std::optional, for code that keeps one apart from the record.
    std::optional<T> optional() const { return m_value ? std::optional<T>(*m_value) : std::nullopt; }

    friend bool operator==(const Box& a, const Box& b) {
        if (!a.m_value || !b.m_value)
            return !a.m_value && !b.m_value;
        return *a.m_value == *b.m_value;
    }
    friend bool operator==(const Box& a, std::nullopt_t) noexcept { return !a.m_value; }
    friend bool operator==(const Box& a, const T& b) { return a.m_value && *a.m_value == b; }
    // Without it std::optional's comparison with a plain value would be picked,
    // and would find two empty ones unequal.
    friend bool operator==(const Box& a, const std::optional<T>& b) {
        if (!a.m_value || !b)
            return !a.m_value && !b;
        return *a.m_value == *b;
    }

private:
    void assign(const T* value) {
        if (!value)
            m_value.reset();
        else if (m_value)
            *m_value = *value;
        else
            m_value = std::make_unique<T>(*value);
    }
    T& checked() const {
        if (!m_value)
            throw std::bad_optional_access();
        return *m_value;
    }

    std::unique_ptr<T> m_value;
};

// A value kept on the heap once it differs from T{}; an empty box reads as
// T{}. For a member every record has but few set: reads go through -> and *,
// which never allocate; writes assign a whole T or go through edit().
template <class T>
class DefaultedBox {
public:
    using value_type = T;

    DefaultedBox() noexcept = default;
    DefaultedBox(const T& value) { *this = value; }
    DefaultedBox(T&& value) { *this = std::move(value); }
    DefaultedBox(const DefaultedBox& other) : m_value(other.m_value ? std::make_unique<T>(*other.m_value) : nullptr) {}
    DefaultedBox(DefaultedBox&&) noexcept = default;
    ~DefaultedBox() = default;

    DefaultedBox& operator=(const DefaultedBox& other) {
        if (this != &other)
            *this = *other;
        return *this;
    }
    DefaultedBox& operator=(DefaultedBox&&) noexcept = default;
    DefaultedBox& operator=(const T& value) {
        if (value == empty())
            m_value.reset();
        else if (m_value)
            *m_value = value;
        else
            m_value = std::make_unique<T>(value);
        return *this;
    }
    DefaultedBox& operator=(T&& value) {
        if (value == empty())
            m_value.reset();
        else if (m_value)
            *m_value = std::move(value);
        else
            m_value = std::make_unique<T>(std::move(value));
        return *this;
    }

    const T& operator*() const { return m_value ? *m_value : empty(); }
    const T* operator->() const { return &**this; }
    operator const T&() const { return **this; }
    // Whether the value differs from T{}, or did when it was last written.
    bool is_set() const noexcept { return m_value != nullptr; }
    // The box's own value to change in place; allocates it on first use.
    T& edit() {
        if (!m_value)
            m_value = std::make_unique<T>();
        return *m_value;
    }

    friend bool operator==(const DefaultedBox& a, const DefaultedBox& b) { return *a == *b; }
    friend bool operator==(const DefaultedBox& a, const T& b) { return *a == b; }

private:
    static const T& empty() {
        static const T value{};
        return value;
    }
    std::unique_ptr<T> m_value;
};

} // namespace core::document
