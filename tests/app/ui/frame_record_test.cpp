/*
 * Builds small ImGui draw lists by hand and feeds them to a FrameRecord to see when it takes a
 * frame for a repeat. One test changes a single input at a time, from the drawn shapes to the
 * texture count, and the other repeats one frame around a call to forget. The record keeps state:
 * a same_as_last call both answers and sets what the next call is compared with, so the order of
 * the calls carries the meaning.
 */
#include "app/platform/frame_record.hpp"

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <imgui_internal.h>

namespace app::platform {
namespace {

// Draw data of one list with a rectangle and a text, as the toolkit builds it, then `change`.
struct Drawn {
    // The order of the members matters: list takes the address of shared, lists that of list, and
    // data is later pointed at lists. A Drawn has to stay where it was built, as a copy would
    // still point into the original.
    ImDrawListSharedData shared;
    ImDrawList list{&shared};
    ImDrawList* lists[1] = {&list};
    ImDrawData data;

    explicit Drawn(const std::function<void(ImDrawList&)>& extra = {}) {
        shared.TexUvWhitePixel = ImVec2(0.5f, 0.5f);
        list._ResetForNewFrame();
        list.PushClipRect(ImVec2(0, 0), ImVec2(200, 100));
        list.PushTextureID(reinterpret_cast<ImTextureID>(std::uintptr_t(7)));
        list.AddRectFilled(ImVec2(10, 10), ImVec2(60, 40), IM_COL32(31, 35, 40, 255));
        if (extra)
            extra(list);
        data.Valid = true;
        data.CmdLists = lists;
        data.CmdListsCount = 1;
        // Taken after extra has run, so the totals include what the case added.
        data.TotalVtxCount = list.VtxBuffer.Size;
        data.TotalIdxCount = list.IdxBuffer.Size;
        data.DisplaySize = ImVec2(200, 100);
        data.FramebufferScale = ImVec2(1, 1);
    }
};

TEST(FrameRecord, OnlyAFrameDrawnAsTheLastOneCountsAsTheSame) {
    const ImVec4 clear(0.9f, 0.9f, 0.9f, 1);
    struct Case {
        const char* name;
        std::function<void(ImDrawList&)> extra;
        int width = 200;
        ImVec4 clear;
        std::uint64_t textures = 0;
        bool same;
    };
    const std::vector<Case> cases = {
        {"the same drawing", {}, 200, clear, 0, true},
        {"a moved caret", [](ImDrawList& l) { l.AddLine(ImVec2(20, 12), ImVec2(20, 30), IM_COL32_BLACK); }, 200, clear,
         0, false},
        {"another colour", [](ImDrawList& l) { l.AddRectFilled(ImVec2(0, 0), ImVec2(1, 1), IM_COL32_WHITE); }, 200,
         clear, 0, false},
        {"another texture", [](ImDrawList& l) { l.PushTextureID(reinterpret_cast<ImTextureID>(std::uintptr_t(8))); },
         200, clear, 0, false},
        {"a wider window", {}, 201, clear, 0, false},
        {"another clear colour", {}, 200, ImVec4(0, 0, 0, 1), 0, false},
        {"a texture uploaded", {}, 200, clear, 1, false},
    };
    for (const auto& c : cases) {
        FrameRecord record;
        Drawn first;
        EXPECT_FALSE(record.same_as_last(first.data, 200, 100, clear, 0)) << "the first frame is new";
        // first and second own separate buffers, so the case that expects true shows that contents
        // are compared and not addresses.
        Drawn second(c.extra);
        EXPECT_EQ(record.same_as_last(second.data, c.width, 100, c.clear, c.textures), c.same) << c.name;
        // What was recorded last is what the next frame is held against.
        Drawn third(c.extra);
        EXPECT_TRUE(record.same_as_last(third.data, c.width, 100, c.clear, c.textures)) << c.name;
    }
}

TEST(FrameRecord, AFrameAfterTheWindowLostItsPixelsIsNew) {
    FrameRecord record;
    Drawn frame;
    const ImVec4 clear(1, 1, 1, 1);
    EXPECT_FALSE(record.same_as_last(frame.data, 200, 100, clear, 0));
    EXPECT_TRUE(record.same_as_last(frame.data, 200, 100, clear, 0));
    // After forget the identical frame counts as new once, and the call after that sees a repeat
    // again.
    record.forget();
    EXPECT_FALSE(record.same_as_last(frame.data, 200, 100, clear, 0));
    EXPECT_TRUE(record.same_as_last(frame.data, 200, 100, clear, 0));
}

} // namespace
} // namespace app::platform
