/*
 * Turns the bytes of a presentation part into a texture in two steps. A first request for a part
 * starts a decode job and stores an entry, and later requests only read that entry's state.
 * Polling collects finished jobs and does the upload itself, outside the job. A bump sets the
 * entries aside instead of freeing them, so a texture id already handed out stays valid until the
 * next poll.
 */
#include "app/widgets/slide_editor/pictures.hpp"

#include <cstring>

#include <leptonica/allheaders.h>

#include "core/pdf/image_file.hpp"
#include "core/presentation/image_header.hpp"

namespace app::widgets::slide_editor {
namespace {

bool starts(std::string_view bytes, std::string_view magic) { return bytes.starts_with(magic); }

core::CoreError refused(std::string_view why) { return core::CoreError::convert(std::string(why)); }

struct Side {
    std::uint32_t width = 0, height = 0;
};

core::Result<Side> header_size(std::string_view bytes, PictureKind kind) {
    namespace image = core::document::presentation::image;
    const auto span = std::as_bytes(std::span(bytes.data(), bytes.size()));
    if (kind == PictureKind::Png || kind == PictureKind::Jpeg) {
        const image::Size size = TRY(image::read_size(span));
        return Side{size.width, size.height};
    }
    l_int32 format = 0, width = 0, height = 0, bps = 0, spp = 0, colormap = 0;
    if (pixReadHeaderMem(reinterpret_cast<const l_uint8*>(bytes.data()), bytes.size(), &format, &width, &height, &bps,
                         &spp, &colormap) != 0 ||
        width < 0 || height < 0)
        return core::fail(refused("unreadable picture header"));
    // Negative sizes were refused above, because the cast would turn −1 into 4294967295.
    return Side{std::uint32_t(width), std::uint32_t(height)};
}

} // namespace

PictureKind sniff_picture(std::string_view bytes) {
    if (starts(bytes, "\x89PNG\r\n\x1a\n"))
        return PictureKind::Png;
    if (starts(bytes, "\xFF\xD8\xFF"))
        return PictureKind::Jpeg;
    if (starts(bytes, "GIF87a") || starts(bytes, "GIF89a"))
        return PictureKind::Gif;
    // RIFF also wraps other formats such as WAV, so the name in bytes 8 to 11 decides. The length
    // test comes first because substr throws when it starts past the end.
    if (bytes.size() >= 12 && starts(bytes, "RIFF") && bytes.substr(8, 4) == "WEBP")
        return PictureKind::Webp;
    if (starts(bytes, "BM"))
        return PictureKind::Bmp;
    return PictureKind::Other;
}

core::Result<core::pdf::RgbaImage> decode_picture(std::string_view bytes) {
    const PictureKind kind = sniff_picture(bytes);
    if (kind == PictureKind::Other)
        return core::fail(refused("not a picture format the slides show"));
    const Side side = TRY(header_size(bytes, kind));
    if (side.width == 0 || side.height == 0)
        return core::fail(refused("picture has no pixels"));
    // The cap is inclusive: a side of 8192 passes and 8193 is refused.
    if (side.width > max_picture_side || side.height > max_picture_side)
        return core::fail(refused("picture is larger than 8192 × 8192 pixels"));
    const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
    auto decoded = TRY(core::pdf::decode_image(std::span(data, bytes.size()), "picture"));
    // The header may have said less than the data holds.
    if (decoded.pixels.width > max_picture_side || decoded.pixels.height > max_picture_side)
        return core::fail(refused("picture is larger than 8192 × 8192 pixels"));
    return std::move(decoded.pixels);
}

Pictures::Shown Pictures::picture(const core::document::presentation::Presentation& presentation, std::string_view part,
                                  const jobs::JobRunner* runner) {
    auto found = m_entries.find(part);
    if (found == m_entries.end()) {
        // No entry is stored here, so a later call that has a runner can still start the decode.
        if (!runner)
            return {};
        Entry entry;
        entry.generation = m_generation;
        auto bytes = presentation.part_bytes(part);
        // A failure is stored like any other entry, so the part is not read and sniffed again on
        // each request.
        if (!bytes || sniff_picture(*bytes) == PictureKind::Other)
            entry.state = State::Failed;
        else
            entry.job = runner->spawn([bytes = std::move(*bytes)](core::JobContext&) { return decode_picture(bytes); });
        found = m_entries.emplace(std::string(part), std::move(entry)).first;
    }
    const Entry& entry = found->second;
    return {entry.state, entry.state == State::Ready ? entry.texture.id() : nullptr};
}

bool Pictures::poll() {
    m_retired.clear();
    bool arrived = false;
    for (auto& [part, entry] : m_entries) {
        // Entries without a job are already settled as ready or failed.
        if (!entry.job)
            continue;
        entry.job->poll();
        auto result = entry.job->take_result();
        if (!result)
            continue;
        entry.job.reset();
        // A failed decode counts as an arrival too, since the state shown for the part has
        // changed.
        arrived = true;
        if (!*result) {
            entry.state = State::Failed;
            continue;
        }
        const auto& image = **result;
        entry.texture = platform::Texture::upload_rgba(int(image.width), int(image.height), image.pixels);
        // An upload that yields no texture ends as failed, so Ready always comes with a usable id.
        entry.state = entry.texture ? State::Ready : State::Failed;
    }
    return arrived;
}

void Pictures::bump() {
    ++m_generation;
    // Running decodes finish into handles nobody reads.
    for (auto& [part, entry] : m_entries)
        m_retired.insert_or_assign(part + "#" + std::to_string(entry.generation), std::move(entry));
    m_entries.clear();
}

} // namespace app::widgets::slide_editor
