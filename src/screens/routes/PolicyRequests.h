// SPDX-License-Identifier: MIT
#pragma once

#include "services/policy/PolicyProvider.h"

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#ifndef Q_MOC_RUN
#include <QCoro/QCoroTask>
#endif

// The routing rules screen's requests to the policy holder, each answered
// by its own signal so the screen can tell which one failed (the holder's
// operationFailed does not say).
class PolicyRequests : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(PolicyProvider *policy READ policy WRITE setPolicy NOTIFY policyChanged)

public:
    using QObject::QObject;

    PolicyProvider *policy() const { return m_policy; }
    void setPolicy(PolicyProvider *policy);

    // toggleFailed(code, error) when the core refuses.
    Q_INVOKABLE void setCategoryEnabled(const QString &code, bool enabled);
    // personalRuleAdded() on success, addFailed(code) for "duplicate" or
    // "domain_required". A failed save to the server is not reported.
    Q_INVOKABLE void addPersonalRule(const QString &domain, const QString &action);

signals:
    void policyChanged();
    void toggleFailed(const QString &code, const QString &error);
    void personalRuleAdded();
    void addFailed(const QString &code);

private:
    QCoro::Task<void> runToggle(QString code, bool enabled);
    QCoro::Task<void> runAdd(QString domain, QString action);

    QPointer<PolicyProvider> m_policy;
};
