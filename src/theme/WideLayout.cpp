// SPDX-License-Identifier: MIT
#include "WideLayout.h"

#include <algorithm>

// Applies both limits at once: 1000 by 500 fails on its shorter side, 700 by 900 on its width.
bool isWideLayout(qreal width, qreal height)
{
    return width >= 720 && std::min(width, height) >= 600;
}
