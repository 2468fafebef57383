// Reading service records out of a wire::Value: members in any order, unknown
// members skipped, every member optional, a declared member given twice or a
// null where a text, flag, list or record belongs fails the whole record.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "core/error/core_error.hpp"
#include "core/wire/value.hpp"

namespace core::wire {

// A record type offers `static Result<T> from_wire(const Value&)`.
template <typename T>
concept Record = requires(const Value& value) {
    { T::from_wire(value) } -> std::same_as<Result<T>>;
};

using MemberReader = std::function<Result<void>(const Value&)>;

struct Field {
    std::string_view key;
    MemberReader read;
};

// `what` names the record in errors, e.g. "struct AuthData".
Result<void> read_fields(const Value& value, std::string_view what, std::initializer_list<Field> fields);

// A 64-bit member: an integer in range, or an optionally signed decimal text;
// anything else reads as 0 and is no error.
std::int64_t int64(const Value& value);

MemberReader text(std::string& out);
MemberReader flag(bool& out);
MemberReader lenient_int64(std::int64_t& out);
// Plain JSON integers that must fit the type.
MemberReader int32(std::int32_t& out);
MemberReader uint32(std::uint32_t& out);
MemberReader plain_int64(std::int64_t& out);
MemberReader plain_uint64(std::uint64_t& out);
MemberReader any(Value& out);
// Null reads as none; otherwise a string, or a plain non-negative integer.
MemberReader optional_text(std::optional<std::string>& out);
MemberReader optional_uint64(std::optional<std::uint64_t>& out);

Result<void> expect(const Value& value, std::string_view what, bool matches);

template <Record T>
MemberReader record(T& out) {
    return [&out](const Value& value) -> Result<void> {
        out = TRY(T::from_wire(value));
        return {};
    };
}

// A record member where null counts as absent.
template <Record T>
MemberReader nullable(std::optional<T>& out) {
    return [&out](const Value& value) -> Result<void> {
        if (value.is_null()) {
            out.reset();
            return {};
        }
        out = TRY(T::from_wire(value));
        return {};
    };
}

template <Record T>
MemberReader list(std::vector<T>& out) {
    return [&out](const Value& value) -> Result<void> {
        const Array* array = value.as_array();
        TRY(expect(value, "a sequence", array != nullptr));
        std::vector<T> read;
        read.reserve(array->size());
        for (const Value& element : *array)
            read.push_back(TRY(T::from_wire(element)));
        out = std::move(read);
        return {};
    };
}

// A map of records keyed by text; a key given twice keeps the later value.
template <Record T>
MemberReader map(std::map<std::string, T>& out) {
    return [&out](const Value& value) -> Result<void> {
        const Object* object = value.as_object();
        TRY(expect(value, "a map", object != nullptr));
        std::map<std::string, T> read;
        for (const auto& [key, member] : *object)
            read.insert_or_assign(key, TRY(T::from_wire(member)));
        out = std::move(read);
        return {};
    };
}

// Parses `text` and reads the record from it.
template <Record T>
Result<T> decode(std::string_view text) {
    const Value value = TRY(parse(text));
    return T::from_wire(value);
}

} // namespace core::wire
