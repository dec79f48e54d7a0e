// SPDX-License-Identifier: MIT
#pragma once

namespace win32 {

// halvex.exe is a GUI program (no console window of its own opens when the
// Start menu or a link starts it), so Windows gives it no standard output.
// The command-line answers (--status, --help, --version, ...) are written to
// the console of whoever started it: this attaches the parent's console and
// points stdout and stderr at it, unless they already go somewhere (a pipe,
// a file, Wine's terminal). Without a parent console it does nothing.
void useParentConsole();

} // namespace win32
