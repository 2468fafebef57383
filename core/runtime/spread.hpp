// Data-parallel work on the shared runtime's blocking pool: work(i) for every
// i below a count, spread over pool threads and the calling thread.
#pragma once

#include <cstddef>
#include <functional>

namespace core::runtime {

// Returns when every work(i) has returned. The calling thread runs index 0,
// then every index no pool thread has started, so it never waits for a free
// pool thread and may itself be one. When work throws, the first exception
// reaches the caller after every index has been run.
void spread(std::size_t count, const std::function<void(std::size_t)>& work);

} // namespace core::runtime
