// Room ahead in the list a reader fills as it reads its input.
#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

namespace core::document {

// Grows `items` before it is full to about what the whole input will give,
// judged by how much of the input (`read` of `total`) has made the items so
// far. Grown by doubling, a long list of blocks is copied at last into an
// array twice its size while the old one is alive, which for a large document
// is the peak of the read; grown once to the whole when the whole is in
// reach, its last copy is made while it is shorter. Until then, and when the
// list outgrows the estimate, it doubles, so it still grows in amortised time.
template <typename T>
void make_room(std::vector<T>& items, std::size_t read, std::size_t total) {
    // A step of the input adds a few items at most; those past the margin grow as usual.
    constexpr std::size_t margin = 16;
    if (items.size() + margin < items.capacity())
        return;
    const std::size_t size = std::max(items.size(), margin);
    // A quarter more than the share read so far gives, for inputs whose end is not quite like their start.
    const double whole = read == 0 ? 0.0 : 1.25 * static_cast<double>(size) * static_cast<double>(total) / static_cast<double>(read);
    const bool in_reach = whole > 2.0 * static_cast<double>(size) && whole <= 4.0 * static_cast<double>(size);
    items.reserve(in_reach ? static_cast<std::size_t>(whole) : 2 * size);
}

} // namespace core::document
