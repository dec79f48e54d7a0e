// SPDX-License-Identifier: MIT
#include "KeychainSecureStore.h"

#include "services/storage/KeyringPresence.h"
#include "util/ConsoleLog.h"

#include <QCoro/QCoroSignal>

#include <memory>

// Maps each keychain operation onto a QtKeychain job and its error onto a status of the store. The
// three operations only prepare a job and hand it to finish(), which owns it, starts it, awaits
// its signal and builds the result. Failures are therefore translated and logged in one place, and
// reach the caller as a status with a text.
SecureStoreResult::Status KeychainSecureStore::statusOf(QKeychain::Error error)
{
    switch (error) {
    case QKeychain::NoError:
        return SecureStoreResult::Status::Ok;
    case QKeychain::EntryNotFound:
        return SecureStoreResult::Status::NotFound;
    case QKeychain::AccessDenied:
    case QKeychain::AccessDeniedByUser:
        return SecureStoreResult::Status::AccessDenied;
    case QKeychain::NoBackendAvailable:
    case QKeychain::NotImplemented:
        return SecureStoreResult::Status::NoBackend;
    // With no default label, a compiler that checks enum switches can point out a newly added
    // error; a value not listed still ends as OtherError.
    case QKeychain::CouldNotDeleteEntry:
    case QKeychain::OtherError:
        break;
    }
    return SecureStoreResult::Status::OtherError;
}

namespace {

// One line per failure kind; the key is named, its value never.
void logFailure(const QString &operation, const QString &key, const SecureStoreResult &result)
{
    switch (result.status) {
    case SecureStoreResult::Status::Ok:
        return;
    case SecureStoreResult::Status::NotFound:
        if (operation != QLatin1String("read"))
            consoleLog(QStringLiteral("[secure_store] %1 %2: no such entry").arg(operation, key));
        return;
    case SecureStoreResult::Status::AccessDenied:
        consoleLog(QStringLiteral("[secure_store] %1 %2: access denied (%3)").arg(operation, key, result.error));
        return;
    case SecureStoreResult::Status::NoBackend:
        consoleLog(
            QStringLiteral("[secure_store] %1 %2: no keychain available (%3)").arg(operation, key, result.error));
        return;
    case SecureStoreResult::Status::OtherError:
        consoleLog(QStringLiteral("[secure_store] %1 %2 failed: %3").arg(operation, key, result.error));
        return;
    }
}

} // namespace

KeychainSecureStore::KeychainSecureStore(const QString &service) : m_service(service) { }

QCoro::Task<SecureStoreResult> KeychainSecureStore::read(QString key)
{
    // Passed on as a raw pointer without a parent; finish() takes ownership of it.
    auto *job = new QKeychain::ReadPasswordJob(m_service);
    job->setKey(key);
    return finish(job, QStringLiteral("read"));
}

QCoro::Task<SecureStoreResult> KeychainSecureStore::write(QString key, QString value)
{
    auto *job = new QKeychain::WritePasswordJob(m_service);
    job->setKey(key);
    job->setTextData(value);
    return finish(job, QStringLiteral("write"));
}

QCoro::Task<SecureStoreResult> KeychainSecureStore::remove(QString key)
{
    auto *job = new QKeychain::DeletePasswordJob(m_service);
    job->setKey(key);
    return finish(job, QStringLiteral("remove"));
}

QCoro::Task<SecureStoreResult> KeychainSecureStore::finish(QKeychain::Job *rawJob, QString operation)
{
    // The job is ours until the end: QtKeychain would otherwise delete it
    // as soon as it finished, before this coroutine resumes to read it.
    std::unique_ptr<QKeychain::Job> job(rawJob);
    job->setAutoDelete(false);
    job->setInsecureFallback(false);
    const QString key = job->key();
    // Listen before starting, so a job that finishes at once is not missed.
    auto finished = qCoro(job.get(), &QKeychain::Job::finished);
    job->start();
    co_await std::move(finished);

    SecureStoreResult result;
    result.status = statusOf(job->error());
    // A locked keyring whose unlock prompt could not be shown (or was
    // cancelled) answers "no such entry" or fails: either way the entries
    // are out of reach, not gone.
    if ((result.notFound() || result.status == SecureStoreResult::Status::OtherError) && systemKeyringLocked()) {
        result.status = SecureStoreResult::Status::AccessDenied;
        result.error = QStringLiteral("the keyring is locked");
        logFailure(operation, key, result);
        co_return result;
    }
    if (result.ok()) {
        if (auto *reader = qobject_cast<QKeychain::ReadPasswordJob *>(job.get()))
            result.value = reader->textData();
    } else {
        result.error = job->errorString();
        // No keyring service at all comes as an ordinary failure: it means
        // nothing can be kept, not that keeping it failed.
        if (result.status == SecureStoreResult::Status::OtherError && !systemKeyringReachable())
            result.status = SecureStoreResult::Status::NoBackend;
    }
    logFailure(operation, key, result);
    co_return result;
}
