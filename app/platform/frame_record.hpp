// What a rendered frame draws: the toolkit's draw lists, the framebuffer
// size, the clear colour and the count of texture uploads so far. A frame
// that records the same as the one on screen shows the same pixels, so the
// window neither draws nor presents it again: under a software rasteriser the
// drawing and the swap cost most of a frame, and the frames that settle
// after each input draw what the screen already shows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include <imgui.h>

namespace app::platform {

class FrameRecord {
public:
    // Records this frame; true when it equals the frame recorded last.
    bool same_as_last(const ImDrawData& draw, int width, int height, const ImVec4& clear, std::uint64_t textures);
    // The next frame counts as new whatever it draws (the window's pixels were lost).
    void forget() { m_last.clear(); }

private:
    std::vector<std::byte> m_last, m_next;
};

} // namespace app::platform
