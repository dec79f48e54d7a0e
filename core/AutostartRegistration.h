// SPDX-License-Identifier: MIT
// Registers the running executable to start with the user's sign-in: an XDG
// autostart entry on Linux, the per-user Run key on Windows.
#pragma once

#include <string>

class AutostartRegistration {
public:
    // Each returns an empty text on success, else the error.
    std::string install() const;
    std::string uninstall() const;
    bool isInstalled() const;

#ifndef _WIN32
    // $XDG_CONFIG_HOME/autostart/halvex.desktop (default ~/.config).
    static std::string entryPath();
    // The executable path quoted as one argument of a desktop entry's Exec key.
    static std::string quotedExecArgument(const std::string &path);
#endif
};
