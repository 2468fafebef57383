// POSIX form of the read-only whole-file mapping.
#ifndef _WIN32
#include "weights.hpp"

#include <fcntl.h>
#include <stdexcept>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace mt {

MappedFile::MappedFile(const std::string& path) {
    m_file = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (m_file < 0)
        throw std::runtime_error("cannot open " + path);
    struct stat info {};
    // An empty file is refused here because mmap rejects a length of zero.
    if (::fstat(m_file, &info) != 0 || info.st_size <= 0) {
        ::close(m_file);
        // The destructor does not run when a constructor throws, so each failure after open closes
        // the descriptor itself.
        throw std::runtime_error("cannot map " + path);
    }
    m_size = static_cast<std::uint64_t>(info.st_size);
    void* view = ::mmap(nullptr, m_size, PROT_READ, MAP_SHARED, m_file, 0);
    if (view == MAP_FAILED) {
        ::close(m_file);
        throw std::runtime_error("cannot map " + path);
    }
    m_data = view;
}

MappedFile::~MappedFile() {
    // m_data is set only once mmap has succeeded, so munmap never sees MAP_FAILED.
    if (m_data)
        ::munmap(m_data, m_size);
    if (m_file >= 0)
        ::close(m_file);
}

} // namespace mt

#endif
