// SPDX-License-Identifier: MIT
// Saves a PNG of an X display's root window, or of a rectangle of it:
//   grab-display FILE [X Y WIDTH HEIGHT]
// The Wine session (scripts/windows-wine-run.sh) takes its pictures of the
// Windows client with it; the machine has no ImageMagick or xwd.
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>

#include <cstdio>

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 2 && args.size() != 6) {
        std::fputs("usage: grab-display FILE [X Y WIDTH HEIGHT]\n", stderr);
        return 2;
    }
    int x = 0, y = 0, width = -1, height = -1;
    if (args.size() == 6) {
        x = args[2].toInt();
        y = args[3].toInt();
        width = args[4].toInt();
        height = args[5].toInt();
    }
    const QPixmap picture = app.primaryScreen()->grabWindow(0, x, y, width, height);
    if (picture.isNull() || !picture.save(args[1], "PNG")) {
        std::fprintf(stderr, "grab-display: cannot save %s\n", qPrintable(args[1]));
        return 1;
    }
    return 0;
}
