// SPDX-License-Identifier: MIT
#pragma once

#include "services/account/AccountProvider.h"
#include "support/AwaitTask.h"
#include "support/DevServer.h"
#include "support/ItemTree.h"
#include "support/UiAppRig.h"

#include <QQmlProperty>
#include <QQuickItem>
#include <QTest>

#include <memory>

// Drives the signed-in window against the account server emulator: signs
// in through the account holder, opens the account section and finds,
// scrolls to and presses items by objectName.
class AccountUiDriver {
public:
    static inline const QString DemoEmail = QStringLiteral("demo@halvex.test");
    static inline const QString DemoPassword = QStringLiteral("demo-password-1");

    AccountUiDriver(DevServer &server, const QString &coreLibrary,
                    const QString &coreFolder = QStringLiteral("/nonexistent"))
        : m_server(server)
    {
        rig = std::make_unique<UiAppRig>(coreLibrary, coreFolder);
        rig->accountSettings.defaultBaseUrl = server.apiBaseUrl();
    }

    AccountProvider &account() const { return rig->app->account(); }

    // Starts the app at the sign-in screen, large enough that the account
    // section fits without much scrolling.
    bool start()
    {
        if (!rig->start())
            return false;
        rig->window()->resize(1100, 1300);
        if (!QTest::qWaitForWindowExposed(rig->window()))
            return false;
        return QTest::qWaitFor([this] { return rig->gatePage() == QLatin1String("login"); }, 10000);
    }

    bool signInWithEmail(const QString &email, const QString &password)
    {
        if (!AwaitTask::run(account().login(email, QStringLiteral("en"), password)))
            return false;
        return waitForMain();
    }

    bool waitForMain()
    {
        return QTest::qWaitFor([this] { return rig->gatePage() == QLatin1String("main"); }, 10000)
               && QTest::qWaitFor([this] { return account().me().has_value(); }, 10000);
    }

    // The visible item called name (the first of them when none is).
    QQuickItem *item(const QString &name) const
    {
        QList<QQuickItem *> items;
        collectItems(rig->window()->contentItem(), name, items);
        for (QQuickItem *candidate : std::as_const(items)) {
            if (isShown(candidate))
                return candidate;
        }
        return items.isEmpty() ? nullptr : items.first();
    }

    bool shown(const QString &name) const
    {
        QQuickItem *found = item(name);
        return found && isShown(found);
    }

    QVariant read(const QString &name, const char *property) const
    {
        QQuickItem *found = item(name);
        return found ? QQmlProperty::read(found, QString::fromLatin1(property)) : QVariant();
    }

    bool write(const QString &name, const char *property, const QVariant &value) const
    {
        QQuickItem *found = item(name);
        return found && QQmlProperty::write(found, QString::fromLatin1(property), value);
    }

    // The main screen's stack ignores the mouse while a screen slides, and
    // what slides is not where it will be.
    bool stackSettled() const
    {
        return QTest::qWaitFor([this] { return !read(QStringLiteral("screenStack"), "busy").toBool(); }, 10000);
    }

    // Scrolls the item into its Flickable's view and clicks its centre;
    // false when it is not shown.
    bool click(const QString &name) const
    {
        // An item a Loader or a Repeater has just made is sized by its
        // layout at the next polish: until then it is 0 wide.
        if (!stackSettled() || !rig->settled())
            return false;
        QQuickItem *target = item(name);
        if (!target || !isShown(target) || target->width() <= 0)
            return false;
        reveal(target);
        if (!rig->settled())
            return false;
        const QPointF centre = target->mapToScene(QPointF(target->width() / 2, target->height() / 2));
        QTest::mouseClick(rig->window(), Qt::LeftButton, {}, centre.toPoint());
        return true;
    }

    // Waits for the item to be shown, then clicks it.
    bool clickWhenShown(const QString &name) const
    {
        if (!QTest::qWaitFor([&] { return shown(name); }, 10000))
            return false;
        return click(name);
    }

    // Drags the list down by `distance` pixels and lets go.
    void pullDown(const QString &name, int distance = 200) const
    {
        QQuickItem *list = stackSettled() ? item(name) : nullptr;
        if (!list)
            return;
        const QPoint start = list->mapToScene(QPointF(list->width() / 2, 40)).toPoint();
        QTest::mousePress(rig->window(), Qt::LeftButton, {}, start);
        for (int step = 1; step <= 10; ++step) {
            QTest::qWait(16);
            QTest::mouseMove(rig->window(), start + QPoint(0, distance * step / 10));
        }
        QTest::mouseRelease(rig->window(), Qt::LeftButton, {}, start + QPoint(0, distance));
    }

    // Opens the account section from the rail.
    bool openAccount()
    {
        if (!clickWhenShown(QStringLiteral("railDestination2")))
            return false;
        return QTest::qWaitFor([this] { return shown(QStringLiteral("accountScreen")); }, 5000);
    }

    // Pushes qrc:/Halvex/<file>.qml on the main screen's stack, as a section
    // opens its screens, and waits until it has slid in.
    bool openScreen(const QString &file, const QVariantMap &properties = {})
    {
        QObject *main = item(QStringLiteral("mainScreen"));
        QVariant opened;
        return main
               && QMetaObject::invokeMethod(
                   main, "openScreen", Q_RETURN_ARG(QVariant, opened),
                   Q_ARG(QVariant, QStringLiteral("qrc:/Halvex/") + file + QStringLiteral(".qml")),
                   Q_ARG(QVariant, properties))
               && stackSettled();
    }

    // Takes every screen off the main screen's stack.
    bool closeScreens()
    {
        QObject *main = item(QStringLiteral("mainScreen"));
        if (!main)
            return false;
        while (read(QStringLiteral("screenStack"), "depth").toInt() > 0) {
            if (!QMetaObject::invokeMethod(main, "closeScreen") || !stackSettled())
                return false;
        }
        return true;
    }

    // Whether the popup (dialog, sheet) called name is open: popups are
    // not items, so the visual tree walk does not see them.
    bool popupOpen(const QString &name) const
    {
        const auto popups = rig->window()->findChildren<QObject *>(name);
        for (QObject *popup : popups) {
            if (popup->property("opened").toBool())
                return true;
        }
        return false;
    }

    // Whether the popup is on screen at all, a closing one included: a
    // modal one takes every click until its exit transition ends.
    bool popupVisible(const QString &name) const
    {
        const auto popups = rig->window()->findChildren<QObject *>(name);
        for (QObject *popup : popups) {
            if (popup->property("visible").toBool())
                return true;
        }
        return false;
    }

    QString snackbarText() const
    {
        QList<QQuickItem *> items;
        collectItems(rig->window()->contentItem(), QStringLiteral("snackbarText"), items);
        for (QQuickItem *candidate : std::as_const(items)) {
            if (isShown(candidate))
                return QQmlProperty::read(candidate, QStringLiteral("text")).toString();
        }
        return {};
    }

    std::unique_ptr<UiAppRig> rig;

private:
    static bool isShown(QQuickItem *item)
    {
        for (QQuickItem *at = item; at; at = at->parentItem()) {
            if (!at->isVisible() || at->opacity() <= 0)
                return false;
        }
        return true;
    }

    static void reveal(QQuickItem *target)
    {
        for (QQuickItem *at = target->parentItem(); at; at = at->parentItem()) {
            if (!at->inherits("QQuickFlickable") || at->inherits("QQuickListView"))
                continue;
            auto *content = at->property("contentItem").value<QQuickItem *>();
            if (!content || !content->isAncestorOf(target))
                continue;
            const qreal top = target->mapToItem(content, QPointF(0, 0)).y();
            const qreal bottom = top + target->height();
            const qreal y = at->property("contentY").toReal();
            if (top >= y && bottom <= y + at->height())
                return;
            const qreal maxY = qMax<qreal>(0, at->property("contentHeight").toReal() - at->height());
            at->setProperty("contentY", qBound<qreal>(0, top - 40, maxY));
            return;
        }
    }

    DevServer &m_server;
};
