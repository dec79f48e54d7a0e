// SPDX-License-Identifier: MIT
#include "SignInMethodError.h"

#include "services/account/ApiException.h"
#include "services/account/AuthException.h"
#include "services/account/StateException.h"

// Rethrows the stored exception so that the catch clauses can sort it by type, then picks or
// builds the user's text. The pointer must hold an exception, as rethrowing a null one is
// undefined.
QString signInMethodErrorText(const std::exception_ptr &failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const ApiException &error) {
        if (error.message() == QLatin1String("last_auth_method"))
            return QStringLiteral("Это единственный способ входа — сначала привяжите другой");
        if (error.message() == QLatin1String("email_taken"))
            return QStringLiteral("Этот email уже привязан к другому аккаунту");
        // Other server errors keep their own description inside the parentheses.
        return QStringLiteral("Не удалось выполнить (%1)").arg(error.toString());
    } catch (const AuthException &error) {
        return QStringLiteral("Ошибка авторизации: ") + error.code();
    } catch (const StateException &error) {
        return error.message();
    } catch (const std::exception &error) {
        // Comes after the specific types, because clauses are tried in order and this one accepts
        // everything derived from std::exception.
        return QStringLiteral("Не удалось выполнить (%1)").arg(QString::fromUtf8(error.what()));
    } catch (...) {
        return QStringLiteral("Не удалось выполнить (unknown)");
    }
}
