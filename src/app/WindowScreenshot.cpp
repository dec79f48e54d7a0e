// SPDX-License-Identifier: MIT
#include "WindowScreenshot.h"

#include "util/ConsoleLog.h"

#include <QCoreApplication>
#include <QImage>
#include <QPointer>
#include <QQuickWindow>
#include <QTimer>

namespace WindowScreenshot {

void saveAfterFirstFrame(QQuickWindow *window, const QString &path, int settleMs)
{
    QPointer<QQuickWindow> target(window);
    // frameSwapped comes from the render thread, so several may already be
    // queued by the time the first one is handled: act on the first only.
    auto armed = std::make_shared<bool>(true);
    QObject::connect(window, &QQuickWindow::frameSwapped, window, [=] {
        if (!std::exchange(*armed, false))
            return;
        // Let animations and late bindings settle before grabbing.
        QTimer::singleShot(settleMs, target, [=] {
            const QImage image = target->grabWindow();
            const bool saved = !image.isNull() && image.save(path, "PNG");
            consoleLog(saved ? QStringLiteral("[screenshot] saved ") + path
                             : QStringLiteral("[screenshot] FAILED to save ") + path);
            QCoreApplication::exit(saved ? 0 : 2);
        });
    });
}

} // namespace WindowScreenshot
