// Data-parallel work on the shared runtime's blocking pool: work(i) for every
// i below a count, spread over pool threads and the calling thread.
#pragma once

#include <cstddef>
#include <functional>

namespace core::runtime {

// Returns when every work(i) has returned. The calling thread takes every
// index no pool thread has started, so it never waits for a free pool thread
// and may itself be one. `work` must not throw.
void spread(std::size_t count, const std::function<void(std::size_t)>& work);

} // namespace core::runtime
