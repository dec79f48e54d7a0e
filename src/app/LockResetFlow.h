// SPDX-License-Identifier: MIT
#pragma once

#ifndef Q_MOC_RUN
#include <QCoro/QCoroTask>
#endif

class AccountProvider;
class LockProvider;
class TunnelProvider;

// "Forgot PIN": takes the tunnel down when it is up or coming up (a failed
// disconnect does not stop the rest), forgets the account's tunnel
// configurations, signs out, then removes the PIN. The holders live for
// the whole process, so they are held by reference.
QCoro::Task<void> signOutAndResetLock(TunnelProvider &tunnel, AccountProvider &account, LockProvider &lock);
