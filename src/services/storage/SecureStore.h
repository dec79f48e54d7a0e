// SPDX-License-Identifier: MIT
#pragma once

#include <QString>
#include <QCoro/QCoroTask>

// Outcome of one secure-store operation. Every failure kind is distinct so
// callers can log and react to each (a missing entry is not an error).
struct SecureStoreResult {
    enum class Status { Ok, NotFound, AccessDenied, NoBackend, OtherError };

    Status status = Status::Ok;
    QString value; // the secret on a successful read
    QString error; // the backend's text on failure (never contains the secret)

    bool ok() const { return status == Status::Ok; }
    bool notFound() const { return status == Status::NotFound; }
    static QString statusName(Status s);
};

// Secrets (tokens, PIN digest and salt, generated device id) live only here.
// There is deliberately no plain-text fallback.
class SecureStore {
public:
    virtual ~SecureStore() = default;

    virtual QCoro::Task<SecureStoreResult> read(QString key) = 0;
    virtual QCoro::Task<SecureStoreResult> write(QString key, QString value) = 0;
    virtual QCoro::Task<SecureStoreResult> remove(QString key) = 0;
};
