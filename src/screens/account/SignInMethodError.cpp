// SPDX-License-Identifier: MIT
#include "SignInMethodError.h"

#include "AppLocalizations.h"
#include "services/account/ApiException.h"
#include "services/account/AuthException.h"
#include "services/account/StateException.h"

// Rethrows the stored exception to sort it by type, then picks the localized text or the message
// the exception carries. The handler for std::exception follows the specific ones, as it would
// otherwise catch any of them that derive from it.
QString signInMethodErrorText(const std::exception_ptr &failure, const AppLocalizations &strings)
{
    try {
        // The pointer must not be null: rethrowing a null exception_ptr is undefined behaviour.
        std::rethrow_exception(failure);
    } catch (const ApiException &error) {
        if (error.message() == QLatin1String("last_auth_method"))
            return strings.signInMethodLastOne();
        if (error.message() == QLatin1String("email_taken"))
            return strings.signInMethodEmailTaken();
        return strings.signInMethodFailed(error.toString());
    } catch (const AuthException &error) {
        return strings.signInMethodAuthError(error.code());
    } catch (const StateException &error) {
        return error.message();
    } catch (const std::exception &error) {
        return strings.signInMethodFailed(QString::fromUtf8(error.what()));
    } catch (...) {
        return strings.signInMethodFailed(QStringLiteral("unknown"));
    }
}
