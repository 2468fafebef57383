#include "core/doc_translate/package.hpp"

#include <algorithm>
#include <ctime>

#include "core/doc_translate/xml.hpp"
#include "core/package/zip_handles.hpp"

namespace core::doc_translate::package {
namespace {

using document::package::ZipArchive;
using document::package::ZipFile;
using document::package::ZipSource;

CoreError package_error(const zip_error_t* error) {
    if (zip_error_code_zip(error) == ZIP_ER_CRC)
        return CoreError::convert("document package: Invalid checksum");
    return CoreError::convert(std::string("document package: ") + zip_error_strerror(const_cast<zip_error_t*>(error)));
}
CoreError package_error(zip_t* archive) { return package_error(zip_get_error(archive)); }

constexpr std::string_view signature_prefixes[] = {
    "_xmlsignatures/", "META-INF/documentsignatures.xml", "META-INF/macrosignatures.xml"};

// 1980-01-01 00:00, the earliest time a ZIP entry can carry.
std::time_t zip_epoch() {
    std::tm tm{};
    tm.tm_year = 80;
    tm.tm_mday = 1;
    tm.tm_isdst = -1;
    return std::mktime(&tm);
}

Result<std::string> take_bytes(zip_source_t* source) {
    if (zip_source_open(source) < 0)
        return fail(package_error(zip_source_error(source)));
    std::string bytes;
    char block[1 << 16];
    zip_int64_t got = 0;
    while ((got = zip_source_read(source, block, sizeof block)) > 0)
        bytes.append(block, static_cast<std::size_t>(got));
    zip_source_close(source);
    if (got < 0)
        return fail(package_error(zip_source_error(source)));
    return bytes;
}

} // namespace

struct Package::Archive {
    ZipArchive zip;
};

Result<Package> Package::open(std::string_view bytes) {
    zip_error_t error;
    zip_error_init(&error);
    ZipSource source(zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error));
    if (!source)
        return fail(package_error(&error));
    ZipArchive zip(zip_open_from_source(source.get(), ZIP_RDONLY | ZIP_CHECKCONS, &error));
    if (!zip) {
        auto failure = package_error(&error);
        zip_error_fini(&error);
        return fail(std::move(failure));
    }
    source.release(); // the archive owns it now
    std::vector<std::string> names;
    const auto count = zip_get_num_entries(zip.get(), 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        const char* name = zip_get_name(zip.get(), static_cast<zip_uint64_t>(i), ZIP_FL_ENC_RAW);
        if (!name)
            return fail(package_error(zip.get()));
        names.emplace_back(name);
    }
    return Package(std::make_shared<Archive>(Archive{std::move(zip)}), std::move(names));
}

Result<std::optional<std::string>> Package::read(std::string_view name) const {
    const auto found = std::find(m_names.begin(), m_names.end(), name);
    if (found == m_names.end())
        return std::optional<std::string>();
    const auto index = static_cast<zip_uint64_t>(found - m_names.begin());
    zip_t* zip = m_archive->zip.get();
    zip_stat_t stat;
    if (zip_stat_index(zip, index, 0, &stat) < 0)
        return fail(package_error(zip));
    ZipFile file(zip_fopen_index(zip, index, 0));
    if (!file)
        return fail(package_error(zip));
    std::string bytes;
    char block[1 << 16];
    zip_int64_t got = 0;
    while ((got = zip_fread(file.get(), block, sizeof block)) > 0)
        bytes.append(block, static_cast<std::size_t>(got));
    if (got < 0)
        return fail(package_error(zip_file_get_error(file.get())));
    return std::optional<std::string>(std::move(bytes));
}

bool Package::contains(std::string_view name) const {
    return std::find(m_names.begin(), m_names.end(), name) != m_names.end();
}

Result<std::vector<Relationship>> Package::relationships(std::string_view part) const {
    using xml::Ns;
    const auto bytes = TRY(read(relationships_part(part)));
    if (!bytes)
        return std::vector<Relationship>{};
    const auto rows = TRY(xml::attribute_rows(*bytes, {Ns::PackageRelationships, "Relationship"},
                                              {{Ns::None, "Id"}, {Ns::None, "Type"}, {Ns::None, "Target"},
                                               {Ns::None, "TargetMode"}}));
    std::vector<Relationship> relationships;
    for (const auto& row : rows) {
        if (!row[0] || !row[1] || !row[2] || row[3] == "External")
            continue;
        const std::string_view type = *row[1];
        const auto slash = type.rfind('/');
        relationships.push_back({*row[0], std::string(slash == std::string_view::npos ? type : type.substr(slash + 1)),
                                 resolve_target(part, *row[2])});
    }
    return relationships;
}

bool Package::signed_package() const {
    return std::any_of(m_names.begin(), m_names.end(), [](const std::string& name) {
        return std::any_of(std::begin(signature_prefixes), std::end(signature_prefixes),
                           [&](std::string_view prefix) { return name.starts_with(prefix); });
    });
}

Result<std::string> Package::rewrite(const std::map<std::string, std::string, std::less<>>& replacements) const {
    zip_t* input = m_archive->zip.get();
    zip_error_t error;
    zip_error_init(&error);
    ZipSource target(zip_source_buffer_create(nullptr, 0, 0, &error));
    if (!target)
        return fail(package_error(&error));
    ZipArchive output(zip_open_from_source(target.get(), ZIP_TRUNCATE, &error));
    if (!output)
        return fail(package_error(&error));
    // The archive took our reference; keep one to read the result after closing.
    zip_source_t* buffer = target.release();
    zip_source_keep(buffer);
    const ZipSource keep_buffer(buffer);
    int comment_length = 0;
    if (const char* comment = zip_get_archive_comment(input, &comment_length, ZIP_FL_ENC_RAW); comment_length > 0)
        zip_set_archive_comment(output.get(), comment, static_cast<zip_uint16_t>(comment_length));
    for (zip_uint64_t i = 0; i < m_names.size(); ++i) {
        zip_stat_t stat;
        zip_stat_init(&stat);
        if (zip_stat_index(input, i, 0, &stat) < 0)
            return fail(package_error(input));
        const auto replacement = replacements.find(m_names[i]);
        zip_source_t* source = replacement == replacements.end()
                                   ? zip_source_zip(output.get(), input, i, ZIP_FL_COMPRESSED, 0, -1)
                                   : zip_source_buffer(output.get(), replacement->second.data(),
                                                       replacement->second.size(), 0);
        if (!source)
            return fail(package_error(output.get()));
        const auto added = zip_file_add(output.get(), m_names[i].c_str(), source, ZIP_FL_ENC_RAW);
        if (added < 0) {
            zip_source_free(source);
            return fail(package_error(output.get()));
        }
        const auto index = static_cast<zip_uint64_t>(added);
        const auto mtime = (stat.valid & ZIP_STAT_MTIME) ? stat.mtime : zip_epoch();
        zip_file_set_mtime(output.get(), index, mtime, 0);
        zip_uint8_t opsys = 0;
        zip_uint32_t attributes = 0;
        if (zip_file_get_external_attributes(input, i, 0, &opsys, &attributes) == 0)
            zip_file_set_external_attributes(output.get(), index, 0, opsys, attributes);
        // Also for copies: libzip would deflate a stored entry's raw data.
        if (stat.valid & ZIP_STAT_COMP_METHOD)
            zip_set_file_compression(output.get(), index, stat.comp_method, 0);
    }
    if (zip_close(output.get()) < 0)
        return fail(package_error(output.get()));
    output.release(); // closed and freed by zip_close
    return take_bytes(buffer);
}

std::string relationships_part(std::string_view part) {
    const auto slash = part.rfind('/');
    if (slash == std::string_view::npos)
        return "_rels/" + std::string(part) + ".rels";
    return std::string(part.substr(0, slash)) + "/_rels/" + std::string(part.substr(slash + 1)) + ".rels";
}

std::string resolve_target(std::string_view part, std::string_view target) {
    const auto slash = part.rfind('/');
    const std::string_view directory = slash == std::string_view::npos ? std::string_view() : part.substr(0, slash);
    std::string joined;
    if (target.starts_with('/'))
        joined = target.substr(1);
    else if (!directory.empty())
        joined = std::string(directory) + "/" + std::string(target);
    else
        joined = target;
    std::vector<std::string_view> segments;
    const std::string_view path = joined;
    for (std::size_t start = 0; start <= path.size();) {
        const auto end = std::min(path.find('/', start), path.size());
        const auto segment = path.substr(start, end - start);
        if (segment == "..") {
            if (!segments.empty())
                segments.pop_back();
        } else if (!segment.empty() && segment != ".") {
            segments.push_back(segment);
        }
        start = end + 1;
    }
    std::string resolved;
    for (std::size_t i = 0; i < segments.size(); ++i)
        resolved += (i ? "/" : "") + std::string(segments[i]);
    return resolved;
}

} // namespace core::doc_translate::package
