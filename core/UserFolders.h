// SPDX-License-Identifier: MIT
// The per-user folders the core writes to, resolved from the environment of
// the moment (tests point them into the build tree).
#pragma once

#include <string>

namespace UserFolders {

std::string environment(const char *name);
std::string homeDirectory();
// $XDG_CONFIG_HOME, else ~/.config.
std::string configHome();
// $XDG_DATA_HOME, else ~/.local/share.
std::string dataHome();
// The core's own folder, where its log and its state live:
// $LOCALAPPDATA/halvex when LOCALAPPDATA is set and non-empty, else
// <dataHome>/halvex.
std::string coreDataFolder();

} // namespace UserFolders
