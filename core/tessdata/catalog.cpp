/*
 * Reads the model catalog from TOML and answers where a model's data is to be fetched. The field
 * tables teach the settings reader the catalog's records, and CatalogFile::parse runs on them.
 * ModelManager parses the built-in text, lays the cached remote copy over it when there is one,
 * and then gives language rows without URLs theirs from the configured sources; source looks up
 * one code and variant in that result. Dictionaries take the same path, except that their merge
 * keeps the built-in digests. Nothing is kept between calls, so each lookup parses again.
 */
#include "core/tessdata/catalog.hpp"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <span>

#include <fmt/format.h>

#include "core/config/record.hpp"
#include "core/tessdata/model_manager.hpp"
#include "core/tessdata/regular_file.hpp"

namespace core::config {

// The catalog rows are read by the settings reader, so their faults read as
// settings faults do ("missing field `code`", "invalid type", …).
#define CATALOG_RECORD(Type)                                        \
    template <>                                                     \
    struct RecordInfo<tessdata::Type> {                             \
        static constexpr std::string_view name = #Type;             \
        static std::span<const Field<tessdata::Type>> fields();     \
    }
// The specializations are all declared before any table is defined, since the tables refer to one
// another's records: CatalogFile's lists hold CatalogEntry, whose list holds VariantUrl. A new
// record type needs a line here as well as its fields() below.
CATALOG_RECORD(VariantUrl);
CATALOG_RECORD(CatalogEntry);
CATALOG_RECORD(DictionarySource);
CATALOG_RECORD(DictionaryEntry);
CATALOG_RECORD(CatalogFile);
#undef CATALOG_RECORD

namespace {
// A list that reads as empty when its key is absent.

template <typename T>
struct ListCodec : Codec<std::vector<T>> {
    // Most built-in language rows have no "urls" key and rely on this; the empty list they get is
    // what fill_source_urls looks for.
    static constexpr bool optional = true;
};
// "plain" or "uzbek"; an absent key is Plain.
struct ApostrophesCodec : LeafCodec {
    static constexpr bool optional = true;
    // Anything but a string is a type fault, and a string other than the two names a value fault.
    // The comparison is exact, so "Uzbek" with a capital is refused. On a fault out is left
    // untouched.
    static ReadResult read(const Value& value, spell::Apostrophes& out) {
        const auto* text = std::get_if<std::string>(&value.data);
        if (!text)
            return invalid_type(value, "enum Apostrophes");
        if (*text == "plain")
            out = spell::Apostrophes::Plain;
        else if (*text == "uzbek")
            out = spell::Apostrophes::Uzbek;
        else
            return invalid_value(value, "enum Apostrophes");
        return {};
    }
    // The names must stay the same as those read accepts, or a written value could not be read
    // back. Plain is written out too, although its key may be absent.
    static std::optional<std::string> line(spell::Apostrophes value) {
        return toml_string(value == spell::Apostrophes::Uzbek ? "uzbek" : "plain");
    }
};
} // namespace

std::span<const Field<tessdata::VariantUrl>> RecordInfo<tessdata::VariantUrl>::fields() {
    using tessdata::VariantUrl;
    // Static, because the returned span only points at the table and has to outlive the call. The
    // other fields() functions depend on this in the same way.
    static const Field<VariantUrl> table[] = {
        field<&VariantUrl::variant>("variant"),
        field<&VariantUrl::url>("url"),
    };
    return table;
}

std::span<const Field<tessdata::CatalogEntry>> RecordInfo<tessdata::CatalogEntry>::fields() {
    using tessdata::CatalogEntry;
    // A key added to a catalog row has no effect until it is listed here. Only "urls" has a codec
    // of its own that allows it to be missing.
    static const Field<CatalogEntry> table[] = {
        field<&CatalogEntry::code>("code"),
        field<&CatalogEntry::name>("name"),
        field<&CatalogEntry::script>("script"),
        field<&CatalogEntry::urls, ListCodec<tessdata::VariantUrl>>("urls"),
    };
    return table;
}

std::span<const Field<tessdata::DictionarySource>> RecordInfo<tessdata::DictionarySource>::fields() {
    using tessdata::DictionarySource;
    static const Field<DictionarySource> table[] = {
        field<&DictionarySource::aff_url>("aff_url"),
        field<&DictionarySource::dic_url>("dic_url"),
        field<&DictionarySource::aff_sha256>("aff_sha256"),
        field<&DictionarySource::dic_sha256>("dic_sha256"),
        field<&DictionarySource::size>("size"),
        field<&DictionarySource::license>("license"),
        field<&DictionarySource::license_url>("license_url"),
        field<&DictionarySource::author>("author"),
    };
    return table;
}

std::span<const Field<tessdata::DictionaryEntry>> RecordInfo<tessdata::DictionaryEntry>::fields() {
    using tessdata::DictionaryEntry;
    // A row may come without "source", as the built-in "kaa" row does, so code that uses an entry
    // has to test for it first.
    static const Field<DictionaryEntry> table[] = {
        field<&DictionaryEntry::code>("code"),
        field<&DictionaryEntry::name>("name"),
        field<&DictionaryEntry::apostrophes, ApostrophesCodec>("apostrophes"),
        field<&DictionaryEntry::source>("source"),
    };
    return table;
}

std::span<const Field<tessdata::CatalogFile>> RecordInfo<tessdata::CatalogFile>::fields() {
    using tessdata::CatalogFile;
    // Both top-level lists may be absent, so a remote catalog can carry languages only or
    // dictionaries only; an empty list leaves the built-in rows as they are when merged.
    static const Field<CatalogFile> table[] = {
        field<&CatalogFile::languages, ListCodec<tessdata::CatalogEntry>>("languages"),
        field<&CatalogFile::dictionaries, ListCodec<tessdata::DictionaryEntry>>("dictionaries"),
    };
    return table;
}

} // namespace core::config

namespace core::tessdata {
namespace {

CoreError invalid_catalog(std::string message) {
    // The empty test guards back(), which is undefined on an empty string; a message made only of
    // line breaks ends up empty.
    while (!message.empty() && message.back() == '\n')
        message.pop_back();
    return CoreError::config("invalid model catalog: " + message);
}

// variant_url refuses these names before it looks at the row, so a catalog that lists a URL under
// one of them still gets no answer for it.
bool reserved_variant(std::string_view variant) {
    return variant == "active" || variant == "custom" || variant == "pack";
}

// The search resumes behind the inserted text, so a replacement that itself contains the pattern
// isn't expanded again. The pattern must not be empty: it would match at every step and the loop
// would not end.
std::string replace_all(std::string text, std::string_view from, std::string_view to) {
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

} // namespace

// Works in two stages, syntax first and then the records, and both kinds of failure leave with the
// same prefix. The half-filled file is dropped when a record fails, so a caller gets a whole
// catalog or an error.
Result<CatalogFile> CatalogFile::parse(std::string_view text) {
    auto parsed = config::parse_document(text);
    if (auto* syntax = std::get_if<config::SyntaxError>(&parsed))
        return fail(invalid_catalog(syntax->text()));
    const config::Value root{std::move(std::get<config::Table>(parsed)), std::nullopt};
    CatalogFile file;
    if (auto error = config::read_record(root, file))
        return fail(invalid_catalog(error->display(text)));
    // The text goes to display as well, so it must be the same text that was parsed for the error
    // to be shown against it.
    return file;
}

std::vector<DictionaryEntry> merge_dictionaries(std::vector<DictionaryEntry> base, std::vector<DictionaryEntry> remote) {
    // Copied before base is moved into the merge, since a replaced row loses its built-in source.
    const std::vector<DictionaryEntry> pinned = base;
    std::vector<DictionaryEntry> merged = merge_catalog(std::move(base), std::move(remote));
    // The shared index is sound because merge_catalog replaces rows in place and appends new ones
    // behind them, so merged[i] still has the code of pinned[i]. A merge that sorted or removed
    // rows would put digests on the wrong dictionary.
    for (std::size_t i = 0; i < pinned.size(); ++i) {
        // A built-in row without a source has nothing to pin, so a remote row of that code brings
        // its own source, digests included. The same goes for codes the program doesn't ship.
        if (!pinned[i].source)
            continue;
        auto& source = merged[i].source;
        // A remote row that leaves out its source would otherwise take away the built-in one; here
        // the whole built-in source comes back.
        if (!source)
            source = pinned[i].source;
        // Only the two digests are forced. Addresses, size and licence details stay as the remote
        // row gives them, so a file served from a new address must still match the built-in
        // digest.
        source->aff_sha256 = pinned[i].source->aff_sha256;
        source->dic_sha256 = pinned[i].source->dic_sha256;
    }
    return merged;
}

void fill_source_urls(std::vector<CatalogEntry>& entries, const std::vector<config::ModelSource>& sources) {
    for (CatalogEntry& entry : entries) {
        // All or nothing for a row: one that lists only "best" gets no "fast" from the sources. It
        // also makes a second call leave filled rows alone.
        if (!entry.urls.empty())
            continue;
        // With the code "script/Latin", a template ending in "/{code}.traineddata" ends in
        // "/script/Latin.traineddata"; the slash goes in as it is. Without any sources the row
        // keeps an empty list, and variant_url finds nothing in it.
        for (const config::ModelSource& source : sources)
            entry.urls.push_back({source.variant, replace_all(source.url_template, "{code}", entry.code)});
    }
}

std::optional<std::string> variant_url(const CatalogEntry& entry, std::string_view variant) {
    if (reserved_variant(variant))
        return std::nullopt;
    // The first match wins if a variant is listed twice.
    for (const VariantUrl& url : entry.urls)
        if (url.variant == variant)
            return url.url;
    return std::nullopt;
}

// Tells two cases apart: no usable cache is a success holding nothing, while a cache that can't be
// opened or parsed is an error.
Result<std::optional<CatalogFile>> ModelManager::cached_remote_catalog() const {
    const path file = remote_catalog_cache();
    // Without a configured catalog URL an old cache file is ignored even if it is still on disk,
    // so clearing the setting returns to the built-in catalog.
    if (!m_settings.catalog_url || !regular_file(file))
        return std::optional<CatalogFile>();
    // Binary mode keeps the bytes as stored, with no line-end translation on Windows.
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return fail(CoreError::io_errno(file));
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (in.bad())
        return fail(CoreError::io_errno(file));
    return std::optional<CatalogFile>(TRY(CatalogFile::parse(text)));
}

Result<std::vector<CatalogEntry>> ModelManager::catalog() const {
    std::vector<CatalogEntry> languages = TRY(CatalogFile::parse(builtin_catalog_text())).languages;
    // A cache that fails to parse fails the whole call; there is no silent return to the built-in
    // rows.
    if (auto cached = TRY(cached_remote_catalog()))
        languages = merge_catalog(std::move(languages), std::move(cached->languages));
    // Has to follow the merge: a remote row replaces the built-in one whole, URLs included, and
    // may come with none. Filling earlier would leave such rows, and newly appended ones, without
    // an address.
    fill_source_urls(languages, m_settings.sources);
    return languages;
}

Result<std::vector<DictionaryEntry>> ModelManager::dictionaries() const {
    std::vector<DictionaryEntry> dictionaries = TRY(CatalogFile::parse(builtin_catalog_text())).dictionaries;
    // Uses merge_dictionaries rather than the plain merge, which would let the cached copy replace
    // the digests. No URLs are filled in afterwards, as a dictionary carries its addresses in its
    // own source.
    if (auto cached = TRY(cached_remote_catalog()))
        dictionaries = merge_dictionaries(std::move(dictionaries), std::move(cached->dictionaries));
    return dictionaries;
}

Result<Source> ModelManager::source(std::string_view code, std::string_view variant) const {
    std::vector<CatalogEntry> entries = TRY(catalog());
    // The code is compared exactly, case included, and the first row wins if a remote catalog has
    // added the same new code twice.
    auto entry = std::ranges::find(entries, code, &CatalogEntry::code);
    if (entry == entries.end())
        return fail(CoreError::model_missing(std::string(code)));
    // Two different failures are kept apart: an unknown code is a missing model, while a known
    // code with a reserved or unlisted variant is a config error. The URL is a copy of its own, so
    // moving the entry out below doesn't disturb it.
    auto url = variant_url(*entry, variant);
    if (!url)
        return fail(CoreError::config(fmt::format("no {} source for model {}", variant, code)));
    return Source{std::move(*entry), std::move(*url)};
}

} // namespace core::tessdata
