// SPDX-License-Identifier: MIT
#pragma once

#ifndef Q_MOC_RUN
#include <QCoro/QCoroTask>
#endif
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

// Redeems a promo code for the promo card and the promo dialog, one at a
// time. The outcome stays for the screen to show: `errorCode` holds the
// failure's code ("promo_not_found", …; "" with `failed` for a failure
// that carried none) and `benefitDays` the days a success added.
class PromoRedeemer : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(bool failed READ failed NOTIFY changed)
    Q_PROPERTY(QString errorCode READ errorCode NOTIFY changed)
    Q_PROPERTY(bool succeeded READ succeeded NOTIFY changed)
    Q_PROPERTY(int benefitDays READ benefitDays NOTIFY changed)
    // After a success, also pull the profile and refresh the configuration
    // (not awaited).
    Q_PROPERTY(bool refreshAccount MEMBER m_refreshAccount NOTIFY changed)

public:
    explicit PromoRedeemer(QObject *parent = nullptr);

    bool busy() const { return m_busy; }
    bool failed() const { return m_failed; }
    QString errorCode() const { return m_errorCode; }
    bool succeeded() const { return m_succeeded; }
    int benefitDays() const { return m_benefitDays; }

    // Trims the code; false (nothing sent) when it is empty or a
    // redemption runs. Otherwise clears the last outcome and starts.
    Q_INVOKABLE bool submit(const QString &code);
    // Forgets the last outcome.
    Q_INVOKABLE void clear();

signals:
    void changed();
    void redeemed(int benefitDays);
    void rejected();

private:
    QCoro::Task<void> run(QString code);

    bool m_busy = false;
    bool m_failed = false;
    QString m_errorCode;
    bool m_succeeded = false;
    int m_benefitDays = 0;
    bool m_refreshAccount = false;
};
