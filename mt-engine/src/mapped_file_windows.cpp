// Windows form of the read-only whole-file mapping. Only read sharing is
// granted, so nobody can write or delete the file while a model uses it.
#ifdef _WIN32
#include "weights.hpp"

#include <stdexcept>

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

namespace mt {
namespace {

std::wstring wide_path(const std::string& path) {
    // A length of -1 makes the count include the terminator: "a.bin" gives 6. If the conversion
    // fails the result is an empty path, which CreateFileW then refuses.
    const int length = MultiByteToWideChar(CP_UTF8, 0, path.c_str(), -1, nullptr, 0);
    std::wstring wide(length > 0 ? static_cast<std::size_t>(length) : 1, L'\0');
    if (length > 0)
        MultiByteToWideChar(CP_UTF8, 0, path.c_str(), -1, wide.data(), length);
    return wide;
}

} // namespace

MappedFile::MappedFile(const std::string& path) {
    HANDLE file = CreateFileW(wide_path(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    // CreateFileW reports failure with INVALID_HANDLE_VALUE, whereas the mapping calls below
    // return null.
    if (file == INVALID_HANDLE_VALUE)
        throw std::runtime_error("cannot open " + path);
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(file, &size) || size.QuadPart <= 0) {
        CloseHandle(file);
        throw std::runtime_error("cannot map " + path);
    }
    HANDLE mapping = CreateFileMappingW(file, nullptr, PAGE_READONLY, 0, 0, nullptr);
    if (!mapping) {
        CloseHandle(file);
        throw std::runtime_error("cannot map " + path);
    }
    void* view = MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0);
    if (!view) {
        CloseHandle(mapping);
        CloseHandle(file);
        throw std::runtime_error("cannot map " + path);
    }
    // Members are set only after every step has succeeded. Until then the local handles are closed
    // by hand on each error path, since a throwing constructor gets no destructor call.
    m_file = file;
    m_mapping = mapping;
    m_data = view;
    m_size = static_cast<std::uint64_t>(size.QuadPart);
}

MappedFile::~MappedFile() {
    // Released in reverse order of creation: view, mapping, file.
    if (m_data)
        UnmapViewOfFile(m_data);
    if (m_mapping)
        CloseHandle(m_mapping);
    if (m_file)
        CloseHandle(m_file);
}

} // namespace mt

#endif
