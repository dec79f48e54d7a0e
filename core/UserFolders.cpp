// SPDX-License-Identifier: MIT
#include "UserFolders.h"

#include <cstdlib>
#include <filesystem>

#ifndef _WIN32
#include <pwd.h>
#include <unistd.h>
#endif

namespace UserFolders {

// Resolves the user's folders from environment variables, reading them anew at each call, and
// falls back to paths below the home directory. An unset variable and an empty one are treated
// alike.
std::string environment(const char *name)
{
    const char *value = std::getenv(name);
    return value ? std::string(value) : std::string();
}

std::string homeDirectory()
{
    std::string home = environment("HOME");
#ifdef _WIN32
    // HOME wins here too when it's set.
    if (home.empty())
        home = environment("USERPROFILE");
#else
    if (home.empty()) {
        // Covers a process started without HOME. getpwuid() returns null for a user id it can't
        // find, and the result then stays empty.
        if (const passwd *entry = ::getpwuid(::getuid()); entry && entry->pw_dir)
            home = entry->pw_dir;
    }
#endif
    return home;
}

std::string configHome()
{
    std::string configured = environment("XDG_CONFIG_HOME");
    if (!configured.empty())
        return configured;
    return (std::filesystem::path(homeDirectory()) / ".config").string();
}

std::string dataHome()
{
    std::string configured = environment("XDG_DATA_HOME");
    if (!configured.empty())
        return configured;
    return (std::filesystem::path(homeDirectory()) / ".local" / "share").string();
}

std::string coreDataFolder()
{
    namespace fs = std::filesystem;
    const std::string localAppData = environment("LOCALAPPDATA");
    const fs::path base = localAppData.empty() ? fs::path(dataHome()) : fs::path(localAppData);
    return (base / "halvex").string();
}

} // namespace UserFolders
