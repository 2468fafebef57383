// Font faces for typesetting and the editor: the built-in Noto faces linked
// into the program, and the system's faces found through fontconfig. Looking a
// face up never fails: unknown families fall back to a built-in face.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace core::fonts {

enum class Generic : std::uint8_t { Sans, Serif, Mono };

struct BundledFace {
    std::string_view family;
    std::span<const std::byte> bytes; // static; lives as long as the program
};

// The built-in face of a generic family. Sans bold is Noto Sans SemiBold.
// Noto Sans Mono has no italic: its italic request gives the upright face.
BundledFace bundled(Generic family, bool bold, bool italic);
// family 0 sans, 1 serif, 2 mono; other numbers count as sans.
BundledFace bundled(int family, bool bold, bool italic);

// The generic family a font name suggests ("Courier New" → Mono, "Times" → Serif).
Generic guess_generic(std::string_view family_name);

using FontBytes = std::shared_ptr<const std::vector<std::byte>>;

struct Face {
    std::string family;
    bool bold = false;   // of the face itself
    bool italic = false; // of the face itself
    std::uint32_t index = 0; // face index in the font file (collections)
    FontBytes data;
    bool synthetic_italic = false; // italic was wanted but the face is upright

    // family|bold|italic|index, e.g. "Noto Sans|1|0|0".
    std::string key() const;
};

// One face known to the catalog, before its bytes are read.
struct FaceEntry {
    std::string family;
    int weight = 400;   // CSS-like: 400 regular, 700 bold
    int width = 100;    // fontconfig's: 100 normal, 75 condensed
    bool italic = false;
    std::uint32_t index = 0;
    std::filesystem::path file; // empty for a built-in face
};

class FontCatalog {
public:
    // Only the built-in faces; for tests and for machines without fontconfig.
    static FontCatalog builtin_only();
    // The built-in faces and every face fontconfig lists.
    static FontCatalog with_system_fonts();
    // The process-wide catalog, built with the system fonts on first call.
    static const FontCatalog& shared();

    // Built-in families by name first, then a system face of that family, then
    // a metric-compatible stand-in (Calibri → Carlito, Arial → Liberation Sans,
    // …), then a family fontconfig offers for the name, else the built-in face
    // of `generic` (what a document's font table says of the name), or of the
    // generic family guessed from the name; with no name, Noto Sans.
    // Safe from any thread.
    Face face(std::optional<std::string_view> family, bool bold, bool italic,
              std::optional<Generic> generic = std::nullopt) const;
    // The system face fontconfig ranks best for the generic family and style
    // that has a glyph for every one of `chars`; none when no face has them all.
    std::optional<Face> covering(std::u32string_view chars, Generic generic, bool bold, bool italic) const;
    // The built-in families first, then the other families sorted by name, without repeats.
    std::vector<std::string> families() const;

    FontCatalog(FontCatalog&& other) noexcept;

private:
    explicit FontCatalog(std::vector<FaceEntry> system);
    Face builtin_face(Generic generic, bool bold, bool italic) const;
    std::optional<Face> system_face(std::string_view family, bool bold, bool italic) const;
    Face loaded_face(const FaceEntry& entry, bool italic) const;
    FontBytes load(const FaceEntry& entry) const;

    std::vector<FaceEntry> m_system;
    mutable std::mutex m_mutex;
    mutable std::map<std::string, FontBytes> m_loaded; // by file path and index
};

} // namespace core::fonts
