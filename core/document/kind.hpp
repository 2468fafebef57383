// What a file on disk is, before anything opens it: which screen takes it,
// which DocFormat reads it, whether it must be converted first. The first
// 8 KiB decide where they are conclusive, the extension where they are not.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/document/model.hpp"

namespace core::document {

enum class LegacyWordKind : std::uint8_t { Doc, Works, WordPerfect, Pages, AbiWord, StarWriter };
enum class OfficeFamily : std::uint8_t { Ooxml, Odf, Binary, StarOffice, Iwork };

class DocumentKind {
public:
    enum class Kind : std::uint8_t { Pdf, Djvu, Image, Word, Text, LegacyWord, Workbook, Presentation, Unknown };

    static constexpr DocumentKind pdf() { return {Kind::Pdf, 0}; }
    static constexpr DocumentKind djvu() { return {Kind::Djvu, 0}; }
    static constexpr DocumentKind image() { return {Kind::Image, 0}; }
    // Any format but Text (which is its own kind).
    static constexpr DocumentKind word(DocFormat f) { return {Kind::Word, static_cast<std::uint8_t>(f)}; }
    static constexpr DocumentKind text() { return {Kind::Text, 0}; }
    static constexpr DocumentKind legacy_word(LegacyWordKind k) { return {Kind::LegacyWord, static_cast<std::uint8_t>(k)}; }
    static constexpr DocumentKind workbook(OfficeFamily f) { return {Kind::Workbook, static_cast<std::uint8_t>(f)}; }
    static constexpr DocumentKind presentation(OfficeFamily f) { return {Kind::Presentation, static_cast<std::uint8_t>(f)}; }
    static constexpr DocumentKind unknown() { return {Kind::Unknown, 0}; }

    // Never fails: unreadable or unrecognised files are Unknown.
    static DocumentKind detect(const std::filesystem::path& path);

    constexpr Kind kind() const { return m_kind; }
    // The sub-kind of Word, LegacyWord, Workbook and Presentation; none for other kinds.
    std::optional<DocFormat> word_format() const;
    // The kind and sub-kind numbered as stored (kind 0..8, sub-kind by list position).
    constexpr std::uint8_t kind_number() const { return static_cast<std::uint8_t>(m_kind); }
    constexpr std::uint8_t sub_kind_number() const { return m_sub; }
    // "Pdf", "Word(Docx)", "Workbook(Ooxml)", "LegacyWord(Doc)", ...
    std::string debug() const;

    friend constexpr bool operator==(DocumentKind, DocumentKind) = default;

private:
    constexpr DocumentKind(Kind kind, std::uint8_t sub) : m_kind(kind), m_sub(sub) {}
    Kind m_kind;
    std::uint8_t m_sub;
};

// The kind of a package mimetype, by prefix (template variants included).
std::optional<DocumentKind> mimetype_kind(std::string_view mimetype);
// The 101 extensions the program opens, for the open-file dialog, in table order.
std::vector<std::string_view> open_extensions();
// The extension table's verdict for a lower-case extension without the dot.
std::optional<DocumentKind> extension_kind(std::string_view extension);

} // namespace core::document
