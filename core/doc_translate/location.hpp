// Where a translatable unit lies: the section of the document (main text, a
// header, a slide, a sheet, …) and its place inside it (flow, a table cell, a
// spreadsheet cell). Plain values, compared by tag and data.
#pragma once

#include <cstdint>
#include <iterator>
#include <string>
#include <string_view>
#include <variant>

namespace core::doc_translate::locate {

struct Section {
    struct Body {
        friend bool operator==(const Body&, const Body&) = default;
    };
    struct Header {
        std::uint64_t number = 1;
        friend bool operator==(const Header&, const Header&) = default;
    };
    struct Footer {
        std::uint64_t number = 1;
        friend bool operator==(const Footer&, const Footer&) = default;
    };
    struct Footnotes {
        friend bool operator==(const Footnotes&, const Footnotes&) = default;
    };
    struct Endnotes {
        friend bool operator==(const Endnotes&, const Endnotes&) = default;
    };
    struct Comments {
        friend bool operator==(const Comments&, const Comments&) = default;
    };
    struct Slide {
        std::uint64_t number = 1;
        friend bool operator==(const Slide&, const Slide&) = default;
    };
    struct Notes {
        std::uint64_t slide = 1;
        friend bool operator==(const Notes&, const Notes&) = default;
    };
    struct Sheet {
        std::string name;
        friend bool operator==(const Sheet&, const Sheet&) = default;
    };
    struct SharedStrings {
        friend bool operator==(const SharedStrings&, const SharedStrings&) = default;
    };
    // In the stored tag order.
    std::variant<Body, Header, Footer, Footnotes, Endnotes, Comments, Slide, Notes, Sheet, SharedStrings> value;
    friend bool operator==(const Section&, const Section&) = default;
};

// The message-catalog key of a section's label, such as "doc_translate.slide".
inline std::string_view catalog_key(const Section& section) {
    static constexpr std::string_view keys[] = {
        "doc_translate.body",     "doc_translate.header", "doc_translate.footer", "doc_translate.footnotes",
        "doc_translate.endnotes", "doc_translate.comments", "doc_translate.slide", "doc_translate.notes",
        "doc_translate.sheet",    "doc_translate.shared_strings",
    };
    static_assert(std::size(keys) == std::variant_size_v<decltype(Section::value)>);
    return keys[section.value.index()];
}

struct TableCell {
    std::uint64_t table = 0; // every table start tag of the part counted from 1, nested ones too
    std::uint64_t row = 0;
    std::uint64_t cell = 0;
    friend bool operator==(const TableCell&, const TableCell&) = default;
};

struct Place {
    struct Flow {
        friend bool operator==(const Flow&, const Flow&) = default;
    };
    struct Cell {
        std::string reference; // such as "B7"
        friend bool operator==(const Cell&, const Cell&) = default;
    };
    struct SharedString {
        std::uint64_t index = 0;
        friend bool operator==(const SharedString&, const SharedString&) = default;
    };
    struct SheetName {
        friend bool operator==(const SheetName&, const SheetName&) = default;
    };
    std::variant<Flow, TableCell, Cell, SharedString, SheetName> value;
    friend bool operator==(const Place&, const Place&) = default;
};

struct Location {
    Place place;
    Section section;
    friend bool operator==(const Location&, const Location&) = default;
};

} // namespace core::doc_translate::locate
