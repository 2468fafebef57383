/*
 * Gives the package tests their scratch folders, file access, shell commands and two views of a
 * zip's entries. One view reads the archive through libzip, including the compressed bytes; the
 * other runs zipinfo through the shell helper and picks out lines of its text.
 */
#include "test_support.hpp"

#include <sys/wait.h>
#include <zip.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include "tests/support/shell.hpp"

namespace core::document::testing_support {

TempDir::TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "ravilo-package-XXXXXX").string();
    // mkdtemp replaces the trailing X characters in place, so it needs a writable buffer, and the
    // pattern holds the real folder name afterwards.
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("mkdtemp failed");
    m_path = pattern;
}

TempDir::~TempDir() {
    std::error_code ignored;
    // The overload with an error code does not throw for file system errors, which matters because
    // an exception leaving a destructor would end the test program.
    std::filesystem::remove_all(m_path, ignored);
}

std::string read_file(const std::filesystem::path& path) {
    // Binary mode keeps bytes unchanged. A file that cannot be opened reads as an empty string.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

void write_file(const std::filesystem::path& path, std::string_view bytes) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

int run(const std::filesystem::path& dir, const std::string& command, std::string* output) {
    // The && means a failed cd skips the command, and its status is what the caller gets.
    auto ran = test_support::run_shell("cd '" + dir.string() + "' && " + command);
    if (output)
        *output = std::move(ran.out);
    return ran.status;
}

std::vector<StoredEntry> stored_entries(const std::string& bytes) {
    zip_error_t error;
    // The zero tells libzip not to free the buffer, which still belongs to the caller; the bytes
    // must stay alive until the archive is discarded below.
    zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
    zip_t* zip = zip_open_from_source(source, ZIP_RDONLY, &error);
        std::vector<StoredEntry> out;
    // An archive that cannot be opened skips the loop and gives an empty list.
    for (zip_int64_t i = 0; zip && i < zip_get_num_entries(zip, 0); ++i) {
        zip_stat_t stat;
        zip_stat_index(zip, static_cast<zip_uint64_t>(i), 0, &stat);
        // The values follow the declaration order of StoredEntry. The string is sized to comp_size
        // up front because the read below fills it in place.
        StoredEntry entry{stat.name, stat.comp_method, stat.crc, stat.size, std::string(stat.comp_size, '\0')};
        // ZIP_FL_COMPRESSED returns the bytes as stored, without inflating them, so a comparison
        // also notices recompressed but equal content.
        zip_file_t* file = zip_fopen_index(zip, static_cast<zip_uint64_t>(i), ZIP_FL_COMPRESSED);
        zip_fread(file, entry.compressed.data(), entry.compressed.size());
        zip_fclose(file);
        out.push_back(std::move(entry));
    }
    if (zip)
        zip_discard(zip);
    return out;
}

std::map<std::string, std::vector<std::string>> zipinfo_fields(const std::filesystem::path& zip) {
    std::string text;
    run(zip.parent_path(), "zipinfo -v '" + zip.filename().string() + "'", &text);
    std::map<std::string, std::vector<std::string>> out;
    std::istringstream lines(text);
    std::string line, current;
    // After an entry heading, expect_name stays set across blank lines, rulers and the extra-bytes
    // notice until the entry's name appears.
    bool expect_name = false, skip_data = false;
    static const char* kept[] = {"compression method:", "file last modified on (DOS", "32-bit CRC value",
                                 "compressed size:", "uncompressed size:", "Unix file attributes", "- A subfield"};
    while (std::getline(lines, line)) {
        if (line.starts_with("Central directory entry #")) {
            expect_name = true;
            continue;
        }
        // For a blank line the search returns npos; taking the smaller of that and the size gives
        // an empty string instead of an out-of-range error.
        auto trimmed = line.substr(std::min(line.find_first_not_of(' '), line.size()));
        if (expect_name && !trimmed.empty() && !trimmed.starts_with("---") && !trimmed.starts_with("There are an extra")) {
            current = trimmed;
            expect_name = false;
            continue;
        }
        // Lines before the first entry describe the archive as a whole and are dropped.
        if (current.empty())
            continue;
        // The Zip64 record's data bytes follow on the next line.
        if (skip_data) {
            skip_data = false;
            continue;
        }
        // This test must come before the prefix loop, where such a line could be kept as a
        // subfield.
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

} // namespace core::document::testing_support
