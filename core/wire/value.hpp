// JSON as the service sends it: a tree that keeps every member of an object in
// order, duplicates included, and tells integers from other numbers, so record
// readers can refuse a repeated key and read 64-bit members leniently.
// Parse errors name the byte offset and the fault, never bytes of the input.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "core/error/core_error.hpp"

namespace core::wire {

class Value;
using Array = std::vector<Value>;
using Member = std::pair<std::string, Value>;
using Object = std::vector<Member>;

// A number written with a fraction or an exponent, or an integer beyond 64 bits.
struct Float {
    double value = 0;
    friend bool operator==(const Float&, const Float&) = default;
};

class Value {
public:
    using Data = std::variant<std::nullptr_t, bool, std::int64_t, std::uint64_t, Float, std::string, Array, Object>;

    Value() : m_data(nullptr) {}
    template <typename T>
        requires std::is_constructible_v<Data, T&&>
    Value(T&& data) : m_data(std::forward<T>(data)) {}

    const Data& data() const { return m_data; }
    Data& data() { return m_data; }
    bool is_null() const { return std::holds_alternative<std::nullptr_t>(m_data); }
    const std::string* as_string() const { return std::get_if<std::string>(&m_data); }
    const Array* as_array() const { return std::get_if<Array>(&m_data); }
    const Object* as_object() const { return std::get_if<Object>(&m_data); }
    // First member of that key in an object; null when absent or not an object.
    const Value* find(std::string_view key) const;

    // "null", "boolean", "integer", "floating point", "string", "sequence", "map".
    std::string_view kind_name() const;

    // A Value is itself a record: "any JSON value".
    static Result<Value> from_wire(const Value& value) { return value; }

    friend bool operator==(const Value&, const Value&) = default;

private:
    Data m_data;
};

// Exactly one JSON value, whitespace around it allowed; invalid UTF-8 in a
// string is a syntax error. Fails with CoreError::Service.
Result<Value> parse(std::string_view text);

// Compact JSON; an object's members in their order, duplicates kept.
std::string to_text(const Value& value);
// A request value as Value (objects come out in ascending key order).
Value from_json(const nlohmann::json& json);

// `bytes` with every invalid UTF-8 sequence replaced by U+FFFD.
std::string valid_utf8(std::string_view bytes);

} // namespace core::wire
