// The lock that keeps two writers of one file from losing each other's work:
// a program that reads a file and writes it back holds it from the read to
// the replace, and every replace takes it while it puts the new file in
// place, so the second writer waits and then reads what the first wrote.
// Advisory: a program that never asks for it is not held back.
#pragma once

#include <sys/types.h>

#include <filesystem>

#include "core/error/core_error.hpp"
#include "core/platform/unique_fd.hpp"

namespace core::disk {

class FileLock {
public:
    // Waits until no one else holds the lock of the file a save to `path`
    // writes (save_target). A replace renames a new file over the old one, so
    // the lock is taken on the file itself and taken again whenever the path
    // names another file once it is had; while no file is there, it is the
    // folder's, so that two writers creating the file wait for each other
    // too. A device, pipe or folder at the path takes none, nor does a file
    // system that keeps no locks. On a thread that holds the lock already it
    // is had at once, and the first one keeps it. A replace ends what the
    // lock guards: a second edit under it would build on a file another
    // writer may have locked and replaced since.
    static Result<FileLock> take(const std::filesystem::path& path);

    FileLock(FileLock&& other) noexcept;
    FileLock& operator=(FileLock&& other) noexcept;
    ~FileLock();

    // Whether this one holds a lock (not a device, and not taken again).
    bool held() const { return static_cast<bool>(m_fd); }

private:
    FileLock() = default;
    void release() noexcept;

    platform::UniqueFd m_fd;
    dev_t m_device = 0;
    ino_t m_inode = 0;
};

} // namespace core::disk
