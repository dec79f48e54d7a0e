// SPDX-License-Identifier: MIT
#pragma once

#include <QCoro/QCoroTask>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class AccountService;

// The account holder's one authenticated path, handed to the small classes
// that carry the account's capabilities (devices, sessions, usage): whether
// a call can be made at all (a service and a session), and the run of a
// call with a valid access token (renewal ahead of expiry, one retry after
// a 401, AuthException when the session is gone).
class AccountAccess
{
public:
    using Call = std::function<QCoro::Task<void>(AccountService &, QString)>;
    template<typename T>
    using CallFor = std::function<QCoro::Task<T>(AccountService &, QString)>;
    using Ready = std::function<bool()>;
    using Run = std::function<QCoro::Task<void>(Call)>;

    AccountAccess(Ready ready, Run run) : m_ready(std::move(ready)), m_run(std::move(run)) {}

    bool ready() const { return m_ready(); }

    QCoro::Task<void> run(Call call) const { return m_run(std::move(call)); }

    template<typename T>
    QCoro::Task<T> call(CallFor<T> operation) const;

private:
    template<typename T>
    static QCoro::Task<void> keep(CallFor<T> operation, std::shared_ptr<std::optional<T>> out, AccountService &service,
                                  QString accessToken)
    {
        out->emplace(co_await operation(service, std::move(accessToken)));
    }

    Ready m_ready;
    Run m_run;
};

template<typename T>
QCoro::Task<T> AccountAccess::call(CallFor<T> operation) const
{
    auto result = std::make_shared<std::optional<T>>();
    Call wrapped = [operation, result](AccountService &service, QString accessToken) {
        return keep<T>(operation, result, service, std::move(accessToken));
    };
    // The run is copied first: the coroutine may outlive this object.
    const Run run = m_run;
    co_await run(std::move(wrapped));
    co_return std::move(**result);
}
