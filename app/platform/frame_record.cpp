/*
 * Flattens everything that decides a frame's pixels into one byte string and compares it with the
 * string of the frame before. Two buffers take turns: the new frame is written into one, compared
 * with the other, and then the two are swapped, so their memory is reused from frame to frame.
 */
#include "app/platform/frame_record.hpp"

#include <algorithm>
#include <cstring>
#include <type_traits>

namespace app::platform {
namespace {

// Appends raw bytes to a vector it does not own; constructing it empties that vector but keeps its
// capacity.
class Bytes {
public:
    explicit Bytes(std::vector<std::byte>& out) : m_out(out) { m_out.clear(); }
    template <typename T>
    void add(const T& value) {
        static_assert(std::is_trivially_copyable_v<T>);
        raw(&value, sizeof value);
    }
    void raw(const void* data, std::size_t size) {
        const auto* bytes = static_cast<const std::byte*>(data);
        m_out.insert(m_out.end(), bytes, bytes + size);
    }

private:
    std::vector<std::byte>& m_out;
};

} // namespace

bool FrameRecord::same_as_last(const ImDrawData& draw, int width, int height, const ImVec4& clear,
                               std::uint64_t textures) {
    Bytes out(m_next);
    out.add(width), out.add(height), out.add(clear), out.add(textures);
    out.add(draw.Valid), out.add(draw.DisplayPos), out.add(draw.DisplaySize), out.add(draw.FramebufferScale);
    out.add(draw.CmdListsCount);
    for (int n = 0; n < draw.CmdListsCount; ++n) {
        const ImDrawList& list = *draw.CmdLists[n];
        // The sizes come before the contents so that equal bytes split differently between buffers
        // cannot compare as equal.
        out.add(list.VtxBuffer.Size), out.add(list.IdxBuffer.Size), out.add(list.CmdBuffer.Size);
        out.raw(list.VtxBuffer.Data, static_cast<std::size_t>(list.VtxBuffer.Size) * sizeof(ImDrawVert));
        out.raw(list.IdxBuffer.Data, static_cast<std::size_t>(list.IdxBuffer.Size) * sizeof(ImDrawIdx));
        for (const ImDrawCmd& cmd : list.CmdBuffer) {
            // Commands are added field by field, which keeps padding bytes out of the comparison.
            out.add(cmd.ClipRect), out.add(cmd.TextureId), out.add(cmd.VtxOffset), out.add(cmd.IdxOffset);
            out.add(cmd.ElemCount), out.add(cmd.UserCallback), out.add(cmd.UserCallbackData);
        }
    }
    // An empty last record, at the start or after forget, never matches, so that frame is drawn.
    const bool same = !m_last.empty() && m_last.size() == m_next.size() &&
                      std::memcmp(m_last.data(), m_next.data(), m_next.size()) == 0;
    std::swap(m_last, m_next);
    return same;
}

} // namespace app::platform
