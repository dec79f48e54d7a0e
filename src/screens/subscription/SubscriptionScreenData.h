// SPDX-License-Identifier: MIT
#pragma once

#include "PaymentListModel.h"
#include "widgets/LoadingController.h"

// The subscription screen's load: the profile pulled again, the
// subscription refreshed (the holder keeps it; the status card reads it
// there), then the payment history, of which the first 20 are kept. A
// failed fetch of either looks like none.
class SubscriptionScreenData : public LoadingController {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(PaymentListModel *payments READ payments CONSTANT)

public:
    static constexpr int ShownPayments = 20;

    explicit SubscriptionScreenData(QObject *parent = nullptr);

    PaymentListModel *payments() const { return m_payments; }

protected:
    QCoro::Task<Apply> fetch(AccountProvider &account) override;

private:
    PaymentListModel *m_payments;
};
