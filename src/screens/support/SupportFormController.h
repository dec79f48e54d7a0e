// SPDX-License-Identifier: MIT
#pragma once

#include "services/support/SupportType.h"

#ifndef Q_MOC_RUN
#include <QCoro/QCoroTask>
#endif
#include <QObject>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

// The ticket form's sending side: checks the description, gathers the
// diagnostic context (tunnel state, active server, and the profile's
// e-mail and plan unless anonymous) and submits through a new support
// service off the UI thread. `submitted` reports the outcome once.
class SupportFormController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool submitting READ submitting NOTIFY submittingChanged)

public:
    static constexpr int MinimumDescriptionLength = 10;

    explicit SupportFormController(QObject *parent = nullptr);

    bool submitting() const { return m_submitting; }

    // Ten or more characters once trimmed.
    Q_INVOKABLE static bool descriptionValid(const QString &description);

    // Starts a submission; false (and nothing sent) while one runs or when
    // the description is too short.
    // type: a SupportType value.
    Q_INVOKABLE bool submit(int type, const QString &description, bool attachLogs, bool anonymous);

signals:
    void submittingChanged();
    // number: the server's ticket number, undefined when it gave none.
    void submitted(bool ok, const QVariant &number);

private:
    QCoro::Task<void> send(SupportType type, QString description, bool attachLogs, bool anonymous);
    void setSubmitting(bool value);

    bool m_submitting = false;
};
