// What the editor screen needs of the plain-text body beyond EditorBody: the
// text format a save encodes with, the bytes it was read from (for reopening
// with another encoding), whole-text replacement, and the view settings the
// screen derives from the file's extension. The body's revision is its
// edit_count(); mark_saved_at takes a revision.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "app/editor/editor_body.hpp"
#include "core/text/decode.hpp"

namespace app::editor::plain {

// The field separator of a delimited file, for the table preview.
enum class Delimiter : std::uint8_t { Comma, Tab };
// "csv" → Comma; "tsv", "tab" → Tab; ASCII case ignored.
std::optional<Delimiter> delimiter_for_extension(std::string_view extension);
// Prose files (md, markdown, txt, text, rst, srt, vtt, sub, or no extension)
// are shown in the proportional face, everything else in the monospace one.
bool monospace_for_extension(std::string_view extension);

// What a plain body is made from.
struct PlainSource {
    core::text::Decoded decoded;
    core::text::Bytes bytes; // the file as read
    bool read_only = false;  // a large text
    std::uint64_t id = 0;    // the screen's identity salted with "plain"
};

// The view switches of the plain body's toolbar.
struct ViewToggles {
    bool wrap = true;
    bool monospace = true;
    bool table_preview = false;
    friend bool operator==(const ViewToggles&, const ViewToggles&) = default;
};

class PlainBody : public EditorBody {
public:
    // Encoding, line ending and byte-order mark of the next save.
    virtual const core::text::FileEncoding& file_encoding() const = 0;
    // Not an edit: the body stays as clean or dirty as it was.
    virtual void set_file_encoding(const core::text::FileEncoding& encoding) = 0;
    virtual std::span<const std::byte> source_bytes() const = 0;
    // A transformation's result in place of the whole text: dirty, revision advanced.
    virtual void set_text(std::string text) = 0;
    // The source bytes decoded again: new text and format, clean, revision advanced.
    virtual void reopen(core::text::Decoded decoded) = 0;
    virtual void set_delimiter(std::optional<Delimiter> delimiter) = 0;
    virtual void set_monospace(bool monospace) = 0;
    virtual ViewToggles toggles() const = 0;
    virtual void set_toggles(const ViewToggles& toggles) = 0;
    // A comma- or tab-separated file, which offers the table preview.
    virtual bool has_delimiter() const = 0;
};

// The plain body's constructor as the screen is given it.
using PlainMaker = std::function<std::unique_ptr<PlainBody>(PlainSource source)>;

} // namespace app::editor::plain
