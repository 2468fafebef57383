// Small packages written by the test itself: named entries, deflated, in the
// order given, so a case shows exactly the parts it is about.
#pragma once

#include <zip.h>

#include <string>
#include <utility>
#include <vector>

namespace core::doc_translate::testing_fixture {

using Entries = std::vector<std::pair<std::string, std::string>>;

// Empty when libzip fails.
inline std::string zip_of(const Entries& entries) {
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* buffer = zip_source_buffer_create(nullptr, 0, 0, &error);
    zip_t* archive = buffer ? zip_open_from_source(buffer, ZIP_TRUNCATE, &error) : nullptr;
    zip_error_fini(&error);
    if (!archive) {
        zip_source_free(buffer);
        return {};
    }
    zip_source_keep(buffer);
    for (const auto& [name, content] : entries) {
        zip_source_t* source = zip_source_buffer(archive, content.data(), content.size(), 0);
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

// One internal relationship of an office document kind ("header", "slide", …).
inline std::string relationship(const std::string& id, const std::string& kind, const std::string& target) {
    return R"(<Relationship Id=")" + id + R"(" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/)" +
           kind + R"(" Target=")" + target + R"("/>)";
}

inline std::string relationships(const std::string& inner) {
    return R"(<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)" +
           inner + "</Relationships>";
}

inline const char* const package_rels =
    R"(<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
    R"(<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="word/document.xml"/>)"
    R"(</Relationships>)";

// A word-processing body around `body` (w:p elements and tables).
inline std::string word_document(const std::string& body) {
    return R"(<?xml version="1.0" encoding="UTF-8"?><w:document xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main"><w:body>)" +
           body + "</w:body></w:document>";
}

// A part of that vocabulary whose root is `root` (w:hdr, w:ftr, w:footnotes, …).
inline std::string word_part(const std::string& root, const std::string& body) {
    return R"(<?xml version="1.0" encoding="UTF-8"?><)" + root +
           R"( xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main">)" + body + "</" + root + ">";
}

inline std::string word_paragraph(const std::string& text) { return "<w:p><w:r><w:t>" + text + "</w:t></w:r></w:p>"; }

} // namespace core::doc_translate::testing_fixture
