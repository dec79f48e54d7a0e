// SPDX-License-Identifier: MIT
#include "ControlsStyle.h"

#include <QQuickStyle>

// Only names the style; Qt Quick Controls resolves it on import.
void useControlsStyle()
{
    QQuickStyle::setStyle(QStringLiteral("Halvex.Style"));
}
