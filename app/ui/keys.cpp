/*
 * Turns ImGui's key state into one frame's list of presses, which callers then take entry by
 * entry. read polls the key array, begin_frame stores a list, and the matchers mark entries
 * consumed so that later calls skip them. Taking a press also overwrites ImGui's own held time for
 * that key; m_hidden keeps the real time until the next read puts it back. read therefore has to
 * run once ImGui has updated its durations for the frame and before any widget looks at the keys.
 */
#include "app/ui/keys.hpp"

#include <algorithm>

#include <imgui.h>
#include <imgui_internal.h>

namespace app::ui {
namespace {

constexpr int native(Key key) { return static_cast<int>(key); }

Mods mods_of(const ImGuiIO& io) {
    Mods mods = Mods::None;
    if (io.KeyShift) mods = mods | Mods::Shift;
    if (io.KeyCtrl) mods = mods | Mods::Ctrl;
    if (io.KeyAlt) mods = mods | Mods::Alt;
    if (io.KeySuper) mods = mods | Mods::Super;
    return mods;
}

} // namespace

std::vector<KeyPress> KeyEvents::read(ImGuiIO& io) {
    // The toolkit has just added this frame's time to the stand-in duration.
    for (const auto& [code, held] : std::exchange(m_hidden, {}))
        if (io.KeysDown[code]) {
            io.KeysDownDurationPrev[code] = held;
            io.KeysDownDuration[code] = held + io.DeltaTime;
        }
    std::vector<KeyPress> presses;
    // Sampled once, so all presses of one read carry the same modifiers.
    auto mods = mods_of(io);
    auto consider = [&](int code) {
        if (code < 0 || code >= IM_ARRAYSIZE(io.KeysDown)) return;
        // A fresh press satisfies both calls; once the repeat delay has passed only the first one
        // does, and that difference marks the entry as a repeat.
        if (ImGui::IsKeyPressed(code, true))
            presses.push_back({static_cast<Key>(code), mods, false, !ImGui::IsKeyPressed(code, false)});
    };
    consider(native(Key::Space));
    consider(native(Key::Comma));
    consider(native(Key::Period));
    consider(native(Key::LeftBracket));
    consider(native(Key::RightBracket));
    for (int code = native(Key::Digit0); code <= native(Key::Digit9); ++code) consider(code);
    // The ranges rely on the codes being contiguous. They also list codes that have no enumerator,
    // such as 71 between F and H.
    for (int code = native(Key::A); code <= native(Key::Z); ++code) consider(code);
    for (int code = native(Key::Escape); code <= native(Key::End); ++code) consider(code);
    for (int code = native(Key::F1); code <= native(Key::F12); ++code) consider(code);
    consider(native(Key::Minus));
    consider(native(Key::Equal));
    consider(native(Key::KeypadSubtract));
    consider(native(Key::KeypadAdd));
    consider(native(Key::KeypadEnter));
    return presses;
}

void KeyEvents::begin_frame(std::vector<KeyPress> presses, bool text_field_focused) {
    m_presses = std::move(presses);
    m_text_field_focused = text_field_focused;
}

// ImGui's own widgets read the key array: hide the press from them too. A
// small non-zero duration reads as "held, not pressed" for the rest of the
// frame; the next read gives the held time back.
void KeyEvents::hide_from_toolkit(Key key) {
    // The list can be used without an ImGui context; there is then nothing to hide.
    if (!ImGui::GetCurrentContext()) return;
    auto& io = ImGui::GetIO();
    int code = native(key);
    if (code < 0 || code >= IM_ARRAYSIZE(io.KeysDownDuration) || !io.KeysDown[code]) return;
    const bool hidden = std::ranges::any_of(m_hidden, [code](const auto& entry) { return entry.first == code; });
    if (!hidden) m_hidden.emplace_back(code, io.KeysDownDuration[code]);
    io.KeysDownDuration[code] = 1e-6f;
    // The toolkit read a Tab at the frame's start as a move of the focus to its
    // next widget (a slider then takes typing): a Tab taken here moves none.
    if (key == Key::Tab) {
        const ImGuiContext& g = *ImGui::GetCurrentContext();
        if (g.NavMoveSubmitted && (g.NavMoveFlags & ImGuiNavMoveFlags_Tabbing)) ImGui::NavMoveRequestCancel();
    }
}

bool KeyEvents::consume(Key key, Mods mods, Repeats repeats) {
    return take([&](const KeyPress& press) { return press.key == key && press.mods == mods; }, repeats);
}

bool KeyEvents::consume_with(Key key, Mods required, Repeats repeats) {
    const auto need = static_cast<std::uint8_t>(required);
    // For required Ctrl (2) this is 1|4|2 = 7: Ctrl+Shift (3) matches, while Ctrl+Super (10)
    // leaves bit 8 over and fails.
    const auto loose = static_cast<std::uint8_t>(Mods::Shift | Mods::Alt) | need;
    return take(
        [&](const KeyPress& press) {
            const auto held = static_cast<std::uint8_t>(press.mods);
            return press.key == key && (held & need) == need && (held & ~loose) == 0;
        },
        repeats);
}

bool KeyEvents::pressed(Key key) const {
    for (const auto& press : m_presses)
        if (!press.consumed && !press.repeat && press.key == key) return true;
    return false;
}

// An ignored repeat is taken all the same but counts for nothing: a held
// Ctrl+S must neither save again nor reach a widget that would type it.
template <typename Match>
bool KeyEvents::take(const Match& match, Repeats repeats) {
    for (auto& press : m_presses) {
        if (press.consumed || !match(press)) continue;
        press.consumed = true;
        hide_from_toolkit(press.key);
        return !press.repeat || repeats == Repeats::Counted;
    }
    return false;
}

bool KeyEvents::take_combination(Key key, Mods pattern, Repeats repeats) {
    auto has = [](Mods mods, Mods bit) { return (static_cast<std::uint8_t>(mods) & static_cast<std::uint8_t>(bit)) != 0; };
    bool taken = false, counted = false;
    for (auto& press : m_presses) {
        // Ctrl must agree both ways, so a plain pattern refuses a Ctrl press; the Shift and Alt
        // tests below refuse only a missing modifier.
        if (press.consumed || press.key != key || has(press.mods, Mods::Ctrl) != has(pattern, Mods::Ctrl)) continue;
        if ((has(pattern, Mods::Shift) && !has(press.mods, Mods::Shift)) ||
            (has(pattern, Mods::Alt) && !has(press.mods, Mods::Alt)))
            continue;
        press.consumed = true;
        taken = true;
        // When every press taken is an ignored repeat, the result is false although the presses
        // are gone.
        counted = counted || !press.repeat || repeats == Repeats::Counted;
    }
    if (taken) hide_from_toolkit(key);
    return counted;
}

bool KeyEvents::shortcut(Key key, Mods mods) {
    // Returns before consuming, so the press stays in the list for the text field.
    if (m_text_field_focused) return false;
    return consume(key, mods);
}

// Points ImGui's named keys at the same array slots that read polls and hide_from_toolkit changes;
// hiding a code works on widgets because both sides share these indices.
void install_key_map(ImGuiIO& io) {
    io.KeyMap[ImGuiKey_Tab] = native(Key::Tab);
    io.KeyMap[ImGuiKey_LeftArrow] = native(Key::Left);
    io.KeyMap[ImGuiKey_RightArrow] = native(Key::Right);
    io.KeyMap[ImGuiKey_UpArrow] = native(Key::Up);
    io.KeyMap[ImGuiKey_DownArrow] = native(Key::Down);
    io.KeyMap[ImGuiKey_PageUp] = native(Key::PageUp);
    io.KeyMap[ImGuiKey_PageDown] = native(Key::PageDown);
    io.KeyMap[ImGuiKey_Home] = native(Key::Home);
    io.KeyMap[ImGuiKey_End] = native(Key::End);
    io.KeyMap[ImGuiKey_Insert] = native(Key::Insert);
    io.KeyMap[ImGuiKey_Delete] = native(Key::Delete);
    io.KeyMap[ImGuiKey_Backspace] = native(Key::Backspace);
    io.KeyMap[ImGuiKey_Space] = native(Key::Space);
    io.KeyMap[ImGuiKey_Enter] = native(Key::Enter);
    io.KeyMap[ImGuiKey_Escape] = native(Key::Escape);
    io.KeyMap[ImGuiKey_KeyPadEnter] = native(Key::KeypadEnter);
    io.KeyMap[ImGuiKey_A] = native(Key::A);
    io.KeyMap[ImGuiKey_C] = native(Key::C);
    io.KeyMap[ImGuiKey_V] = native(Key::V);
    io.KeyMap[ImGuiKey_X] = native(Key::X);
    io.KeyMap[ImGuiKey_Y] = native(Key::Y);
    io.KeyMap[ImGuiKey_Z] = native(Key::Z);
}

} // namespace app::ui
