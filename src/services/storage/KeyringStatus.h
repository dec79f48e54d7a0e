// SPDX-License-Identifier: MIT
#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

// What the secure store's last answers said about the system keyring: there,
// missing (nothing to keep a sign-in in: it lasts for this run only), or
// locked (an unlock prompt was cancelled, or the keyring did not answer in
// time). While locked nothing asks the keyring again, so a cancelled prompt
// does not come straight back; retry() lets the next operation through and
// asks the holders to read their entries again.
class KeyringStatus : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by the application root")
    Q_PROPERTY(State state READ state NOTIFY changed)
    // The user chose to go on without the locked keyring's entries.
    Q_PROPERTY(bool dismissed READ dismissed NOTIFY changed)

public:
    enum class State { Available, Missing, Locked };
    Q_ENUM(State)

    using QObject::QObject;

    State state() const { return m_state; }
    bool dismissed() const { return m_dismissed; }
    void setState(State state);

    Q_INVOKABLE void retry();
    Q_INVOKABLE void dismiss();

signals:
    void changed();
    void retryRequested();

private:
    State m_state = State::Available;
    bool m_dismissed = false;
};
