/*
 * Turns JSON text into a Value tree and a tree back into text. Parsing runs on events: nlohmann's
 * SAX parser calls a builder that fills the root in place and keeps a stack of pointers to the
 * containers still open. Writing visits the finished tree recursively and appends to one shared
 * string. Members are appended to a vector and not merged, so order and repeated keys survive a
 * parse followed by a write. A document that nlohmann already holds is converted by recursion,
 * without the builder.
 */
#include "core/wire/value.hpp"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "core/text/utf8.hpp"

namespace core::wire {
namespace {

// Deeper input is refused: the tree is freed recursively.
constexpr std::size_t max_depth = 512;

// Each event returns true to go on and false to stop the parse. The pointers in m_open stay valid
// because only the innermost open container grows, and its earlier children are closed by then: a
// reallocation moves no value that is still on the stack.
class TreeBuilder {
public:
    using json = nlohmann::json;

    bool null() { return put(nullptr); }
    bool boolean(bool value) { return put(value); }
    bool number_integer(json::number_integer_t value) { return put(std::int64_t{value}); }
    bool number_unsigned(json::number_unsigned_t value) { return put(std::uint64_t{value}); }
    bool number_float(json::number_float_t value, const json::string_t&) { return put(Float{value}); }
    bool string(json::string_t& value) { return put(std::move(value)); }
    bool binary(json::binary_t&) { return false; }
    bool start_object(std::size_t) { return open(Object{}); }
    bool start_array(std::size_t) { return open(Array{}); }
    bool end_object() { return close(); }
    bool end_array() { return close(); }
    // Adds the member with a null value at once; slot() then hands out that value to the event
    // that follows. {"a":1,"a":2} therefore ends with two members.
    bool key(json::string_t& key) {
        std::get<Object>(m_open.back()->data()).emplace_back(std::move(key), Value());
        return true;
    }
    // The last token and the exception are ignored because both can carry input text.
    bool parse_error(std::size_t position, const std::string&, const nlohmann::detail::exception&) {
        m_error = fmt::format("invalid JSON at byte {}", position);
        return false;
    }

    Value take() { return std::move(m_root); }
    const std::string& error() const { return m_error; }

private:
    // Where the next value goes: the root, a new array element, or the value of
    // the member whose key came last.
    Value* slot() {
        if (m_open.empty())
            return &m_root;
        Value::Data& top = m_open.back()->data();
        if (auto* array = std::get_if<Array>(&top))
            return &array->emplace_back();
        // The parser reports a key before its value, so back() is the member still waiting for
        // one.
        return &std::get<Object>(top).back().second;
    }
    bool put(Value value) {
        *slot() = std::move(value);
        return true;
    }
    bool open(Value container) {
        // m_open holds the containers already open: the 512th level still opens, the 513th is
        // refused.
        if (m_open.size() >= max_depth) {
            m_error = fmt::format("JSON nested deeper than {} levels", max_depth);
            return false;
        }
        // Call slot() just once per value, since inside an array every call appends an element.
        Value* target = slot();
        *target = std::move(container);
        m_open.push_back(target);
        return true;
    }
    // The container already sits in its parent, so closing it only drops the pointer.
    bool close() {
        m_open.pop_back();
        return true;
    }

    Value m_root;
    std::vector<Value*> m_open;
    std::string m_error;
};

void write(const Value& value, std::string& out);

void write_string(std::string_view text, std::string& out) {
    // With ensure_ascii false, characters beyond ASCII are written as they are. The replace
    // handler puts U+FFFD for invalid UTF-8, where the default one would throw.
    out += nlohmann::json(text).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

struct Writer {
    std::string& out;
    void operator()(std::nullptr_t) const { out += "null"; }
    void operator()(bool flag) const { out += flag ? "true" : "false"; }
    void operator()(std::int64_t number) const { out += fmt::to_string(number); }
    void operator()(std::uint64_t number) const { out += fmt::to_string(number); }
    // The library writes Float{1} as 1.0, so it reads back as a Float and not an integer. NaN and
    // infinity become null.
    void operator()(const Float& number) const { out += nlohmann::json(number.value).dump(); }
    void operator()(const std::string& text) const { write_string(text, out); }
    void operator()(const Array& array) const {
        out += '[';
        for (std::size_t i = 0; i < array.size(); ++i) {
            if (i)
                out += ',';
            write(array[i], out);
        }
        out += ']';
    }
    void operator()(const Object& object) const {
        out += '{';
        for (std::size_t i = 0; i < object.size(); ++i) {
            if (i)
                out += ',';
            write_string(object[i].first, out);
            out += ':';
            write(object[i].second, out);
        }
        out += '}';
    }
};

void write(const Value& value, std::string& out) { std::visit(Writer{out}, value.data()); }

} // namespace

const Value* Value::find(std::string_view key) const {
    if (const Object* object = as_object())
        for (const Member& member : *object)
            if (member.first == key)
                return &member.second;
    return nullptr;
}

std::string_view Value::kind_name() const {
    // Follows the order of the alternatives in Value::Data and must change with it; indexes 2 and
    // 3, signed and unsigned, share a name.
    constexpr std::string_view names[] = {"null",         "boolean", "integer",  "integer",
                                          "floating point", "string",  "sequence", "map"};
    return names[m_data.index()];
}

Result<Value> parse(std::string_view text) {
    TreeBuilder builder;
    bool parsed = false;
    try {
        // The last argument makes the parser refuse text after the first value.
        parsed = nlohmann::json::sax_parse(text, &builder, nlohmann::json::input_format_t::json, true);
    } catch (const std::exception&) {
        parsed = false;
    }
    if (!parsed)
        return fail(CoreError::service(builder.error().empty() ? std::string("invalid JSON") : builder.error()));
    return builder.take();
}

std::string to_text(const Value& value) {
    std::string out;
    write(value, out);
    return out;
}

Value from_json(const nlohmann::json& json) {
    using Type = nlohmann::json::value_t;
    switch (json.type()) {
    case Type::boolean: return json.get<bool>();
    // Signedness stays as the document holds it: a signed 5 and an unsigned 5 become different
    // alternatives, which compare unequal as Values.
    case Type::number_integer: return json.get<std::int64_t>();
    case Type::number_unsigned: return json.get<std::uint64_t>();
    case Type::number_float: return Float{json.get<double>()};
    case Type::string: return json.get<std::string>();
    case Type::array: {
        Array array;
        for (const auto& element : json)
            array.push_back(from_json(element));
        return array;
    }
    case Type::object: {
        Object object;
        for (const auto& [key, member] : json.items())
            object.emplace_back(key, from_json(member));
        return object;
    }
    // Null ends here, and so do binary and discarded values, which have no counterpart in Value.
    default: return nullptr;
    }
}

std::string valid_utf8(std::string_view bytes) { return text::utf8::sanitize(bytes); }

} // namespace core::wire
