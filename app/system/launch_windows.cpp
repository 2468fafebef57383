/*
 * Hands files and addresses to the Windows shell and reads the user's locale name. UTF-8 strings
 * are widened on the way in and the locale is narrowed on the way out, while paths pass in their
 * native wide form. Opening and printing share shell, which runs a verb on a file; revealing
 * starts Explorer as a process, because selecting a file takes a command-line switch.
 */
#ifdef _WIN32
#include "app/system/launch.hpp"

#include <windows.h>
#include <shellapi.h>

namespace app::system::detail {
namespace {

std::wstring widen(std::string_view text) {
    // The conversion call treats a zero length as an error, so empty text returns early.
    if (text.empty())
        return {};
    // The first call only measures. With an explicit length no terminator is counted or written.
    int size = ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring out(static_cast<std::size_t>(size), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size);
    return out;
}

std::string narrow(std::wstring_view text) {
    if (text.empty())
        return {};
    int size = ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(size), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size, nullptr, nullptr);
    return out;
}

bool shell(const wchar_t* verb, const std::wstring& file) {
    auto result = reinterpret_cast<INT_PTR>(::ShellExecuteW(nullptr, verb, file.c_str(), nullptr, nullptr, SW_SHOWNORMAL));
    // ShellExecuteW reports errors as values up to 32.
    return result > 32;
}

core::Result<void> explorer(std::wstring argument) {
    // The command needs a writable buffer, which CreateProcessW may change.
    std::wstring command = L"explorer " + argument;
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!::CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
        return core::fail(core::CoreError::io("explorer", std::error_code(static_cast<int>(::GetLastError()), std::system_category())));
    ::CloseHandle(process.hThread);
    ::CloseHandle(process.hProcess);
    return {};
}

} // namespace

core::Result<void> open_with_system(const std::string& target) {
    if (shell(L"open", widen(target)))
        return {};
    return core::fail(core::CoreError::io(target, std::error_code(static_cast<int>(::GetLastError()), std::system_category())));
}

core::Result<void> show_in_folder(const std::filesystem::path& absolute) {
    return explorer(L"/select,\"" + absolute.native() + L"\"");
}

std::optional<std::string> locale_name() {
    wchar_t name[LOCALE_NAME_MAX_LENGTH];
    int size = ::GetUserDefaultLocaleName(name, LOCALE_NAME_MAX_LENGTH);
    // The size counts the terminator, so 0 is a failure and 1 an empty name; "en-US" gives 6 and
    // keeps 5 characters.
    if (size <= 1)
        return std::nullopt;
    return narrow(std::wstring_view(name, static_cast<std::size_t>(size - 1)));
}

void show_notification(std::string_view, std::string_view, std::string_view) {
    // The Windows build shows its notices inside the window.
}

bool print_with_system(const std::filesystem::path& absolute) {
    // Opening is tried only when the print verb could not be started.
    return shell(L"print", absolute.native()) || shell(L"open", absolute.native());
}

} // namespace app::system::detail
#endif
