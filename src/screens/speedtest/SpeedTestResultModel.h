// SPDX-License-Identifier: MIT
#pragma once

#include "services/speedtest/SpeedTestResult.h"
#include "util/RowStore.h"

#include <QtQml/qqmlregistration.h>

// Speed test results as the screen lists them: title is the server's label,
// else its address; timestamp is the shown time text (speedTestTimestampText);
// error is "" for a success. A result is known by its time and server.
class SpeedTestResultModel : public CountedListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by SpeedTestController")

public:
    enum Role {
        ServerLabelRole = Qt::UserRole + 1,
        ServerAddressRole,
        TitleRole,
        TimestampRole,
        DownloadMbpsRole,
        UploadMbpsRole,
        LatencyMsRole,
        JitterMsRole,
        ErrorRole
    };
    Q_ENUM(Role)

    explicit SpeedTestResultModel(QObject *parent = nullptr);

    void replaceRows(const QList<SpeedTestResult> &rows) { m_rows.replace(rows); }
    const QList<SpeedTestResult> &rows() const { return m_rows.rows(); }

    QHash<int, QByteArray> roleNames() const override;

protected:
    int storedRowCount() const override { return m_rows.size(); }
    QVariant roleValue(int index, int role) const override;

private:
    static QString keyOf(const SpeedTestResult &row);

    RowStore<SpeedTestResult> m_rows;
};
