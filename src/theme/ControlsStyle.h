// SPDX-License-Identifier: MIT
#pragma once

// Selects the product's Qt Quick Controls style (theme/style): Material,
// with its shadows drawn only where the renderer can draw them. Call before
// any QML that imports QtQuick.Controls is loaded.
void useControlsStyle();
