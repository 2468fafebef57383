/*
 * Writes small ZIP packages, reads back what they store, and supplies the XML parts to put in
 * them. Archives are built in memory with libzip, or by a generated Python script when the layout
 * needs a gap libzip is not asked to make. Reading goes three ways: libzip for contents, zipinfo
 * for the listed attributes, and Python for the raw local records. The external tools run in a
 * folder beside the files, and their printed text is parsed line by line.
 */
#include "tests/support/office_package.hpp"

#include <zip.h>

#include <fstream>
#include <memory>
#include <sstream>

#include "tests/support/files.hpp"
#include "tests/support/shell.hpp"
#include "tests/support/temp_dir.hpp"

namespace test_support {
namespace {

// Turns a libzip release function into a stateless deleter. Readers use zip_discard, which closes
// without writing anything.
template <auto Free>
struct CallFree {
    void operator()(auto* handle) const noexcept { Free(handle); }
};
using ZipReader = std::unique_ptr<zip_t, CallFree<zip_discard>>;
using ZipFile = std::unique_ptr<zip_file_t, CallFree<zip_fclose>>;

// Gives an empty string on a failed open or a short read, which looks the same as an entry of size
// 0.
std::string read_all(zip_t* zip, zip_uint64_t index, zip_uint64_t size, zip_flags_t flags) {
    std::string out(size, '\0');
    ZipFile file(zip_fopen_index(zip, index, flags));
    if (!file || zip_fread(file.get(), out.data(), size) != static_cast<zip_int64_t>(size))
        return {};
    return out;
}

} // namespace

std::string zip_of(const Entries& entries) {
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* buffer = zip_source_buffer_create(nullptr, 0, 0, &error);
    zip_t* archive = buffer ? zip_open_from_source(buffer, ZIP_TRUNCATE, &error) : nullptr;
    zip_error_fini(&error);
    if (!archive) {
        zip_source_free(buffer);
        return {};
    }
    // zip_close drops the archive's reference to the buffer. This extra one keeps the finished
    // bytes readable afterwards and is released at the end.
    zip_source_keep(buffer);
    for (const auto& [name, content] : entries) {
        // The source borrows the content, and libzip reads it only in zip_close, so `entries` must
        // stay alive until then.
        zip_source_t* source = zip_source_buffer(archive, content.data(), content.size(), 0);
        // A successful add hands the source to the archive; after a failed one it is still ours to
        // free.
        if (!source || zip_file_add(archive, name.c_str(), source, ZIP_FL_ENC_UTF_8) < 0) {
            zip_source_free(source);
            zip_discard(archive);
            zip_source_free(buffer);
            return {};
        }
    }
    std::string bytes;
    if (zip_close(archive) == 0 && zip_source_open(buffer) == 0) {
        char block[8192];
        for (zip_int64_t n; (n = zip_source_read(buffer, block, sizeof block)) > 0;)
            bytes.append(block, static_cast<std::size_t>(n));
        zip_source_close(buffer);
    } else {
        zip_discard(archive);
    }
    zip_source_free(buffer);
    return bytes;
}

std::string zip_with_gap(const Entries& entries, std::size_t gap) {
    TempDir dir;
    std::string script = "import zipfile\nz = zipfile.ZipFile('out.zip', 'w', zipfile.ZIP_DEFLATED)\n";
    for (std::size_t i = 0; i < entries.size(); ++i) {
        // Contents go into files named 0, 1, 2 and so on, so an entry name with folders needs no
        // matching path on disk; the name is given to zipfile separately.
        write_file(dir / std::to_string(i), entries[i].second);
        script += "z.write('" + std::to_string(i) + "', r'" + entries[i].first + "')\n";
        // zipfile places the next entry, and finally the central directory, at start_dir. Moving
        // it past the zeros keeps the gap from being overwritten.
        if (i == 0)
            script += "z.fp.write(bytes(" + std::to_string(gap) + "))\nz.start_dir = z.fp.tell()\n";
    }
    write_file(dir / "make.py", script + "z.close()\n");
    if (run_in(dir.path(), "python3 make.py") != 0)
        return {};
    return read_file(dir / "out.zip");
}

std::vector<StoredEntry> stored_entries(std::string_view bytes) {
    std::vector<StoredEntry> out;
    zip_error_t error;
    zip_error_init(&error);
    // The buffer is neither copied nor freed by libzip, so `bytes` must outlive `zip`. The
    // returned entries own their data.
    zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
    ZipReader zip(source ? zip_open_from_source(source, ZIP_RDONLY, &error) : nullptr);
    zip_error_fini(&error);
    if (!zip) {
        // Only a successful open takes over the source, so it is freed here.
        zip_source_free(source);
        return out;
    }
    for (zip_int64_t i = 0; i < zip_get_num_entries(zip.get(), 0); ++i) {
        const auto index = static_cast<zip_uint64_t>(i);
        zip_stat_t stat;
        if (zip_stat_index(zip.get(), index, 0, &stat) != 0)
            continue;
        // ZIP_FL_COMPRESSED reads the stored bytes without inflating them, so that call needs
        // comp_size and the plain one needs size.
        out.push_back({stat.name, stat.comp_method, stat.crc, stat.size,
                       read_all(zip.get(), index, stat.comp_size, ZIP_FL_COMPRESSED),
                       read_all(zip.get(), index, stat.size, 0)});
    }
    return out;
}

std::string entry_data(std::string_view zip_bytes, std::string_view name) {
    for (auto& entry : stored_entries(zip_bytes)) {
        if (entry.name == name)
            return std::move(entry.data);
    }
    return {};
}

// Walks the listing with a little state: an entry heading makes the next meaningful line the name,
// and later lines are filed under it. Entries with the same name share one list.
std::map<std::string, std::vector<std::string>> zipinfo_fields(const std::filesystem::path& zip) {
    std::string text;
    run_in(zip.parent_path(), "zipinfo -v '" + zip.filename().string() + "'", &text);
    std::map<std::string, std::vector<std::string>> out;
    std::istringstream lines(text);
    std::string line, current;
    bool expect_name = false, skip_data = false;
    static const char* kept[] = {"compression method:", "file last modified on (DOS", "32-bit CRC value",
                                 "compressed size:", "uncompressed size:", "Unix file attributes", "- A subfield"};
    while (std::getline(lines, line)) {
        if (line.starts_with("Central directory entry #")) {
            expect_name = true;
            continue;
        }
        // A blank line has no such position, and the min turns that into an empty string instead
        // of an out-of-range substr.
        auto trimmed = line.substr(std::min(line.find_first_not_of(' '), line.size()));
        if (expect_name && !trimmed.empty() && !trimmed.starts_with("---") && !trimmed.starts_with("There are an extra")) {
            current = trimmed;
            expect_name = false;
            continue;
        }
        if (current.empty())
            continue;
        // The Zip64 record's data bytes follow on the next line.
        if (skip_data) {
            skip_data = false;
            continue;
        }
        // This has to come before the prefix check, since the line would otherwise be kept as "- A
        // subfield".
        if (trimmed.find("ID 0x0001") != std::string::npos) {
            skip_data = true;
            continue;
        }
        for (const char* prefix : kept) {
            if (trimmed.starts_with(prefix))
                out[current].push_back(trimmed);
        }
    }
    return out;
}

namespace {

// Prints "name<TAB>hex of the record" per entry; ZIP64 descriptors carry
// 8-byte sizes.
constexpr std::string_view local_records_script = R"(
import struct, sys, zipfile
data = open(sys.argv[1], 'rb').read()
for info in zipfile.ZipFile(sys.argv[1]).infolist():
    at = info.header_offset
    name_size, extra_size = struct.unpack('<HH', data[at + 26:at + 30])
    end = at + 30 + name_size + extra_size + info.compress_size
    if info.flag_bits & 8:
        extra, ids, i = data[at + 30 + name_size:at + 30 + name_size + extra_size], [], 0
        while i + 4 <= len(extra):
            block, size = struct.unpack('<HH', extra[i:i + 4])
            ids.append(block)
            i += 4 + size
        end += (4 if data[end:end + 4] == b'PK\x07\x08' else 0) + (20 if 1 in ids else 12)
    print(info.filename + '\t' + data[at:end].hex())
)";

// Takes two digits per byte, so "504b" becomes "PK". A lone last digit is dropped, and stoi throws
// where a pair does not start with a hex digit.
std::string from_hex(std::string_view hex) {
    std::string out;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        out += static_cast<char>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16));
    return out;
}

} // namespace

// A record spans 30 fixed bytes, the name, the extra field and the compressed data. With a 5-byte
// name, no extra field and 10 bytes of data that is 45; a descriptor with its signature and 4-byte
// sizes adds 16, making 61. If a name occurs twice, the later record wins.
std::map<std::string, std::string> local_records(const std::filesystem::path& zip) {
    std::map<std::string, std::string> out;
    const auto script = zip.parent_path() / ".local_records.py";
    // The temporary stream closes at the end of this statement, so the script is complete on disk
    // before Python starts.
    std::ofstream(script) << local_records_script;
    std::string text;
    run_in(zip.parent_path(), "python3 '" + script.string() + "' '" + zip.string() + "'", &text);
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        // Hex holds no tab, so the last one is the separator even if the name contains tabs.
        const auto tab = line.rfind('\t');
        if (tab != std::string::npos)
            out[line.substr(0, tab)] = from_hex(std::string_view(line).substr(tab + 1));
    }
    return out;
}

// The arguments go in unescaped, here and in the builders below, so they must already be valid
// XML.
std::string relationship(const std::string& id, const std::string& kind, const std::string& target) {
    return R"(<Relationship Id=")" + id + R"(" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/)" +
           kind + R"(" Target=")" + target + R"("/>)";
}

std::string relationships(const std::string& inner) {
    return R"(<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)" +
           inner + "</Relationships>";
}

// The header's extern declaration gives this const pointer external linkage; without it the name
// would be local to this source.
const char* const package_rels =
    R"(<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
    R"(<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="word/document.xml"/>)"
    R"(</Relationships>)";

std::string word_document(const std::string& body) {
    return R"(<?xml version="1.0" encoding="UTF-8"?><w:document xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main"><w:body>)" +
           body + "</w:body></w:document>";
}

// `root` is used for both the opening and closing tag, so it must be the prefixed name alone, such
// as w:hdr, without attributes.
std::string word_part(const std::string& root, const std::string& body) {
    return R"(<?xml version="1.0" encoding="UTF-8"?><)" + root +
           R"( xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main">)" + body + "</" + root + ">";
}

std::string word_paragraph(const std::string& text) { return "<w:p><w:r><w:t>" + text + "</w:t></w:r></w:p>"; }

// Each paragraph is 4000 letters plus 33 bytes of tags. Asking for 10000 bytes gives three of
// them, 12099 bytes, and asking for 0 gives an empty string.
std::string packed_paragraphs(std::size_t bytes) {
    const auto paragraph = word_paragraph(std::string(4000, 'a'));
    std::string body;
    body.reserve(bytes + paragraph.size());
    while (body.size() < bytes)
        body += paragraph;
    return body;
}

} // namespace test_support
