// SPDX-License-Identifier: MIT
#pragma once

#include "widgets/LoadingController.h"

#include <QVariantList>

// The subscription screen's load: the profile pulled again, the
// subscription refreshed (the holder keeps it; the status card reads it
// there), then the payment history, of which the first 20 are kept. A
// failed fetch of either looks like none.
class SubscriptionScreenData : public LoadingController
{
    Q_OBJECT
    QML_ELEMENT
    // PaymentRecord gadgets in server order.
    Q_PROPERTY(QVariantList payments READ payments NOTIFY changed)

public:
    static constexpr int ShownPayments = 20;

    explicit SubscriptionScreenData(QObject *parent = nullptr);

    QVariantList payments() const { return m_payments; }

protected:
    QCoro::Task<Apply> fetch(AccountProvider &account) override;

private:
    QVariantList m_payments;
};
