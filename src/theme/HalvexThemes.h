// SPDX-License-Identifier: MIT
#pragma once

#include "ThemeData.h"

// The two complete themes of the client, built from the brand palettes.
ThemeData halvexLightTheme();
ThemeData halvexDarkTheme();
