// The editor's faces: a run's face request answered from the process-wide
// font catalog with the face the typesetter uses for it, named for the glyph
// atlas "doc:" + its key. The document face serves from the first layout:
// the atlas draws any face from its bytes, so there is no fallback frame.
// Owned by the editor; UI thread only. Requests are remembered, and faces
// held once per key, for the editor's life.
#pragma once

#include <cstdint>
#include <functional>
#include <future>
#include <optional>
#include <string>
#include <unordered_map>

#include <asio/io_context.hpp>

#include "core/fonts/font_catalog.hpp"

namespace app::editor::fonts {

struct FaceRequest {
    std::optional<std::string> family; // the run's font family, if it names one
    bool bold = false;
    bool italic = false;
    std::int8_t generic = -1; // -1 none, 0 sans, 1 serif, 2 mono: used when the run names no family
    friend bool operator==(const FaceRequest&, const FaceRequest&) = default;
};

struct Resolved {
    std::string family;            // "doc:" + Face::key
    bool synthetic_italic = false; // the face lacks the slant wanted: the painter shears it
    core::fonts::Face face;
};

// Builds FontCatalog::shared on `pool` (the runtime's blocking pool, from
// start-up), so that no first use on the UI thread waits for the font scan;
// ready once it is built.
std::shared_future<void> warm_shared_catalog(asio::io_context& pool);

// The atlas family of a face.
std::string atlas_family(const core::fonts::Face& face);

class Registry {
public:
    // The catalog must be built already (a start-up job warms FontCatalog::shared).
    explicit Registry(const core::fonts::FontCatalog& catalog) : m_catalog(catalog) {}

    const Resolved& resolve(const FaceRequest& request);
    std::size_t size() const { return m_entries.size(); }

private:
    struct Hash {
        std::size_t operator()(const FaceRequest& r) const {
            return std::hash<std::string>{}(r.family.value_or("")) ^ (static_cast<std::size_t>(r.bold) << 1) ^
                   (static_cast<std::size_t>(r.italic) << 2) ^ (static_cast<std::size_t>(r.generic + 1) << 3);
        }
    };
    const core::fonts::FontCatalog& m_catalog;
    std::unordered_map<FaceRequest, Resolved, Hash> m_entries;
};

} // namespace app::editor::fonts
