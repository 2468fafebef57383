// The key presses of one frame as a list that widgets consume: a consumed
// press reaches no later widget (nor ImGui's own), and shortcuts fire only
// while no text field has focus. A held key repeats; a command fires on its
// press alone, so one press saves, prints or toggles bold once.
#pragma once

#include <cstdint>
#include <span>
#include <utility>
#include <vector>

struct ImGuiIO;

namespace app::ui {

// Values are GLFW's key codes, which is also how the window's backend
// indexes ImGui's key array.
enum class Key : std::uint16_t {
    Space = 32, Comma = 44, Minus = 45, Period = 46, Digit0 = 48, Digit9 = 57, Equal = 61, A = 65, B = 66, C = 67, D = 68, E = 69, F = 70,
    H = 72, I = 73, J = 74, K = 75, L = 76, N = 78, O = 79, P = 80, R = 82, S = 83, U = 85,
    V = 86, W = 87, X = 88, Y = 89, Z = 90, LeftBracket = 91, RightBracket = 93,
    Escape = 256, Enter = 257, Tab = 258, Backspace = 259, Insert = 260, Delete = 261,
    Right = 262, Left = 263, Down = 264, Up = 265, PageUp = 266, PageDown = 267, Home = 268, End = 269,
    F1 = 290, F2 = 291, F3 = 292, F4 = 293, F5 = 294, F6 = 295, F7 = 296, F8 = 297, F9 = 298,
    F10 = 299, F11 = 300, F12 = 301, KeypadSubtract = 333, KeypadAdd = 334, KeypadEnter = 335,
};

enum class Mods : std::uint8_t { None = 0, Shift = 1, Ctrl = 2, Alt = 4, Super = 8 };
constexpr Mods operator|(Mods a, Mods b) {
    return static_cast<Mods>(static_cast<std::uint8_t>(a) | static_cast<std::uint8_t>(b));
}

struct KeyPress {
    Key key;
    Mods mods = Mods::None;
    bool consumed = false;
    // The toolkit's repeat of a key held since an earlier frame.
    bool repeat = false;
};

// Whether a matcher counts a held key's repeats. Commands ignore them;
// typing and caret movement follow a held key. An ignored repeat is still
// taken, so no later widget acts on it either.
enum class Repeats : std::uint8_t { Ignored, Counted };

class KeyEvents {
public:
    // The presses of this frame, repeats marked, read from ImGui's input.
    // Keys held since presses were taken last frame get their held time
    // back first, so a held key repeats at the toolkit's pace.
    std::vector<KeyPress> read(ImGuiIO& io);

    void begin_frame(std::vector<KeyPress> presses, bool text_field_focused);

    // Takes the first unconsumed press of exactly this key and modifiers.
    bool consume(Key key, Mods mods = Mods::None, Repeats repeats = Repeats::Ignored);
    // Takes every unconsumed press of the key whose Ctrl state equals the
    // pattern's and that holds the Shift and Alt the pattern names (others
    // are ignored, as is Super); true when there was one. Keys are GLFW
    // codes, that is positions on the keyboard, so a combination works on
    // any layout.
    bool take_combination(Key key, Mods pattern, Repeats repeats = Repeats::Ignored);
    // Takes the first unconsumed press of the key held with at least `required`;
    // Shift and Alt held besides still match, Ctrl or Super not required do not.
    bool consume_with(Key key, Mods required, Repeats repeats = Repeats::Ignored);
    // Whether an unconsumed press (not a repeat) of the key came this frame,
    // whatever the modifiers.
    bool pressed(Key key) const;
    // As consume, but only while no text field has keyboard focus.
    bool shortcut(Key key, Mods mods = Mods::None);
    bool text_field_focused() const { return m_text_field_focused; }
    std::span<const KeyPress> presses() const { return m_presses; }

private:
    void hide_from_toolkit(Key key);
    template <typename Match>
    bool take(const Match& match, Repeats repeats);

    std::vector<KeyPress> m_presses;
    bool m_text_field_focused = false;
    // Keys hidden from the toolkit this frame, with the time they had been held.
    std::vector<std::pair<int, float>> m_hidden;
};

// The key map the GLFW backend installs, for contexts without a window.
void install_key_map(ImGuiIO& io);

} // namespace app::ui
