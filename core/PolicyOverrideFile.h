// SPDX-License-Identifier: MIT
// The user's policy category overrides kept across runs, in the core's own
// state file beside its log ("policy-overrides.json"). A real core keeps
// what the user switched; so does this one.
#pragma once

#include <map>
#include <string>

namespace PolicyOverrideFile {

using Overrides = std::map<std::string, bool, std::less<>>;

struct Loaded {
    Overrides overrides;
    // Empty when the file was read or does not exist yet; else why it was
    // not used (the run then starts without overrides).
    std::string problem;
};

std::string filePath();

Loaded load();

// Replaces the file as a whole (a new file renamed over the old one), so a
// crash leaves either the old or the new overrides. Empty on success, else
// the error.
std::string save(const Overrides &overrides);

} // namespace PolicyOverrideFile
