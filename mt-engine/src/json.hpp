// The engine's small JSON reader: one text into a tree of values, syntax
// faults reported with their byte offset. Bytes are not checked as UTF-8.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace mt::json {

class Value;
using Array = std::vector<Value>;
using Object = std::map<std::string, Value>;

class Value {
public:
    enum class Kind { Null, Boolean, Number, String, Array, Object };

    Value() = default;
    explicit Value(bool flag) : m_data(flag) {}
    explicit Value(double number) : m_data(number) {}
    explicit Value(std::string text) : m_data(std::move(text)) {}
    explicit Value(std::shared_ptr<Array> array) : m_data(std::move(array)) {}
    explicit Value(std::shared_ptr<Object> object) : m_data(std::move(object)) {}

    Kind kind() const { return static_cast<Kind>(m_data.index()); }
    bool is_null() const { return kind() == Kind::Null; }

    // Each raises "json: '<name>' must be <kind>" for a value of another kind.
    double as_number(std::string_view name) const;
    const std::string& as_string(std::string_view name) const;
    const Object& as_object(std::string_view name) const;
    const Array& as_array(std::string_view name) const;

private:
    std::variant<std::monostate, bool, double, std::string, std::shared_ptr<Array>, std::shared_ptr<Object>> m_data;
};

// Raises "json: <message> at offset <n>" on a syntax fault.
Value parse(std::string_view text);

} // namespace mt::json
