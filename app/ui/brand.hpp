// The brand images, built into the program: the rail's mark and the window
// icon.
#pragma once

#include <cstddef>
#include <span>
#include <string_view>

#include "app/platform/glfw_window.hpp"

namespace app::brand {

inline constexpr std::string_view mark_uri = "bytes://brand/logo-64.png";
inline constexpr float mark_points = 30; // shown fitted to 30 × 30

// The 64 × 64 mark as PNG bytes.
std::span<const std::byte> mark_png();
// The 512 × 512 icon as PNG bytes.
std::span<const std::byte> icon_png();

// RGBA pixels of a PNG; empty icon data (0 × 0, no pixels) when it does not
// decode.
platform::WindowIcon decode(std::span<const std::byte> png);
// The decoded application icon.
platform::WindowIcon app_icon();

} // namespace app::brand
