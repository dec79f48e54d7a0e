// SPDX-License-Identifier: MIT
#pragma once

#include "DeviceListModel.h"
#include "widgets/LoadingController.h"

// The devices screen's data: the account's machines, updated in place by
// each load. A failed load keeps its text for the error view (and the
// rows of the last good load). remove() ends with removeFinished(ok) and then a reload.
class DevicesController : public LoadingController {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(DeviceListModel *devices READ devices CONSTANT)

public:
    explicit DevicesController(QObject *parent = nullptr);

    DeviceListModel *devices() const { return m_devices; }

    Q_INVOKABLE void remove(const QString &id);

signals:
    void removeFinished(bool ok);

protected:
    QCoro::Task<Apply> fetch(AccountProvider &account) override;

private:
    QCoro::Task<void> runRemove(QString id);

    DeviceListModel *m_devices;
};
