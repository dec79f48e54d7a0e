// SPDX-License-Identifier: MIT
// An empty ApplicationWindow of the client's size and style: saves a PNG
// 500 ms after its first frame, then quits (as `halvex --screenshot`).
// Without a file name it stays open until it is ended (bench/idle).
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QTimer>

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    const QString target = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    QQuickStyle::setStyle(QStringLiteral("Material"));
    QQmlApplicationEngine engine;
    engine.loadData("import QtQuick\nimport QtQuick.Controls\n"
                    "ApplicationWindow { width: 1000; height: 640; visible: true; title: \"Empty\" }");
    if (engine.rootObjects().isEmpty())
        return 1;
    auto *window = qobject_cast<QQuickWindow *>(engine.rootObjects().first());
    if (target.isEmpty())
        return app.exec();
    QObject::connect(
        window, &QQuickWindow::frameSwapped, &app,
        [window, target] {
            QTimer::singleShot(500, window, [window, target] {
                window->grabWindow().save(target);
                QCoreApplication::quit();
            });
        },
        Qt::SingleShotConnection);
    return app.exec();
}
