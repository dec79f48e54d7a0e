// SPDX-License-Identifier: MIT
#pragma once

#include "widgets/LoadingController.h"

#include <QVariantList>

// The devices screen's data: the account's machines in server order (maps
// with "id", "name", "lastSeen"). A failed load keeps its text for the
// error view. remove() ends with removeFinished(ok) and then a reload.
class DevicesController : public LoadingController
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVariantList devices READ devices NOTIFY changed)

public:
    explicit DevicesController(QObject *parent = nullptr);

    QVariantList devices() const { return m_devices; }

    Q_INVOKABLE void remove(const QString &id);

signals:
    void removeFinished(bool ok);

protected:
    QCoro::Task<Apply> fetch(AccountProvider &account) override;

private:
    QCoro::Task<void> runRemove(QString id);

    QVariantList m_devices;
};
