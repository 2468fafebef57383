/*
 * Converts legacy encodings by one of two routes chosen per encoding. The first call for an id
 * tries to build a byte table; if that succeeds, decoding and encoding are plain lookups in it.
 * Otherwise each call opens its own converter and goes through UTF-16 in buffer-sized pieces. The
 * tables are the only state shared between calls, and they are not changed once built. Both routes
 * substitute and count unmappable characters in the same way.
 */
#include "core/text/icu_converter.hpp"

#include <unicode/ucnv.h>
#include <unicode/ucnv_cb.h>

#include <array>
#include <memory>
#include <mutex>
#include <unordered_map>

#include "core/text/encoding_table.hpp"
#include "core/text/unicode_codecs.hpp"
#include "core/text/utf16.hpp"
#include "core/text/utf8.hpp"

namespace core::text::icu {
namespace {

// Makes a C release function into a unique_ptr deleter without storing a pointer to it.
template <auto Free>
struct CallFree {
    void operator()(auto* handle) const noexcept { Free(handle); }
};
using Converter = std::unique_ptr<UConverter, CallFree<ucnv_close>>;

// Lies outside the Unicode range, so it cannot be confused with a character a byte maps to.
constexpr char32_t unassigned = 0xFFFFFFFF;

// A single-byte encoding as two tables; built once, read by every thread.
struct ByteTable {
    std::array<char32_t, 256> to_unicode{};
    std::unordered_map<char32_t, std::uint8_t> from_unicode;
};

// Filled by the encoding callback, which can reach its caller only through the context pointer.
struct Counter {
    std::uint64_t count = 0;
    char32_t first = 0;
};

// Null when the converter cannot be opened; ICU warnings are not failures and pass.
Converter open(const char* name) {
    UErrorCode error = U_ZERO_ERROR;
    Converter converter(ucnv_open(name, &error));
    if (U_FAILURE(error))
        return nullptr;
    return converter;
}

// ICU's own substitute gives U+001A for some single-byte converters; the
// encodings here always give U+FFFD.
void to_replacement(const void*, UConverterToUnicodeArgs* args, const char*, int32_t, UConverterCallbackReason reason,
                    UErrorCode* error) {
    // Higher reasons are reset, close and clone notices, not faults in the input, so nothing may
    // be written for them.
    if (reason > UCNV_IRREGULAR)
        return;
    // Must be written with the error cleared first, because ICU calls do nothing when they are
    // entered with a failure code.
    static const UChar fffd = 0xFFFD;
    *error = U_ZERO_ERROR;
    ucnv_cbToUWriteUChars(args, &fffd, 1, 0, error);
}

// Writes "?" through the converter, so stateful encodings stay in step.
void from_counting(const void* context, UConverterFromUnicodeArgs* args, const UChar*, int32_t, UChar32 code_point,
                   UConverterCallbackReason reason, UErrorCode* error) {
    // The early return also matters at the end of encode_converter: the Counter is destroyed
    // before the converter, whose closing calls this once more, so the context must not be touched
    // then.
    if (reason > UCNV_IRREGULAR)
        return;
    auto* counter = static_cast<Counter*>(const_cast<void*>(context));
    if (counter->count++ == 0)
        counter->first = static_cast<char32_t>(code_point);
    static const UChar question[] = {u'?'};
    const UChar* source = question;
    *error = U_ZERO_ERROR;
    ucnv_cbFromUWriteUChars(args, &source, question + 1, 0, error);
}

// The table when every byte maps to at most one BMP character; none otherwise.
std::unique_ptr<ByteTable> build_table(const char* name) {
    // Multi-byte encodings are turned away here and use the converter route.
    auto converter = open(name);
    if (!converter || ucnv_getMaxCharSize(converter.get()) != 1)
        return nullptr;
    UErrorCode error = U_ZERO_ERROR;
    // Stopping makes an unassigned byte show up as an error; a substitute would look like a real
    // mapping.
    ucnv_setToUCallBack(converter.get(), UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &error);
    auto table = std::make_unique<ByteTable>();
    for (int b = 0; b < 256; ++b) {
        char byte = static_cast<char>(b);
        UChar units[4];
        error = U_ZERO_ERROR;
        // Starts each byte from a clean state, so a failed one does not affect the next.
        ucnv_reset(converter.get());
        int32_t length = ucnv_toUChars(converter.get(), units, 4, &byte, 1, &error);
        if (U_FAILURE(error)) {
            table->to_unicode[b] = unassigned;
            continue;
        }
        if (length != 1 || (units[0] >= 0xD800 && units[0] <= 0xDFFF))
            return nullptr;
        table->to_unicode[b] = units[0];
        // When two bytes decode to the same character, try_emplace keeps the first, so encoding
        // picks the lower byte.
        table->from_unicode.try_emplace(units[0], static_cast<std::uint8_t>(b));
    }
    return table;
}

// A null result is remembered as well, so a multi-byte encoding is probed just once. The name
// matters only on the first call for an id; ids from 64 up go without a table.
const ByteTable* byte_table(std::uint8_t id, const char* name) {
    static std::array<std::once_flag, 64> once;
    static std::array<std::unique_ptr<ByteTable>, 64> tables;
    if (id >= once.size())
        return nullptr;
    // Concurrent first callers wait until the table is finished; later reads need no lock.
    std::call_once(once[id], [&] { tables[id] = build_table(name); });
    return tables[id].get();
}

std::optional<std::string> decode_table(const ByteTable& table, std::span<const std::byte> bytes, Faults faults) {
    std::string out;
    // Two bytes per character suit Cyrillic or Greek letters; the string grows if more are needed.
    out.reserve(bytes.size() * 2);
    for (std::byte b : bytes) {
        char32_t c = table.to_unicode[static_cast<std::uint8_t>(b)];
        if (c == unassigned) {
            if (faults == Faults::Stop)
                return std::nullopt;
            c = U'\uFFFD';
        }
        if (c < 0x80)
            out += static_cast<char>(c);
        else
            utf8::append(out, c);
    }
    return out;
}

// If the encoding lacks the euro sign, "5€" gives the bytes "5?" with unmappable 1 and first
// U+20AC.
EncodeReport encode_table(const ByteTable& table, std::string_view text) {
    EncodeReport report;
    report.bytes.reserve(text.size());
    unicode::each_code_point(text, [&](char32_t c) {
        if (auto found = table.from_unicode.find(c); found != table.from_unicode.end()) {
            report.bytes.push_back(static_cast<std::byte>(found->second));
            return;
        }
        if (report.unmappable++ == 0)
            report.first = c;
        report.bytes.push_back(std::byte{'?'});
    });
    return report;
}

std::optional<std::string> decode_converter(const char* name, std::span<const std::byte> bytes, Faults faults) {
    auto converter = open(name);
    if (!converter)
        return std::nullopt;
    UErrorCode error = U_ZERO_ERROR;
    if (faults == Faults::Replace)
        ucnv_setToUCallBack(converter.get(), to_replacement, nullptr, nullptr, nullptr, &error);
    else
        ucnv_setToUCallBack(converter.get(), UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &error);
    std::u16string units;
    std::array<UChar, 8192> buffer;
    const char* source = reinterpret_cast<const char*>(bytes.data());
    const char* limit = source + bytes.size();
    // Each pass fills at most one buffer: 20000 units come out as 8192, 8192 and 3616. ICU
    // advances `source` and keeps pending output in the converter, so an overflow means to go
    // round again with the error cleared.
    while (true) {
        UChar* target = buffer.data();
        error = U_ZERO_ERROR;
        // The flush flag is true because the whole input is supplied, so a sequence cut off at the
        // end counts as a fault.
        ucnv_toUnicode(converter.get(), &target, buffer.data() + buffer.size(), &source, limit, nullptr, true, &error);
        // Appended before the error is examined, since an overflowing pass has still produced
        // valid units.
        units.append(buffer.data(), target);
        if (error == U_BUFFER_OVERFLOW_ERROR)
            continue;
        if (U_FAILURE(error))
            return std::nullopt;
        break;
    }
    return utf16::to_utf8(units);
}

EncodeReport encode_converter(const char* name, std::string_view text) {
    EncodeReport report;
    auto converter = open(name);
    if (!converter)
        return report;
    Counter counter;
    UErrorCode error = U_ZERO_ERROR;
    ucnv_setFromUCallBack(converter.get(), from_counting, &counter, nullptr, nullptr, &error);
    std::u16string units = utf16::from_utf8(text);
    std::array<char, 8192> buffer;
    const UChar* source = units.data();
    const UChar* limit = source + units.size();
    while (true) {
        char* target = buffer.data();
        error = U_ZERO_ERROR;
        // Flushing lets a stateful encoding such as ISO-2022-JP write its closing escape sequence.
        ucnv_fromUnicode(converter.get(), &target, buffer.data() + buffer.size(), &source, limit, nullptr, true, &error);
        auto written = reinterpret_cast<const std::byte*>(buffer.data());
        report.bytes.insert(report.bytes.end(), written, reinterpret_cast<const std::byte*>(target));
        if (error != U_BUFFER_OVERFLOW_ERROR)
            break;
    }
    report.unmappable = counter.count;
    report.first = counter.first;
    return report;
}

} // namespace

// Decoding and encoding share the table of an id, whichever of them runs first.
std::optional<std::string> decode(std::uint8_t id, const char* converter, std::span<const std::byte> bytes, Faults faults) {
    if (const ByteTable* table = byte_table(id, converter))
        return decode_table(*table, bytes, faults);
    return decode_converter(converter, bytes, faults);
}

EncodeReport encode(std::uint8_t id, const char* converter, std::string_view text) {
    if (const ByteTable* table = byte_table(id, converter))
        return encode_table(*table, text);
    return encode_converter(converter, text);
}

} // namespace core::text::icu
