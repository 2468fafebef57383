// The pictures of one editor's slides: a part's bytes are sniffed once, its
// size read from the header (at most 8192 × 8192 pixels), decoded in a job
// and uploaded once as a texture; a placeholder shows meanwhile and for
// what cannot be shown. Entries carry the generation they were made in: a
// model replaced by a save, or a picture inserted or deleted, starts a new
// one, so a part name used again never shows the old picture.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <imgui.h>

#include "app/jobs/job_handle.hpp"
#include "app/jobs/job_runner.hpp"
#include "app/platform/texture.hpp"
#include "core/error/core_error.hpp"
#include "core/pdf/rgba_image.hpp"
#include "core/presentation/presentation.hpp"

namespace app::widgets::slide_editor {

inline constexpr std::uint32_t max_picture_side = 8192;

enum class PictureKind : std::uint8_t { Png, Jpeg, Gif, Webp, Bmp, Other };
// From the first bytes alone.
PictureKind sniff_picture(std::string_view bytes);
// Runs on a job's thread: refuses other formats and sizes past the cap
// before decoding.
core::Result<core::pdf::RgbaImage> decode_picture(std::string_view bytes);

class Pictures {
public:
    enum class State : std::uint8_t { Loading, Ready, Failed };
    struct Shown {
        State state = State::Loading;
        ImTextureID texture = nullptr;
    };
    // The part's picture, starting its decode on first sight. Without a
    // runner (headless) nothing is decoded and it stays loading.
    Shown picture(const core::document::presentation::Presentation& presentation, std::string_view part,
                  const jobs::JobRunner* runner);
    // Takes finished decodes and uploads them; true when one arrived.
    bool poll();
    void bump();
    std::uint64_t generation() const { return m_generation; }
    std::size_t size() const { return m_entries.size(); }

private:
    struct Entry {
        std::optional<jobs::JobHandle<core::pdf::RgbaImage>> job;
        platform::Texture texture;
        State state = State::Loading;
        std::uint64_t generation = 0;
    };
    std::map<std::string, Entry, std::less<>> m_entries;
    // Dropped by a bump; freed at the next poll, after the frame that may still draw them.
    std::map<std::string, Entry, std::less<>> m_retired;
    std::uint64_t m_generation = 0;
};

} // namespace app::widgets::slide_editor
