#include "core/wire/record.hpp"

#include <charconv>
#include <limits>

#include <fmt/format.h>

namespace core::wire {
namespace {

CoreError invalid_type(const Value& value, std::string_view expected) {
    return CoreError::service(fmt::format("invalid type: {}, expected {}", value.kind_name(), expected));
}

// Optional sign, then one or more decimal digits, nothing else.
std::int64_t decimal_text(std::string_view text) {
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    if (text.empty() || text.find_first_not_of("0123456789") != std::string_view::npos)
        return 0;
    std::uint64_t magnitude = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), magnitude);
    if (error != std::errc() || end != text.data() + text.size())
        return 0;
    constexpr auto max = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    if (!negative)
        return magnitude <= max ? static_cast<std::int64_t>(magnitude) : 0;
    if (magnitude > max + 1)
        return 0;
    return magnitude == max + 1 ? std::numeric_limits<std::int64_t>::min() : -static_cast<std::int64_t>(magnitude);
}

template <typename Int>
MemberReader plain_integer(Int& out, std::string_view name) {
    return [&out, name](const Value& value) -> Result<void> {
        if (const auto* number = std::get_if<std::int64_t>(&value.data()); number && std::in_range<Int>(*number)) {
            out = static_cast<Int>(*number);
            return {};
        }
        if (const auto* number = std::get_if<std::uint64_t>(&value.data()); number && std::in_range<Int>(*number)) {
            out = static_cast<Int>(*number);
            return {};
        }
        return fail(invalid_type(value, name));
    };
}

} // namespace

Result<void> expect(const Value& value, std::string_view what, bool matches) {
    if (!matches)
        return fail(invalid_type(value, what));
    return {};
}

Result<void> read_fields(const Value& value, std::string_view what, std::initializer_list<Field> fields) {
    const Object* object = value.as_object();
    TRY(expect(value, what, object != nullptr));
    std::vector<bool> seen(fields.size(), false);
    for (const auto& [key, member] : *object) {
        std::size_t index = 0;
        for (const Field& field : fields) {
            if (field.key == key)
                break;
            ++index;
        }
        if (index == fields.size())
            continue;
        if (seen[index])
            return fail(CoreError::service(fmt::format("duplicate field `{}` in {}", key, what)));
        seen[index] = true;
        if (auto read = fields.begin()[index].read(member); !read)
            return fail(CoreError::service(fmt::format("{} at field `{}` of {}", read.error().text(), key, what)));
    }
    return {};
}

std::int64_t int64(const Value& value) {
    if (const auto* number = std::get_if<std::int64_t>(&value.data()))
        return *number;
    if (const auto* number = std::get_if<std::uint64_t>(&value.data()))
        return std::in_range<std::int64_t>(*number) ? static_cast<std::int64_t>(*number) : 0;
    if (const std::string* text = value.as_string())
        return decimal_text(*text);
    return 0;
}

MemberReader text(std::string& out) {
    return [&out](const Value& value) -> Result<void> {
        const std::string* text = value.as_string();
        TRY(expect(value, "a string", text != nullptr));
        out = *text;
        return {};
    };
}

MemberReader flag(bool& out) {
    return [&out](const Value& value) -> Result<void> {
        const bool* flag = std::get_if<bool>(&value.data());
        TRY(expect(value, "a boolean", flag != nullptr));
        out = *flag;
        return {};
    };
}

MemberReader lenient_int64(std::int64_t& out) {
    return [&out](const Value& value) -> Result<void> {
        out = int64(value);
        return {};
    };
}

MemberReader int32(std::int32_t& out) { return plain_integer(out, "i32"); }
MemberReader uint32(std::uint32_t& out) { return plain_integer(out, "u32"); }
MemberReader plain_int64(std::int64_t& out) { return plain_integer(out, "i64"); }
MemberReader plain_uint64(std::uint64_t& out) { return plain_integer(out, "u64"); }

MemberReader any(Value& out) {
    return [&out](const Value& value) -> Result<void> {
        out = value;
        return {};
    };
}

MemberReader optional_text(std::optional<std::string>& out) {
    return [&out](const Value& value) -> Result<void> {
        if (value.is_null()) {
            out.reset();
            return {};
        }
        const std::string* text = value.as_string();
        TRY(expect(value, "a string or null", text != nullptr));
        out = *text;
        return {};
    };
}

MemberReader optional_uint64(std::optional<std::uint64_t>& out) {
    return [&out](const Value& value) -> Result<void> {
        if (value.is_null()) {
            out.reset();
            return {};
        }
        const auto* positive = std::get_if<std::uint64_t>(&value.data());
        const auto* number = std::get_if<std::int64_t>(&value.data());
        TRY(expect(value, "u64 or null", positive || (number && *number >= 0)));
        out = positive ? *positive : static_cast<std::uint64_t>(*number);
        return {};
    };
}

} // namespace core::wire
