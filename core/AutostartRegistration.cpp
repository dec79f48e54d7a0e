// SPDX-License-Identifier: MIT
#include "AutostartRegistration.h"

#ifdef _WIN32

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <iterator>

namespace {

// Adds, removes and looks up a sign-in start entry for the running program, with one
// implementation for the Windows registry and another for a desktop entry file. Installing finds
// the executable's own path, quotes it for the place that will launch it, and stores it under a
// fixed name, so a repeated install replaces the earlier entry. Removal treats an entry that is
// already gone as success. No state is kept between calls: the registry value or the file is the
// whole record.
constexpr wchar_t kRunKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";
constexpr wchar_t kValueName[] = L"Halvex";

std::string registryError(const char *what, LSTATUS status)
{
    return std::string(what) + " failed (error " + std::to_string(long(status)) + ")";
}

} // namespace

std::string AutostartRegistration::install() const
{
    wchar_t path[MAX_PATH * 4] = {};
    // A path that does not fit is cut and the returned length equals the buffer size, so a length
    // at or above the size counts as failure. Otherwise a truncated path would be registered.
    const DWORD length = GetModuleFileNameW(nullptr, path, DWORD(std::size(path)));
    if (length == 0 || length >= std::size(path))
        return "cannot determine the executable path";
    // The value is run as a command line, so the quotes keep a path with spaces from being split
    // at the first one.
    const std::wstring command = L"\"" + std::wstring(path, length) + L"\"";
    HKEY key = nullptr;
    LSTATUS status = RegCreateKeyExW(HKEY_CURRENT_USER, kRunKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr);
    if (status != ERROR_SUCCESS)
        return registryError("opening the Run key", status);
    // The size is in bytes and includes the terminator: a command of 10 characters is stored as
    // (10 + 1) * 2 = 22 bytes.
    status = RegSetValueExW(key, kValueName, 0, REG_SZ, reinterpret_cast<const BYTE *>(command.c_str()),
                            DWORD((command.size() + 1) * sizeof(wchar_t)));
    RegCloseKey(key);
    return status == ERROR_SUCCESS ? std::string() : registryError("writing the Run value", status);
}

std::string AutostartRegistration::uninstall() const
{
    HKEY key = nullptr;
    LSTATUS status = RegOpenKeyExW(HKEY_CURRENT_USER, kRunKey, 0, KEY_SET_VALUE, &key);
    // Without the key there can be no value to remove, so this already is the wanted end state.
    if (status == ERROR_FILE_NOT_FOUND)
        return {};
    if (status != ERROR_SUCCESS)
        return registryError("opening the Run key", status);
    status = RegDeleteValueW(key, kValueName);
    RegCloseKey(key);
    return status == ERROR_SUCCESS || status == ERROR_FILE_NOT_FOUND ? std::string()
                                                                     : registryError("removing the Run value", status);
}

bool AutostartRegistration::isInstalled() const
{
    return RegGetValueW(HKEY_CURRENT_USER, kRunKey, kValueName, RRF_RT_REG_SZ, nullptr, nullptr, nullptr)
           == ERROR_SUCCESS;
}

#else

#include "UserFolders.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <system_error>
#include <unistd.h>

namespace {

std::string executablePath(std::string *error)
{
    std::string buffer(4096, '\0');
    // readlink adds no terminator and cuts a long target silently. A result that fills the buffer
    // may be cut, so 4095 bytes is the longest path accepted.
    const ssize_t length = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
    if (length <= 0 || std::size_t(length) >= buffer.size()) {
        *error = std::string("cannot determine the executable path: ") + std::strerror(errno);
        return {};
    }
    buffer.resize(std::size_t(length));
    return buffer;
}

std::string entryText(const std::string &execArgument)
{
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Name=Halvex\n"
           "Comment=Start Halvex when you sign in\n"
           "Exec="
           + execArgument
           + "\n"
             "Terminal=false\n"
             "X-GNOME-Autostart-enabled=true\n";
}

} // namespace

std::string AutostartRegistration::entryPath()
{
    return (std::filesystem::path(UserFolders::configHome()) / "autostart" / "halvex.desktop").string();
}

std::string AutostartRegistration::quotedExecArgument(const std::string &path)
{
    // Two layers: inside the double quotes of an Exec argument, '"', '`', '$'
    // and '\' take a backslash; the key file's own string escapes then double
    // every backslash again. '%' starts a field code and is doubled.
    std::string quoted = "\"";
    for (const char c : path) {
        switch (c) {
        case '"':
            quoted += "\\\\\"";
            break;
        case '`':
            quoted += "\\\\`";
            break;
        case '$':
            quoted += "\\\\$";
            break;
        case '\\':
            quoted += "\\\\\\\\";
            break;
        case '%':
            quoted += "%%";
            break;
        case '\n':
            quoted += "\\n";
            break;
        case '\t':
            quoted += "\\t";
            break;
        case '\r':
            quoted += "\\r";
            break;
        default:
            quoted.push_back(c);
        }
    }
    quoted.push_back('"');
    return quoted;
}

std::string AutostartRegistration::install() const
{
    namespace fs = std::filesystem;
    std::string error;
    const std::string executable = executablePath(&error);
    if (executable.empty())
        return error;

    const fs::path path = entryPath();
    std::error_code ec;
    fs::create_directories(path.parent_path(), ec);
    if (ec)
        return "cannot create " + path.parent_path().string() + ": " + ec.message();

    // Written beside the target and renamed over it, so a reader never sees
    // half an entry.
    const fs::path temporary = path.string() + ".tmp";
    {
        // The inner scope closes the stream before the rename. The explicit flush brings a write
        // error, such as a full disk, to light while the old entry is still untouched.
        std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
        file << entryText(quotedExecArgument(executable));
        if (!file.flush())
            return "cannot write " + temporary.string();
    }
    fs::rename(temporary, path, ec);
    if (ec) {
        fs::remove(temporary, ec);
        return "cannot write " + path.string();
    }
    return {};
}

std::string AutostartRegistration::uninstall() const
{
    std::error_code ec;
    // Removing a file that does not exist leaves ec clear, so a second uninstall succeeds too.
    std::filesystem::remove(entryPath(), ec);
    if (ec)
        return "cannot remove " + entryPath() + ": " + ec.message();
    return {};
}

bool AutostartRegistration::isInstalled() const
{
    // Lines are compared whole, so the switch-off keys count just in this exact spelling, without
    // spaces around the equals sign.
    std::ifstream file(entryPath());
    if (!file)
        return false;
    // A desktop that hides or disables the entry has switched it off.
    std::string line;
    while (std::getline(file, line)) {
        if (line == "Hidden=true" || line == "X-GNOME-Autostart-enabled=false")
            return false;
    }
    return true;
}

#endif
