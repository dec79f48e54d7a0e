// SPDX-License-Identifier: MIT
#include "DiagnosticLog.h"

#include "UserFolders.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <system_error>

#ifdef _WIN32
#include <fstream>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

std::string timestamp()
{
    const auto now = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    const auto millis = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
    std::tm utc{};
#ifdef _WIN32
    gmtime_s(&utc, &seconds);
#else
    gmtime_r(&seconds, &utc);
#endif
    char buffer[80];
    std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", utc.tm_year + 1900, utc.tm_mon + 1,
                  utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec, int(millis));
    return buffer;
}

std::string escapedLine(std::string_view message)
{
    std::string line;
    line.reserve(message.size());
    // Bytes from 0x80 up pass unchanged, so UTF-8 text stays readable. The unsigned cast matters:
    // where char is signed, those bytes would be negative and be replaced as control characters.
    for (const char c : message) {
        if (c == '\n')
            line += "\\n";
        else if (c == '\r')
            line += "\\r";
        else if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
            line.push_back('?');
        else
            line.push_back(c);
    }
    return line;
}

void appendToFile(const std::filesystem::path &path, const std::string &line)
{
#ifdef _WIN32
    std::ofstream file(path, std::ios::app | std::ios::binary);
    file << line;
#else
    const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return;
    // The log may hold addresses the user connects to: keep it private even
    // if it was created with wider permissions earlier.
    ::fchmod(fd, 0600);
    const char *data = line.data();
    std::size_t left = line.size();
    // One write may take fewer bytes than asked, so the loop continues from where it stopped. An
    // error or a zero count gives up and leaves the line cut short.
    while (left > 0) {
        const ssize_t written = ::write(fd, data, left);
        if (written <= 0)
            break;
        data += written;
        left -= std::size_t(written);
    }
    ::close(fd);
#endif
}

} // namespace

std::string DiagnosticLog::filePath()
{
    return (std::filesystem::path(UserFolders::coreDataFolder()) / "halvex.log").string();
}

void DiagnosticLog::write(std::string_view message)
{
    namespace fs = std::filesystem;
    const std::string line = timestamp() + " " + escapedLine(message) + "\n";
    const fs::path path = filePath();

    std::lock_guard lock(m_mutex);
    std::error_code ignored;
    // The result is true just when a folder was created, so the permissions of a folder that
    // already exists are left alone.
    if (fs::create_directories(path.parent_path(), ignored)) {
#ifndef _WIN32
        ::chmod(path.parent_path().c_str(), 0700);
#endif
    }
    rotateIfFull(path.string(), line.size());
    appendToFile(path, line);
}

// Must run with the mutex held and before the append. At a limit of 2097152 bytes, a file of
// 2097100 takes a line of 52 bytes and stays, while one of 53 moves it away first. An empty or
// missing file is not moved, so a line longer than the limit is still written.
void DiagnosticLog::rotateIfFull(const std::string &path, std::size_t adding)
{
    namespace fs = std::filesystem;
    std::error_code error;
    const std::uintmax_t size = fs::file_size(path, error);
    if (error || size == 0 || size + adding <= m_maxBytes)
        return;
    fs::rename(path, path + ".1", error); // replaces an older copy
    if (error)
        fs::resize_file(path, 0, error); // never grow without bound
}
