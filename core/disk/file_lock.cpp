#include "core/disk/file_lock.hpp"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <optional>
#include <cerrno>
#include <system_error>
#include <utility>
#include <vector>

#include "core/disk/files.hpp"
#include "core/platform/platform.hpp"

namespace core::disk {
namespace {

using platform::UniqueFd;

struct Held {
    dev_t device;
    ino_t inode;
};

// The locks this thread holds: asked for again (a replace inside an edit),
// one is had at once instead of waiting for itself.
thread_local std::vector<Held> held_here;

bool held_on_this_thread(const struct stat& status) {
    return std::ranges::any_of(held_here, [&](const Held& held) {
        return held.device == status.st_dev && held.inode == status.st_ino;
    });
}

CoreError io(const std::filesystem::path& path, int error) {
    return CoreError::io(path, std::error_code(error, std::generic_category()));
}

// What the lock is taken on: the file, or its folder while it has none.
struct Subject {
    UniqueFd fd;
    bool folder = false;
    struct stat status {};
};

// None for a target that is there and no regular file: it is written into, never replaced.
Result<std::optional<Subject>> open_subject(const std::filesystem::path& target, const std::filesystem::path& named) {
    Subject subject;
    struct stat status {};
    const bool exists = ::stat(target.c_str(), &status) == 0;
    if (!exists && errno != ENOENT)
        return fail(io(named, errno));
    if (exists && !S_ISREG(status.st_mode))
        return std::optional<Subject>();
    if (exists) {
        // Not blocking: a pipe swapped in since the stat has no writer to wait for.
        constexpr int flags = O_NONBLOCK | O_CLOEXEC | O_NOCTTY;
        subject.fd = UniqueFd(::open(target.c_str(), O_RDONLY | flags));
        if (!subject.fd && errno == EACCES)
            subject.fd = UniqueFd(::open(target.c_str(), O_WRONLY | flags));
        if (!subject.fd && errno != ENOENT)
            return fail(io(named, errno));
    }
    if (!subject.fd) {
        const auto folder = target.parent_path().empty() ? std::filesystem::path(".") : target.parent_path();
        subject.fd = UniqueFd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        subject.folder = true;
        if (!subject.fd)
            return fail(io(named, errno));
    }
    if (::fstat(subject.fd.get(), &subject.status) != 0)
        return fail(io(named, errno));
    if (!subject.folder && !S_ISREG(subject.status.st_mode))
        return std::optional<Subject>();
    return std::optional<Subject>(std::move(subject));
}

// Whether the path still leads where the lock is: whoever held it before may
// have renamed a new file over the one locked, or created the missing one.
bool still_names(const std::filesystem::path& target, const Subject& subject) {
    struct stat now {};
    if (subject.folder)
        return ::stat(target.c_str(), &now) != 0 && errno == ENOENT;
    return ::stat(target.c_str(), &now) == 0 && now.st_dev == subject.status.st_dev &&
           now.st_ino == subject.status.st_ino;
}

} // namespace

Result<FileLock> FileLock::take(const std::filesystem::path& path) {
    for (;;) {
        const std::filesystem::path target = save_target(path);
        auto subject = TRY(open_subject(target, path));
        if (!subject || held_on_this_thread(subject->status))
            return FileLock();
        if (int error = platform::lock_exclusive(subject->fd.get())) {
            // A file system that keeps no locks (some network mounts) is written as before: unlocked.
            if (error == ENOLCK || error == EOPNOTSUPP || error == ENOSYS || error == EINVAL)
                return FileLock();
            return fail(io(path, error));
        }
        if (!still_names(target, *subject))
            continue;
        FileLock lock;
        lock.m_fd = std::move(subject->fd);
        lock.m_device = subject->status.st_dev;
        lock.m_inode = subject->status.st_ino;
        held_here.push_back({lock.m_device, lock.m_inode});
        return lock;
    }
}

FileLock::FileLock(FileLock&& other) noexcept
    : m_fd(std::move(other.m_fd)), m_device(other.m_device), m_inode(other.m_inode) {}

FileLock& FileLock::operator=(FileLock&& other) noexcept {
    if (this != &other) {
        release();
        m_fd = std::move(other.m_fd);
        m_device = other.m_device;
        m_inode = other.m_inode;
    }
    return *this;
}

FileLock::~FileLock() { release(); }

void FileLock::release() noexcept {
    if (!m_fd)
        return;
    const auto mine = std::ranges::find_if(
        held_here, [&](const Held& held) { return held.device == m_device && held.inode == m_inode; });
    if (mine != held_here.end())
        held_here.erase(mine);
    // Closing the only descriptor of this open file ends the lock.
    m_fd.reset();
}

} // namespace core::disk
