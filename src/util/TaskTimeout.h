// SPDX-License-Identifier: MIT
#pragma once

#include <QCoro/QCoroSignal>
#include <QCoro/QCoroTask>
#include <QObject>
#include <QTimer>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

// Awaits a task for at most `limit`. On time-out the result is empty and the
// task keeps running; its late result goes to `late` when given, else it is
// dropped. The task must not throw.
namespace TaskTimeout {

class Race : public QObject {
    Q_OBJECT
public:
    bool settled = false;

signals:
    void settledSignal();
};

template<typename T>
QCoro::Task<std::optional<T>> await(QCoro::Task<T> task, std::chrono::milliseconds limit,
                                    std::function<void(T)> late = {})
{
    auto race = std::make_shared<Race>();
    auto result = std::make_shared<std::optional<T>>();
    auto settle = [race] {
        if (race->settled)
            return;
        race->settled = true;
        emit race->settledSignal();
    };
    // Named rather than a temporary: GCC 12 mishandles by-copy captures of
    // temporaries inside coroutines.
    auto onDone = [race, result, settle, late = std::move(late)](T value) {
        if (!race->settled)
            *result = std::move(value);
        else if (late)
            late(std::move(value));
        settle();
    };
    QCoro::connect(std::move(task), race.get(), onDone);
    QTimer::singleShot(limit, race.get(), settle);
    if (!race->settled)
        co_await qCoro(race.get(), &Race::settledSignal);
    co_return std::move(*result);
}

} // namespace TaskTimeout
