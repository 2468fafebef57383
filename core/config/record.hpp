// One field-descriptor table per settings record drives reading it from a
// table or an array (positional form), writing it, and the "struct X" texts.
// A record type opts in by specialising RecordInfo with its name and fields.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "core/config/read_error.hpp"
#include "core/config/toml_value.hpp"
#include "core/config/toml_writer.hpp"

namespace core::config {

using ReadResult = std::optional<ReadError>; // empty when the value was read

template <typename R>
struct Field {
    std::string_view key;
    bool optional = false;
    ReadResult (*read)(const Value& value, R& record);
    // The value text of the field's line in its record's table; none when the
    // field is absent (an optional none) or written as tables of its own.
    std::optional<std::string> (*line)(const R& record);
    // Writes the field's own tables ([a.b], [[a.b]]) under `path`.
    void (*tables)(const R& record, const std::string& path, std::string& out);
    // Appends the dotted key of every setting below `path`.
    void (*keys)(const std::string& path, std::vector<std::string>& out);
};

template <typename R>
struct RecordInfo; // name (without "struct "), fields()

template <typename R>
concept Record = requires {
    { RecordInfo<R>::name } -> std::convertible_to<std::string_view>;
    RecordInfo<R>::fields();
};

template <typename R>
std::string expected_text() {
    return fmt::format("struct {}", RecordInfo<R>::name);
}

inline std::string child_path(const std::string& path, std::string_view key) {
    return path.empty() ? std::string(key) : fmt::format("{}.{}", path, key);
}

// Value codecs. Each reads one TOML value into a C++ value, gives its line
// text and its own tables, and names its keys.
template <typename T>
struct Codec;

struct LeafCodec {
    static constexpr bool optional = false;
    template <typename T>
    static void tables(const T&, const std::string&, std::string&) {}
    static void keys(const std::string& path, std::vector<std::string>& out) { out.push_back(path); }
};

template <>
struct Codec<std::string> : LeafCodec {
    static ReadResult read(const Value& value, std::string& out) {
        if (const auto* s = std::get_if<std::string>(&value.data))
            out = *s;
        else if (const auto* d = std::get_if<DateTime>(&value.data))
            out = d->text;
        else
            return invalid_type(value, "a string");
        return {};
    }
    static std::optional<std::string> line(const std::string& value) { return toml_string(value); }
};

template <>
struct Codec<bool> : LeafCodec {
    static ReadResult read(const Value& value, bool& out) {
        const auto* b = std::get_if<bool>(&value.data);
        if (!b)
            return invalid_type(value, "a boolean");
        out = *b;
        return {};
    }
    static std::optional<std::string> line(bool value) { return value ? "true" : "false"; }
};

struct U32Name { static constexpr std::string_view text = "u32"; };
struct U64Name { static constexpr std::string_view text = "u64"; };
struct UsizeName { static constexpr std::string_view text = "usize"; };
struct I32Name { static constexpr std::string_view text = "i32"; };
struct I64Name { static constexpr std::string_view text = "i64"; };

template <typename T, typename Name>
struct IntegerCodec : LeafCodec {
    static ReadResult read(const Value& value, T& out) {
        const auto* i = std::get_if<std::int64_t>(&value.data);
        if (!i)
            return invalid_type(value, Name::text);
        if (!std::in_range<T>(*i))
            return invalid_value(value, Name::text);
        out = static_cast<T>(*i);
        return {};
    }
    static std::optional<std::string> line(T value) {
        if constexpr (std::is_signed_v<T>)
            return toml_integer(static_cast<std::int64_t>(value));
        else
            return toml_integer(static_cast<std::uint64_t>(value));
    }
};

template <> struct Codec<std::uint32_t> : IntegerCodec<std::uint32_t, U32Name> {};
template <> struct Codec<std::uint64_t> : IntegerCodec<std::uint64_t, U64Name> {};
template <> struct Codec<std::int32_t> : IntegerCodec<std::int32_t, I32Name> {};
template <> struct Codec<std::int64_t> : IntegerCodec<std::int64_t, I64Name> {};
// std::size_t is std::uint64_t here, so word-size fields name their codec.
using UsizeCodec = IntegerCodec<std::size_t, UsizeName>;

// A count or a wait where zero means nothing (no tokens, no beam, requests
// back to back): zero is refused wherever the setting is read (a file
// loaded, checked or changed by `settings set`). Settings whose zero means
// "none" or "off" stay plain fields.
template <typename Base>
struct PositiveCodec : Base {
    template <typename T>
    static ReadResult read(const Value& value, T& out) {
        if (auto error = Base::read(value, out))
            return error;
        if (out == 0)
            return invalid_value(value, "a whole number from 1");
        return {};
    }
};

// A text that names one of a fixed set of choices (`Choices::values`): any
// other is refused wherever the setting is read, as a number out of range is.
// With `Choices::folded` the text is compared as its consumer compares it:
// trimmed of white space, ASCII letters in either case.
template <typename Choices>
struct ChoiceCodec : Codec<std::string> {
    static ReadResult read(const Value& value, std::string& out) {
        if (auto error = Codec<std::string>::read(value, out))
            return error;
        if (std::ranges::any_of(Choices::values, [&](std::string_view choice) { return matches(out, choice); }))
            return {};
        std::string expected = "one of";
        for (std::string_view choice : Choices::values)
            expected += fmt::format("{} \"{}\"", expected.size() > 6 ? "," : "", choice);
        return invalid_value(value, expected);
    }

private:
    static bool matches(std::string_view text, std::string_view choice) {
        if (!Choices::folded)
            return text == choice;
        const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; };
        while (!text.empty() && blank(text.front()))
            text.remove_prefix(1);
        while (!text.empty() && blank(text.back()))
            text.remove_suffix(1);
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        return std::ranges::equal(text, choice, {}, lower);
    }
};

template <>
struct Codec<float> : LeafCodec {
    static ReadResult read(const Value& value, float& out) {
        if (const auto* f = std::get_if<double>(&value.data))
            out = narrow(*f);
        else if (const auto* i = std::get_if<std::int64_t>(&value.data))
            out = static_cast<float>(*i);
        else
            return invalid_type(value, "f32");
        return {};
    }
    static std::optional<std::string> line(float value) { return toml_float(value); }

private:
    // Nearest 32-bit value; beyond the range it is infinite (checked first,
    // since an out-of-range conversion is undefined).
    static float narrow(double value) {
        constexpr double limit = static_cast<double>(std::numeric_limits<float>::max()) + 0x1p103;
        if (std::isfinite(value) && std::fabs(value) >= limit)
            return std::copysign(std::numeric_limits<float>::infinity(), static_cast<float>(value > 0 ? 1 : -1));
        return static_cast<float>(value);
    }
};

template <typename R>
ReadResult read_record(const Value& value, R& out);
template <typename R>
void write_table(const R& record, const std::string& path, bool array_element, std::string& out);

template <Record R>
struct Codec<R> {
    static constexpr bool optional = false;
    static ReadResult read(const Value& value, R& out) { return read_record(value, out); }
    static std::optional<std::string> line(const R&) { return std::nullopt; }
    static void tables(const R& value, const std::string& path, std::string& out) {
        write_table(value, path, false, out);
    }
    static void keys(const std::string& path, std::vector<std::string>& out) {
        for (const auto& f : RecordInfo<R>::fields())
            f.keys(child_path(path, f.key), out);
    }
};

template <typename T>
struct Codec<std::vector<T>> : LeafCodec {
    static ReadResult read(const Value& value, std::vector<T>& out) {
        const Array* items = value.array();
        if (!items)
            return invalid_type(value, "a sequence");
        std::vector<T> read_items(items->size());
        for (std::size_t i = 0; i < items->size(); ++i)
            if (auto error = Codec<T>::read((*items)[i], read_items[i]))
                return error;
        out = std::move(read_items);
        return {};
    }
    static std::optional<std::string> line(const std::vector<T>& value) {
        if constexpr (Record<T>) {
            if (!value.empty())
                return std::nullopt; // one [[path]] table per element
            return toml_array({});
        } else {
            std::vector<std::string> items;
            for (const auto& item : value)
                items.push_back(*Codec<T>::line(item));
            return toml_array(items);
        }
    }
    static void tables(const std::vector<T>& value, const std::string& path, std::string& out) {
        if constexpr (Record<T>)
            for (const auto& item : value)
                write_table(item, path, true, out);
    }
};

template <typename T>
struct Codec<std::optional<T>> {
    static constexpr bool optional = true;
    static ReadResult read(const Value& value, std::optional<T>& out) {
        T read_value{};
        if (auto error = Codec<T>::read(value, read_value))
            return error;
        out = std::move(read_value);
        return {};
    }
    static std::optional<std::string> line(const std::optional<T>& value) {
        return value ? Codec<T>::line(*value) : std::nullopt;
    }
    static void tables(const std::optional<T>& value, const std::string& path, std::string& out) {
        if (value)
            Codec<T>::tables(*value, path, out);
    }
    static void keys(const std::string& path, std::vector<std::string>& out) { Codec<T>::keys(path, out); }
};

template <typename M>
struct MemberOf;
template <typename R, typename T>
struct MemberOf<T R::*> {
    using Owner = R;
    using Type = T;
};

// The descriptor of one field: `field<&OcrSettings::dpi>("dpi")`.
template <auto Member, typename C = Codec<typename MemberOf<decltype(Member)>::Type>>
Field<typename MemberOf<decltype(Member)>::Owner> field(std::string_view key) {
    using R = typename MemberOf<decltype(Member)>::Owner;
    return {
        key,
        C::optional,
        [](const Value& value, R& record) { return C::read(value, record.*Member); },
        [](const R& record) { return C::line(record.*Member); },
        [](const R& record, const std::string& path, std::string& out) { C::tables(record.*Member, path, out); },
        [](const std::string& path, std::vector<std::string>& out) { C::keys(path, out); },
    };
}

template <auto Member>
auto usize_field(std::string_view key) {
    return field<Member, UsizeCodec>(key);
}

template <auto Member>
auto positive_field(std::string_view key) {
    return field<Member, PositiveCodec<Codec<typename MemberOf<decltype(Member)>::Type>>>(key);
}

template <auto Member>
auto positive_usize_field(std::string_view key) {
    return field<Member, PositiveCodec<UsizeCodec>>(key);
}

template <auto Member, typename Choices>
auto choice_field(std::string_view key) {
    return field<Member, ChoiceCodec<Choices>>(key);
}

// Keys in ascending byte order; unknown keys are skipped; the first failure
// ends the reading with the field's key put in front of its key path.
template <typename R>
ReadResult read_fields(const Table& table, const std::optional<Span>& span, R& out) {
    const auto fields = RecordInfo<R>::fields();
    std::vector<bool> seen(fields.size());
    R record{};
    for (const auto& [key, value] : table) {
        const auto& name = key;
        auto it = std::find_if(fields.begin(), fields.end(), [&](const auto& f) { return f.key == name; });
        if (it == fields.end())
            continue;
        seen[static_cast<std::size_t>(it - fields.begin())] = true;
        if (auto error = it->read(value, record)) {
            if (!error->span)
                error->span = value.span;
            error->key_path.insert(error->key_path.begin(), key);
            return error;
        }
    }
    for (std::size_t i = 0; i < fields.size(); ++i)
        if (!seen[i] && !fields[i].optional) {
            ReadError error = missing_field(fields[i].key);
            error.span = span;
            return error;
        }
    out = std::move(record);
    return {};
}

// The array's elements are the fields in order; optional fields need theirs too.
template <typename R>
ReadResult read_positional(const Array& items, const std::optional<Span>& span, R& out) {
    const auto fields = RecordInfo<R>::fields();
    R record{};
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i >= items.size()) {
            ReadError error = invalid_length(
                items.size(), fmt::format("{} with {} elements", expected_text<R>(), fields.size()));
            error.span = span;
            return error;
        }
        if (auto error = fields[i].read(items[i], record)) {
            if (!error->span)
                error->span = items[i].span;
            return error;
        }
    }
    if (items.size() > fields.size()) {
        ReadError error = invalid_length(items.size(), "fewer elements in array");
        error.span = span;
        return error;
    }
    out = std::move(record);
    return {};
}

template <typename R>
ReadResult read_record(const Value& value, R& out) {
    if (const Table* table = value.table())
        return read_fields(*table, value.span, out);
    if (const Array* items = value.array())
        return read_positional(*items, value.span, out);
    if (std::holds_alternative<DateTime>(value.data)) {
        // A date-time reads as a table whose one key names no field.
        return read_fields(Table{}, value.span, out);
    }
    return invalid_type(value, expected_text<R>());
}

// The record's table: its header (none at the top level), its plain lines in
// field order, then the tables of its nested records and lists of records.
template <typename R>
void write_table(const R& record, const std::string& path, bool array_element, std::string& out) {
    if (!path.empty()) {
        if (!out.empty())
            out += '\n';
        out += array_element ? fmt::format("[[{}]]\n", path) : fmt::format("[{}]\n", path);
    }
    const auto fields = RecordInfo<R>::fields();
    for (const auto& f : fields)
        if (auto text = f.line(record))
            out += fmt::format("{} = {}\n", f.key, *text);
    for (const auto& f : fields)
        f.tables(record, child_path(path, f.key), out);
}

} // namespace core::config

// Declares a record's descriptor table; its section's .cpp defines fields().
#define CONFIG_RECORD(Type)                                       \
    template <>                                                   \
    struct core::config::RecordInfo<core::config::Type> {         \
        static constexpr std::string_view name = #Type;           \
        static std::span<const Field<core::config::Type>> fields(); \
    }
