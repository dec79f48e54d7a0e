// SPDX-License-Identifier: MIT
#pragma once

#include "services/locale/LocaleProvider.h"
#include "services/tunnel/SplitTunnelProvider.h"
#include "services/tunnel/TunnelProvider.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

class HalvexApp;

class QJSEngine;
class QQmlEngine;

// The root's state holders as QML sees them: `App.tunnel`, `App.split`, …
// One per engine, found through the engine's root; C++ keeps ownership.
class AppHolders : public QObject
{
    Q_OBJECT
    QML_NAMED_ELEMENT(App)
    QML_SINGLETON
    Q_PROPERTY(TunnelProvider *tunnel READ tunnel CONSTANT)
    Q_PROPERTY(SplitTunnelProvider *split READ split CONSTANT)
    Q_PROPERTY(LocaleProvider *locale READ locale CONSTANT)

public:
    explicit AppHolders(HalvexApp &root, QObject *parent = nullptr);

    static AppHolders *create(QQmlEngine *engine, QJSEngine *);

    TunnelProvider *tunnel() const;
    SplitTunnelProvider *split() const;
    LocaleProvider *locale() const;

private:
    HalvexApp &m_root;
};
