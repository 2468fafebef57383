/*
 * Keeps a small JSON record beside a downloaded file and judges, from local data and a server's
 * answer, whether an update exists. Reading accepts an object or an array and turns every reported
 * failure into an empty result, while writing produces the object form and reports its errors. A
 * digest recovered through cached_sha can serve as the local side of decide.
 */
#include "core/downloads/provenance.hpp"

#include <algorithm>
#include <chrono>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "core/disk/replace_file.hpp"
#include "core/wire/record.hpp"

namespace core::downloads {
namespace {

Result<Provenance> from_object(const wire::Value& value) {
    Provenance record;
    TRY(wire::read_fields(value, "struct Provenance",
                          {{"url", wire::text(record.url)},
                           {"etag", wire::optional_text(record.etag)},
                           {"sha256", wire::optional_text(record.sha256)},
                           {"size", wire::optional_uint64(record.size)},
                           {"downloaded_at", wire::optional_uint64(record.downloaded_at)}}));
    return record;
}

// The same five values in key order; missing trailing values count as absent.
Result<Provenance> from_array(const wire::Array& values) {
    // This check must come before the loop, which indexes the five readers by position. Two values
    // fill url and etag and leave the other three empty.
    TRY(wire::expect(wire::Value(values), "at most 5 values", values.size() <= 5));
    Provenance record;
    const wire::MemberReader readers[] = {wire::text(record.url), wire::optional_text(record.etag),
                                          wire::optional_text(record.sha256), wire::optional_uint64(record.size),
                                          wire::optional_uint64(record.downloaded_at)};
    for (std::size_t i = 0; i < values.size(); ++i)
        TRY(readers[i](values[i]));
    return record;
}

bool ascii_iequal(std::string_view a, std::string_view b) {
    const auto fold = [](unsigned char c) { return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c; };
    // The sizes are compared first because std::equal reads as many characters from b as a has.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) {
               return fold(static_cast<unsigned char>(x)) == fold(static_cast<unsigned char>(y));
           });
}

UpdateStatus compare(std::string_view local, std::string_view remote) {
    return ascii_iequal(local, remote) ? UpdateStatus::UpToDate : UpdateStatus::Available;
}

} // namespace

std::filesystem::path Provenance::sidecar(const std::filesystem::path& file) {
    std::filesystem::path path = file;
    // += appends without a separator and keeps the extension: model.bin becomes
    // model.bin.meta.json.
    path += ".meta.json";
    return path;
}

std::optional<Provenance> Provenance::read(const std::filesystem::path& file) {
    std::ifstream in(sidecar(file), std::ios::binary);
    if (!in)
        return std::nullopt;
    std::ostringstream text;
    text << in.rdbuf();
    if (in.bad())
        return std::nullopt;
    auto value = wire::parse(text.str());
    if (!value)
        return std::nullopt;
    auto record = value->as_array() ? from_array(*value->as_array()) : from_object(*value);
    if (!record)
        return std::nullopt;
    return std::move(*record);
}

Result<void> Provenance::write(const std::filesystem::path& file) const {
    // All five keys go in first, so the ordered JSON keeps this order and an absent value is
    // written as null instead of a missing key.
    nlohmann::ordered_json json = {{"url", url}, {"etag", nullptr}, {"sha256", nullptr}, {"size", nullptr},
                                   {"downloaded_at", nullptr}};
    if (etag)
        json["etag"] = *etag;
    if (sha256)
        json["sha256"] = *sha256;
    if (size)
        json["size"] = *size;
    if (downloaded_at)
        json["downloaded_at"] = *downloaded_at;
    std::string text;
    try {
        // dump throws when a string is not valid UTF-8; that becomes a Config error and the
        // existing sidecar is left untouched.
        text = json.dump(2);
    } catch (const nlohmann::json::exception& error) {
        return fail(CoreError::config(std::string("model provenance: ") + error.what()));
    }
    return disk::replace_file(sidecar(file), std::as_bytes(std::span(text.data(), text.size())));
}

void Provenance::remove(const std::filesystem::path& file) {
    std::error_code ignored;
    std::filesystem::remove(sidecar(file), ignored);
}

std::optional<std::string> Provenance::cached_sha(std::uint64_t file_size) const {
    // The digest counts only for the length it was recorded with: a record of 1000 bytes answers
    // for a file of 1000 and gives nothing for 999. A record without a size gives nothing either.
    if (size && *size == file_size && sha256)
        return sha256;
    return std::nullopt;
}

UpdateStatus decide(const RemoteVersion& remote, const std::optional<std::string>& local_sha,
                    const std::optional<Provenance>& local) {
    // When both digests are known they settle the matter, so equal digests mean UpToDate even if
    // the ETags differ. The digest inside local is not consulted; a caller that wants it used
    // passes it as local_sha.
    if (local_sha && remote.sha256)
        return compare(*local_sha, *remote.sha256);
    // probe stores the remote ETag after normalize_etag, so the local one must be in that same
    // form to match.
    if (local && local->etag && remote.etag)
        return compare(*local->etag, *remote.etag);
    return UpdateStatus::Unknown;
}

std::uint64_t unix_now() {
    const auto seconds =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
    // A clock set before 1970 gives a negative count, which would wrap to a huge number if cast.
    return seconds > 0 ? static_cast<std::uint64_t>(seconds) : 0;
}

} // namespace core::downloads
