/*
 * Turns manifest text into a checked list of model files and answers questions about it: which
 * files a choice of languages needs, how many bytes they take, and whether the running app is new
 * enough. Parsing goes in two stages: the JSON readers throw on a wrong shape, which parse() turns
 * into a config error, and validate() then checks the values and returns its errors. The lookups
 * hand out pointers into the manifest's own file list, so a Selection must not outlive that list
 * or be used after it changes.
 */
#include "core/offline/model_manifest.hpp"

#include <fstream>
#include <set>
#include <sstream>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "core/downloads/model_files.hpp"
#include "core/downloads/sha256.hpp"
#include "core/version/version.hpp"

namespace core::offline {
namespace {

using nlohmann::json;

// The casts matter: std::tolower is undefined for a negative char other than EOF.
bool equal_ignoring_case(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

// nlohmann keeps the last of two equal keys; a manifest must not have any.
json parse_refusing_duplicates(std::string_view text) {
    // A stack with one set of keys for each open object, so the same name may appear in two file
    // entries but not twice in one.
    std::vector<std::set<std::string>> keys;
    json::parser_callback_t callback = [&keys](int, json::parse_event_t event, json& parsed) {
        switch (event) {
        case json::parse_event_t::object_start: keys.emplace_back(); break;
        case json::parse_event_t::object_end: keys.pop_back(); break;
        case json::parse_event_t::key:
            if (!keys.back().insert(parsed.get<std::string>()).second)
                throw std::runtime_error(fmt::format("duplicate field `{}`", parsed.get<std::string>()));
            break;
        default: break;
        }
        // Returning true keeps the value; false would make the parser discard it.
        return true;
    };
    return json::parse(text, callback);
}

// An absent key and an explicit null both give none. A value of another type makes get() throw,
// which parse() reports.
std::optional<std::string> optional_text(const json& object, const char* key) {
    auto it = object.find(key);
    if (it == object.end() || it->is_null())
        return std::nullopt;
    return it->get<std::string>();
}

// The reference points into `object`, so it is good only while the JSON tree lives. A null value
// counts as present here and is refused later by the typed read.
const json& required(const json& object, const char* key) {
    auto it = object.find(key);
    if (it == object.end())
        throw std::runtime_error(fmt::format("missing field `{}`", key));
    return *it;
}

ModelFile read_file(const json& entry) {
    if (!entry.is_object())
        throw std::runtime_error("a file entry is not an object");
    ModelFile file;
    file.path = required(entry, "path").get<std::string>();
    file.kind = required(entry, "kind").get<std::string>();
    const json& size = required(entry, "size");
    // get() converts between number types without complaint: -1 would become a huge size and 1.5
    // would become 1.
    if (!size.is_number_unsigned())
        throw std::runtime_error("`size` is not an unsigned integer");
    file.size = size.get<std::uint64_t>();
    file.sha256 = required(entry, "sha256").get<std::string>();
    file.core_id = optional_text(entry, "core_id");
    file.lang = optional_text(entry, "lang");
    return file;
}

ModelManifest read_manifest(const json& root) {
    if (!root.is_object())
        throw std::runtime_error("the manifest is not an object");
    ModelManifest manifest;
    manifest.name = optional_text(root, "name");
    manifest.core_id = required(root, "core_id").get<std::string>();
    manifest.min_app_version = optional_text(root, "min_app_version");
    const json& files = required(root, "files");
    if (!files.is_array())
        throw std::runtime_error("`files` is not an array");
    for (const auto& entry : files)
        manifest.files.push_back(read_file(entry));
    return manifest;
}

bool is_hex(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isxdigit(c) != 0; });
}

Result<void> validate(const ModelManifest& manifest) {
    TRY(downloads::checked_segment(manifest.core_id));
    if (manifest.min_app_version && !Version::parse(*manifest.min_app_version))
        return fail(CoreError::config(fmt::format("invalid app version '{}'", *manifest.min_app_version)));
    std::set<std::string> seen;
    for (const auto& file : manifest.files) {
        for (std::size_t start = 0;;) {
            std::size_t dot = file.path.find('.', start);
            TRY(downloads::checked_segment(std::string_view(file.path).substr(start, dot == std::string::npos ? std::string::npos : dot - start)));
            if (dot == std::string::npos)
                break;
            start = dot + 1;
        }
        // An entry's own core_id is optional but must equal the manifest's, and an entry that is
        // not the core must name a language. The insertion comes last and fails on a path already
        // seen, so a repeated path is refused as well.
        bool invalid = file.size == 0 || file.sha256.size() != 64 || !is_hex(file.sha256) ||
                       (file.core_id && *file.core_id != manifest.core_id) || (!file.is_core() && !file.lang) ||
                       !seen.insert(file.path).second;
        if (invalid)
            return fail(CoreError::config(fmt::format("model manifest entry {} is invalid", file.path)));
    }
    // With exactly one core file, core() has a single answer for a manifest that came from
    // parse().
    auto cores = std::count_if(manifest.files.begin(), manifest.files.end(), [](const auto& f) { return f.is_core(); });
    if (cores != 1)
        return fail(CoreError::config("model manifest must list exactly one core file"));
    return {};
}

} // namespace

std::string sha256_hex(std::span<const std::byte> bytes) {
    downloads::Sha256 digest;
    digest.update(bytes);
    return digest.hex_digest();
}

bool ModelFile::matches(std::span<const std::byte> plain) const {
    // The sizes are compared first, so data of the wrong length is refused without hashing it. The
    // digest's letter case is ignored because validate() accepts hex digits of either case.
    return plain.size() == size && equal_ignoring_case(sha256_hex(plain), sha256);
}

// The manifest gives the plain size; the stored file adds the 12-byte nonce and 16-byte tag, so
// 1000 becomes 1028. The number must stay equal to model_crypto::overhead.
std::uint64_t ModelFile::stored_size() const { return size + 28; }

std::uint64_t Selection::total() const {
    std::uint64_t total = core ? core->stored_size() : 0;
    for (const ModelFile* pack : packs)
        total += pack->stored_size();
    return total;
}

Result<ModelManifest> ModelManifest::parse(std::string_view text) {
    ModelManifest manifest;
    // The JSON library and the readers above both report by throwing; the exceptions end here, so
    // callers see only a Result.
    try {
        manifest = read_manifest(parse_refusing_duplicates(text));
    } catch (const std::exception& e) {
        return fail(CoreError::config(fmt::format("model manifest: {}", e.what())));
    }
    TRY(validate(manifest));
    return manifest;
}

Result<ModelManifest> ModelManifest::read(const std::filesystem::path& folder) {
    std::filesystem::path path = folder / "manifest.json";
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::error_code ec;
        // A file that is surely absent means the model is not there and is reported as a missing
        // core. If the lookup itself fails, its error is passed on; if the file exists but would
        // not open, permission_denied stands in for the reason.
        if (!std::filesystem::exists(path, ec) && !ec)
            return fail(CoreError::model({ModelGap::Core{}}));
        return fail(CoreError::io(path, ec ? ec : std::make_error_code(std::errc::permission_denied)));
    }
    std::stringstream text;
    // An empty file leaves `text` empty and is then refused by parse() as invalid JSON, not as a
    // read error.
    text << in.rdbuf();
    if (in.bad())
        return fail(CoreError::io(path, std::make_error_code(std::errc::io_error)));
    return parse(text.str());
}

const ModelFile* ModelManifest::core() const {
    for (const auto& file : files)
        if (file.is_core())
            return &file;
    return nullptr;
}

// The code must match exactly, case included, and the first match in manifest order is returned.
// An entry without a language equals no code.
const ModelFile* ModelManifest::pack(std::string_view code) const {
    for (const auto& file : files)
        if (!file.is_core() && file.lang == code)
            return &file;
    return nullptr;
}

std::vector<const ModelFile*> ModelManifest::packs() const {
    std::vector<const ModelFile*> out;
    for (const auto& file : files)
        if (!file.is_core())
            out.push_back(&file);
    return out;
}

std::vector<std::string> ModelManifest::codes() const {
    std::vector<std::string> out;
    for (const auto& file : files)
        if (!file.is_core() && file.lang)
            out.push_back(*file.lang);
    return out;
}

// Repeated codes are taken once, in order of first appearance: de, fr, de selects de and fr. One
// unknown code fails the whole selection, and an empty list selects the core alone.
Result<Selection> ModelManifest::selection(std::span<const std::string> wanted) const {
    Selection selection{core(), {}};
    if (!selection.core)
        return fail(CoreError::model({ModelGap::Core{}}));
    // The views point into `wanted`, which outlives this set.
    std::set<std::string_view> taken;
    for (const auto& code : wanted) {
        if (!taken.insert(code).second)
            continue;
        const ModelFile* module = pack(code);
        if (!module)
            return fail(CoreError::config(fmt::format("the offline model has no language {}", code)));
        selection.packs.push_back(module);
    }
    return selection;
}

std::optional<std::string> ModelManifest::requires_newer_app(std::string_view app_version) const {
    if (!min_app_version)
        return std::nullopt;
    auto required = Version::parse(*min_app_version), running = Version::parse(app_version);
    // An equal version is new enough: a minimum of 2.1.0 is returned for 2.0.5 but not for 2.1.0.
    // If either version does not parse, no requirement is reported.
    if (!required || !running || !(*required > *running))
        return std::nullopt;
    return min_app_version;
}

Result<void> ModelManifest::ensure_supported(std::string_view app_version) const {
    if (auto required = requires_newer_app(app_version))
        return fail(CoreError::model({ModelGap::AppOutdated{*required}}));
    return {};
}

Result<RemoteManifest> RemoteManifest::parse(std::string text) {
    // The manifest is parsed before the text is moved, and it holds its own strings, so the move
    // below cannot disturb it.
    auto manifest = TRY(ModelManifest::parse(text));
    return RemoteManifest{std::move(manifest), std::move(text)};
}

Result<std::uint64_t> RemoteManifest::download_size(std::span<const std::string> codes) const {
    auto selection = TRY(manifest.selection(codes));
    return selection.total();
}

// This and model_to_catalog() undo each other for the one code that differs; other codes pass
// through unchanged. The result may be a view of the argument, so the caller's string must outlive
// it.
std::string_view catalog_to_model(std::string_view code) { return code == "kaa" ? "kaa_Cyrl" : code; }
std::string_view model_to_catalog(std::string_view code) { return code == "kaa_Cyrl" ? "kaa" : code; }

} // namespace core::offline
